#!/usr/bin/env bash
# Installs the packages Vaultshot needs, on Debian 12 as root.
#   install-deps.sh          everything: build, test, benchmark, fuzz, package (scripts/test.sh)
#   install-deps.sh --run    only what building and running the programs needs (scripts/run.sh)
# Safe to run again: when every package is already there it only checks and returns.
set -euo pipefail

# Building the programs, and what they load at run time that the linker does not show: the
# TIFF and SVG image plugins, the stand-in's SQLite driver, the fallback bold font, the bus.
run_packages=(
  build-essential cmake ninja-build pkg-config help2man
  libssl-dev zlib1g-dev libisal-dev libdeflate-dev
  qt6-base-dev qt6-base-dev-tools
  qt6-image-formats-plugins libqt6sql6-sqlite libqt6svg6
  fonts-dejavu-core
  dbus-daemon dbus-bin dbus-x11
)
# The tests and their fixtures, benchmarks, fuzzing, the virtual screen of the end-to-end test,
# and the package with its validators.
development_packages=(
  git qt6-tools-dev-tools qt6-l10n-tools libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth x11-apps imagemagick xdotool x11-utils at-spi2-core gir1.2-atspi-2.0 python3-gi
  libjpeg-turbo-progs libjpeg62-turbo-dev pngcheck libpng-tools libtiff-tools python3 python3-cryptography
  libimage-exiftool-perl
  dpkg-dev file desktop-file-utils appstream groff-base
)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${development_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 64 ;;
esac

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
