#!/usr/bin/env bash
# Builds Vaultshot's main window and photographs it on a fresh sample library under Xvfb and a
# private session bus: a clear photo, the password sheet, the alert after the run, the photo
# after encrypting it, the album then mixing clear and encrypted photos, the sheet for
# decrypting, the history pane. The pictures land in build/screenshots/window/ (or
# $BUILD_DIR/screenshots/window/).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target vlt_window_screenshots iphoto-standin >/dev/null

out="$(cd "$build_dir" && pwd)/screenshots/window"
rm -rf "$out"
mkdir -p "$out/sample" "$out/home"
"$(cd "$build_dir" && pwd)/standin/iphoto/iphoto-standin" --create-sample "$out/sample"

# A private home: the history, the defaults and the temporary files stay out of the real one.
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
       XDG_STATE_HOME="$out/home/.local/state" XDG_CACHE_HOME="$out/home/.cache"
xvfb-run -a -s "-screen 0 960x600x24" dbus-run-session -- \
  env QT_QPA_PLATFORM=xcb "$(cd "$build_dir" && pwd)/tests/vlt_window_screenshots" "$out/sample" "$out" \
  2> >(grep -v -e "Failed to set fd limit" -e "XDG_RUNTIME_DIR" >&2)
