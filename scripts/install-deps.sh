#!/usr/bin/env bash
# Installs everything Vaultshot needs to build, test, benchmark and fuzz, on Debian 12 as root.
# Safe to run again: when every package is already there it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev zlib1g-dev libisal-dev libdeflate-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins libqt6sql6-sqlite libqt6svg6 libsqlite3-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon dbus-x11
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-apps imagemagick xdotool x11-utils at-spi2-core gir1.2-atspi-2.0 python3-gi
  libjpeg-turbo-progs libjpeg62-turbo-dev pngcheck libpng-tools libtiff-tools python3 python3-cryptography
  libimage-exiftool-perl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
