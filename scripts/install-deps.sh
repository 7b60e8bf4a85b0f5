#!/usr/bin/env bash
# Installs every Debian package the project needs, only when one is missing. Idempotent; runs as
# root (or through sudo) on a fresh machine without a display.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n libxcb1-dev
  libsqlite3-dev sqlite3
  mdbtools-dev
  libgmime-3.0-dev libuchardet-dev libzstd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-ipafont-gothic fonts-wqy-microhei fonts-dejavu-core fonts-symbola fonts-noto-color-emoji nkf xvfb xauth
  xdg-utils
  clang-format libclang-rt-14-dev
  hyperfine
)
if [ "${KEL_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
