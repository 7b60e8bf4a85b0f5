#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Demo: an ISO-2022-JP encoded word and a JIS line, decoded to text.
printf '=?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?= \033$B4A;z\033(B\n' | build/kelkel-cli convert decode-words --utf8-out
