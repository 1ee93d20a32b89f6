#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates the sample photo library the first time
# (in the user's data folder), installs the desktop entries of the library application and of
# Vaultshot, then starts the library application on the sample library and Vaultshot on the
# user's display. Vaultshot runs in the foreground; closing its window ends the job.
set -euo pipefail
cd "$(dirname "$0")/.."

# VLT_BUILD_DIR runs the programs of another build folder (the end-to-end test uses its own).
build="${VLT_BUILD_DIR:-build}"

# A run restarted on a bus of its own (below) has installed and built already. Only what running
# needs: a new build folder leaves out the tests and benchmarks (scripts/test.sh turns them on),
# and only the two programs started here are built.
if [ -z "${VLT_RUN_PREPARED:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then bash scripts/install-deps.sh --run; else sudo bash scripts/install-deps.sh --run; fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLT_BUILD_TESTS=OFF \
      -DVLT_BUILD_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$build" --target vaultshot iphoto-standin
fi

# Without a screen the windows cannot be shown: say how to run on a virtual one instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MESSAGE'
run.sh: built, but there is no display to show Vaultshot on (DISPLAY and WAYLAND_DISPLAY are unset).
On a machine without a screen, run it on a virtual display:

  xvfb-run -a scripts/run.sh

(Stop it with Ctrl+C; scripts/screenshot-window.sh shows how to take pictures of its windows.)
MESSAGE
  exit 2
fi

# The library application and Vaultshot meet on the session bus; start one when there is none.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  VLT_RUN_PREPARED=1 exec dbus-run-session -- "$0" "$@"
fi

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
library="$data_home/Vaultshot/Sample Library"
if [ ! -d "$library/iPhoto Library" ]; then
  mkdir -p "$library"
  "$build/standin/iphoto/iphoto-standin" --create-sample "$library"
  echo "run.sh: created the sample photo library in $library"
fi

bash scripts/install-standin-desktop-entry.sh --build-dir "$build" --library "$library" >/dev/null
# Vaultshot's own entry, as the package installs it but running the build's program.
entry_template=$(find "$build/packaging" -maxdepth 1 -name '*.desktop' | head -1)
app_id=$(basename "$entry_template" .desktop)
mkdir -p "$data_home/applications" "$data_home/icons/hicolor/scalable/apps" "$data_home/icons/hicolor/128x128/apps"
cp resources/vaultshot.svg "$data_home/icons/hicolor/scalable/apps/$app_id.svg"
# For desktops without an SVG loader.
cp resources/vaultshot.png "$data_home/icons/hicolor/128x128/apps/$app_id.png"
sed "s|^Exec=.*|Exec=\"$(cd "$build" && pwd)/app/vaultshot\"|" "$entry_template" \
  > "$data_home/applications/$app_id.desktop"
# The names earlier versions of this script used.
rm -f "$data_home/applications/vaultshot.desktop" "$data_home/icons/hicolor/scalable/apps/vaultshot.svg" \
      "$data_home/icons/hicolor/128x128/apps/vaultshot.png"

"$build/standin/iphoto/iphoto-standin" --library "$library" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true' EXIT
# Vaultshot offers to launch the library when it does not find it, so wait for its name first
# (up to 30 s: a loaded machine is slow to start it).
for _ in $(seq 150); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:com.apple.iPhoto 2>/dev/null | grep -q "boolean true"; then
    break
  fi
  kill -0 "$standin" 2>/dev/null || break
  sleep 0.2
done
"$build/app/vaultshot"
