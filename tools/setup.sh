#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: does nothing when all
# packages are present, and runs `apt-get update` only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev libgl1-mesa-dev qt6-translations-l10n
  zlib1g-dev
  nettle-dev
  libfreexl-dev
  libedf-dev libbiosig-dev libsoxr-dev libxlsxwriter-dev
  qt6-connectivity-dev
  python3-xlwt
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth
  desktop-file-utils
  clang libclang-rt-14-dev
)
# With --bench also what the comparison scripts in bench/ run: the timer and the numpy peer.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(hyperfine python3-numpy)
fi
# With --manual also what tools/manual-screenshots.sh uses to keep the manual's pictures small.
if [ "${1:-}" = "--manual" ]; then
  PACKAGES+=(pngquant)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
