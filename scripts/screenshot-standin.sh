#!/usr/bin/env bash
# Builds the photo library application, makes a sample library and photographs the window on it
# under Xvfb (a photo and its keywords selected). The picture lands in
# build/screenshots/iphoto-standin.png (or $BUILD_DIR/screenshots/).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target iphoto-standin >/dev/null

out="$(cd "$build_dir" && pwd)/screenshots"
program="$(cd "$build_dir" && pwd)/standin/iphoto/iphoto-standin"
rm -rf "$out/sample"
mkdir -p "$out/sample"
"$program" --create-sample "$out/sample"

# Inside Xvfb and a private session bus: start the window, wait until it serves the bus (so its
# event loop runs), select the portrait, let it paint, photograph the screen, quit.
export program out
xvfb-run -a -s "-screen 0 1100x700x24" dbus-run-session -- bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb "$program" --library "$out/sample" &
  pid=$!
  call() { dbus-send --session --print-reply --dest=com.apple.iPhoto /Application "com.apple.iPhoto.Application.$@"; }
  for _ in $(seq 300); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
         org.freedesktop.DBus.NameHasOwner string:com.apple.iPhoto 2>/dev/null | grep -q true; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || { echo "screenshot-standin: the program stopped" >&2; exit 1; }
    sleep 0.1
  done
  call Select int32:4 >/dev/null
  call Keywords >/dev/null
  sleep 1
  import -window root "$out/iphoto-standin.png"
  dbus-send --session --type=method_call --dest=com.apple.iPhoto /Application com.apple.iPhoto.Application.Quit
  wait "$pid"
' 2> >(grep -v -e "Failed to set fd limit" -e "XDG_RUNTIME_DIR" >&2)
echo "screenshot: $out/iphoto-standin.png"
