#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program. Its program home is KELKEL_HOME
# when set, else $XDG_DATA_HOME/kelkel (normally ~/.local/share/kelkel): the home, its data folder
# data/, its transfer folder kelkel/ and the default data file data/Kel.mdb (made from the template
# build/Kel.org beside the program) are created at its first start.
# Extra arguments go to the program. Without a display it still installs and builds (so that
# build/kelkel-cli is ready for headless use), then says so in one line and exits with status 2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); the desktop program needs one, build/kelkel-cli works without" >&2
  exit 2
fi
exec build/kelkel "$@"
