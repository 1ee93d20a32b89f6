#!/usr/bin/env bash
# Installs the photo library application's desktop entry, com.apple.iPhoto.desktop, into the
# user's XDG applications folder, so that it is found by its bundle identifier. The entry runs the
# program built in build/ (or --build-dir DIR), on the default library or on --library PATH.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
library=
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="$2"; shift 2 ;;
    --library) library="$2"; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--library PATH]" >&2; exit 64 ;;
  esac
done

program="$(cd "$build_dir" && pwd)/standin/iphoto/iphoto-standin"
if [ ! -x "$program" ]; then
  echo "install-standin-desktop-entry: $program is missing; build it first" >&2
  exit 1
fi
if [ -n "$library" ]; then library="$(realpath -m "$library")"; fi

# Desktop-entry quoting: a quoted argument escapes " ` $ and \ with a backslash, the value
# itself escapes every backslash once more, and a literal % is written %%.
quote() {
  local escaped
  escaped=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
  printf '"%s"' "$escaped"
}
exec_line="$(quote "$program")"
if [ -n "$library" ]; then exec_line="$exec_line --library $(quote "$library")"; fi

folder="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$folder"
entry="$folder/com.apple.iPhoto.desktop"
partial="$(mktemp "$folder/.com.apple.iPhoto.desktop.XXXXXX")"
trap 'rm -f "$partial"' EXIT
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf 'Exec=%s\n' "$exec_line" ;;
    *) printf '%s\n' "$line" ;;
  esac
done < standin/iphoto/com.apple.iPhoto.desktop > "$partial"
chmod 644 "$partial"
mv "$partial" "$entry"
trap - EXIT
echo "installed $entry"
