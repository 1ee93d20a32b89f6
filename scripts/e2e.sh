#!/usr/bin/env bash
# End to end, as a user does it: starts the README's way (scripts/run.sh: sample library, the photo
# library application, Vaultshot) on a virtual screen and a private session bus, with a private
# home in the build folder; selects a photo by clicking it in the library's window, encrypts it
# through Vaultshot's window with a password and a hint, checks the library's files, keyword and
# history, decrypts it the same way and checks that every file is back byte for byte. Clicks and
# keys are real X input (xdotool); widgets are found through the accessibility bus
# (scripts/e2e-widget.py). Screenshots of each step land in BUILD/screenshots/e2e/.
#
#   scripts/e2e.sh [BUILD-FOLDER]      (default build; the programs must be built)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="$(cd "${1:-${BUILD_DIR:-build}}" && pwd)"
work="$build_dir/e2e"
shots="$build_dir/screenshots/e2e"
# Generous: the test shares a small machine with the rest of the suite.
step_timeout="${VLT_E2E_STEP_TIMEOUT:-120}"

if [ -z "${VLT_E2E_INSIDE:-}" ]; then
  for program in app/vaultshot standin/iphoto/iphoto-standin tools/vaultshot-tool; do
    if [ ! -x "$build_dir/$program" ]; then
      echo "e2e: $build_dir/$program is missing: build first" >&2
      exit 1
    fi
  done
  for tool in xvfb-run dbus-run-session xdotool xprop import; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
  done
  # The system's Python, which has the accessibility bindings whatever python3 comes first.
  if ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
    echo "e2e: the accessibility bindings for Python are missing: run scripts/install-deps.sh" >&2
    exit 1
  fi
  rm -rf "$work" "$shots"
  mkdir -p "$work/home" "$work/before" "$shots"
  mkdir -m 700 "$work/runtime"
  # A private home: the sample library, the desktop entries, the defaults and the history stay
  # in the build folder.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
         XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache" \
         XDG_RUNTIME_DIR="$work/runtime"
  export VLT_E2E_INSIDE=1
  # Two virtual screens started at once may pick the same display number: one of them fails
  # before the test begins, and is started again.
  for attempt in 1 2 3; do
    status=0
    # Wide enough for the library's window on the left and Vaultshot's on the right. The buses'
    # notes on starting their services are noise here.
    xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1990x720x24" dbus-run-session -- "$0" "$build_dir" \
      2> >(grep -v -e "Failed to set fd limit" -e "ctivat.* service" -e "SpiRegistry daemon" \
                   -e "Authorization required" >&2) || status=$?
    [ -e "$work/started" ] && exit "$status"
    echo "e2e: the virtual screen did not start (attempt $attempt, status $status):" >&2
    sed 's/^/  | /' "$work/xvfb.log" >&2 || true
    sleep $((attempt * 2))
  done
  exit 1
fi
touch "$work/started"
# Any other command that fails ends the test with its line.
set -E
trap 'echo "e2e: FAILED at line $LINENO: $BASH_COMMAND" >&2' ERR
# Stopped from outside (a timeout), the programs are still ended on the way out.
trap 'exit 143' TERM INT

# Real windows on the X server, and their widgets on the accessibility bus.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
password="kelp dust 42"
hint="the harbour dog"
photo_name="Sunset"
run_pid=
run_group=
shot_number=0

say() { echo "e2e: $*"; }

shot() {
  shot_number=$((shot_number + 1))
  local file
  file="$shots/$(printf '%02d' "$shot_number")-$1.png"
  sleep 0.5  # let both applications paint
  import -window root "$file" 2>/dev/null || say "(no screenshot $file)"
}

stop_programs() {
  [ -n "$run_group" ] || return 0
  # run.sh leads its own process group: the library application and Vaultshot are in it.
  kill -TERM -- "-$run_group" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 -- "-$run_group" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$run_group" 2>/dev/null || true
  run_group=
}
trap stop_programs EXIT

fail() {
  echo "e2e: FAILED: $*" >&2
  shot "failure"
  for app in Vaultshot iPhoto; do
    echo "e2e: what $app shows:" >&2
    widget "$app" --tree >&2 || true
  done
  echo "e2e: output of run.sh:" >&2
  sed 's/^/  | /' "$work/run.log" >&2 || true
  exit 1
}

widget() { /usr/bin/python3 scripts/e2e-widget.py --timeout "$step_timeout" "$@"; }

# click APP ROLE NAME [OPTIONS]: waits for the widget, then a real click on its centre.
click() {
  local at
  at="$(widget "$@")" || fail "$1 shows no $2 \"$3\""
  # shellcheck disable=SC2086  # "X Y"
  xdotool mousemove --sync $at click 1 || fail "could not click $1's $2 \"$3\" at $at"
}

# type_into APP ROLE NAME TEXT: a click in the field, everything in it selected, then the keys.
type_into() {
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 --clearmodifiers "$4"
}

# wait_until DESCRIPTION COMMAND...: polls the command until it succeeds.
wait_until() {
  local what="$1" deadline=$((SECONDS + step_timeout))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "after ${step_timeout} s: $what"
    sleep 0.3
  done
}

# Moves the top-level window titled TITLE (an extended regular expression) to X Y; its id is
# left in placed_window.
place_window() {
  placed_window="$(timeout "$step_timeout" xdotool search --sync --onlyvisible --name "$1" | head -n1)" || true
  [ -n "$placed_window" ] || fail "no window titled $1"
  xdotool windowmove --sync "$placed_window" "$2" "$3" || fail "could not move the window titled $1"
}

library_call() {
  dbus-send --session --print-reply --dest=com.apple.iPhoto /Application \
    "com.apple.iPhoto.Application.$1" "${@:2}"
}
# A string property: the reply's line 'variant string "VALUE"'.
photo_property() {
  library_call PhotoProperty "int32:$1" "string:$2" | sed -n 's/^ *variant *string "\(.*\)"$/\1/p'
}

photo_id_named() {
  local id
  for id in $(library_call Photos | grep -o 'int32 [0-9]*' | cut -d' ' -f2); do
    if [ "$(photo_property "$id" pnam)" = "$1" ]; then echo "$id"; return 0; fi
  done
  return 1
}

# Replies are read whole before they are looked at (grep -q in a pipe can fail its writer).
selection_is_photo() {
  local reply
  reply="$(library_call GetSelection | tr -s ' \n' ' ')" && [[ "$reply" == *"string \"IPhotoPhoto\" int32 $1 "* ]]
}
keywords_of() { library_call PhotoProperty "int32:$1" string:kwds; }
has_keyword() { local reply; reply="$(keywords_of "$1")" && [[ "$reply" == *"string \"$2\""* ]]; }
lacks_keyword() { local reply; reply="$(keywords_of "$1")" && [[ "$reply" != *"string \"$2\""* ]]; }
inspect() { "$build_dir/tools/vaultshot-tool" inspect "$1" 2>&1; }
is_sealed() { [[ "$(inspect "$1")" =~ :\ [A-Z]+\ [0-9x]+,\ sealed\ in\  ]]; }
is_sealed_thumbnail() { [[ "$(inspect "$1")" == *", sealed thumbnail "* ]]; }
is_clear() { [[ "$(inspect "$1")" == *", clear" ]]; }

# The history: "NUMBER-OF-ENTRIES OPERATION PATH" of its newest entry.
last_history_entry() {
  /usr/bin/python3 - "$XDG_DATA_HOME/Vaultshot/VLTLog.log" <<'PYTHON'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    entries = plistlib.load(f)
last = entries[-1]
print(len(entries), last["VLTOperationOperation"], last["VLTOperationPath"])
PYTHON
}

# Ends a run: the relaunch warning, when shown, is dismissed; an error alert fails the test.
dismiss_relaunch_warning() {
  if widget Vaultshot label "Preview Update are pending!" --timeout 3 >/dev/null 2>&1; then
    click Vaultshot "push button" "OK"
    widget Vaultshot label "Preview Update are pending!" --gone >/dev/null || fail "the warning stays open"
  elif widget Vaultshot alert "" --prefix --timeout 1 >/dev/null 2>&1; then
    fail "Vaultshot shows an alert after the run"
  fi
}

# --- Start the README's way -------------------------------------------------------------------
say "starting scripts/run.sh on display $DISPLAY"
started=$SECONDS
setsid env VLT_RUN_PREPARED=1 VLT_BUILD_DIR="$build_dir" bash scripts/run.sh >"$work/run.log" 2>&1 &
run_pid=$!
run_group=$run_pid

# The first launch greets the user; the main window comes once the greeting is closed.
widget Vaultshot dialog "Welcome to Vaultshot" >/dev/null || fail "no welcome window at the first launch"
shot "first-launch"
click Vaultshot "push button" "Close"
place_window '^iPhoto - ' 0 0
place_window '^Vaultshot$' 1120 0
# Clicks go where the applications say their widgets are: wait until they know of the move.
widget iPhoto frame "iPhoto - " --prefix --origin 0,0 >/dev/null || fail "the library's window did not move"
widget Vaultshot frame Vaultshot --origin 1120,0 >/dev/null || fail "Vaultshot's window did not move"
icon="$(xprop -id "$placed_window" _NET_WM_ICON)" || fail "xprop cannot read Vaultshot's window"
[[ "$icon" == *"Icon ("* ]] || fail "Vaultshot's window has no icon: $icon"
widget iPhoto "list item" "$photo_name" >/dev/null || fail "the library shows no photo $photo_name"
widget Vaultshot "push button" "" --prefix >/dev/null || fail "Vaultshot's window did not come up"
shot "started"

library="$XDG_DATA_HOME/Vaultshot/Sample Library/iPhoto Library"
[ -d "$library" ] || fail "run.sh made no sample library at $library"
photo="$(photo_id_named "$photo_name")" || fail "the library has no photo named $photo_name"
original="$(photo_property "$photo" opth)"
image="$(photo_property "$photo" ipth)"
thumbnail="$(photo_property "$photo" itpt)"
[ "$original" != "$image" ] || fail "$photo_name should have an edited version beside its original"
for file in "$original" "$image" "$thumbnail"; do
  [ -f "$file" ] || fail "missing library file $file"
  is_clear "$file" || fail "not clear before the run: $(inspect "$file")"
done
cp "$original" "$work/before/original"
cp "$image" "$work/before/image"
cp "$thumbnail" "$work/before/thumbnail"

# --- Select the photo in the library's window; Vaultshot follows the selection ------------------
click iPhoto "list item" "$photo_name"
wait_until "the library's selection is the photo $photo_name" selection_is_photo "$photo"
click Vaultshot "check box" "Follow the iPhoto selection"
widget Vaultshot label "Clear Photo" >/dev/null || fail "Vaultshot's preview does not show a clear photo"
shot "photo-selected"

# --- Encrypt through the window -----------------------------------------------------------------
say "encrypting $photo_name"
click Vaultshot "push button" "Encrypt iPhoto Selection" --enabled
widget Vaultshot dialog "Password" >/dev/null || fail "no password sheet after Encrypt"
type_into Vaultshot "password text" "Password" "$password"
type_into Vaultshot "password text" "Verify" "$password"
type_into Vaultshot text "" "$hint"
shot "password-sheet-encrypt"
click Vaultshot "push button" "OK" --enabled
widget Vaultshot dialog "Password" --gone >/dev/null || fail "the password sheet stays open"
widget Vaultshot "push button" "Decrypt iPhoto Selection" >/dev/null ||
  fail "Vaultshot does not offer to decrypt the photo after encrypting it"
shot "after-encrypting"
dismiss_relaunch_warning
widget Vaultshot label "Encrypted Photo" >/dev/null || fail "Vaultshot's preview does not show an encrypted photo"

is_sealed "$original" || fail "the original is not sealed: $(inspect "$original")"
is_sealed "$image" || fail "the edited version is not sealed: $(inspect "$image")"
is_sealed_thumbnail "$thumbnail" || fail "the thumbnail is not the cover: $(inspect "$thumbnail")"
has_keyword "$photo" Vaultshot || fail "the photo lacks the keyword Vaultshot"
entry="$(last_history_entry)" || fail "no history in $XDG_DATA_HOME/Vaultshot/VLTLog.log"
[ "$entry" = "1 27 $original" ] || fail "history: expected one encryption of $original, found: $entry"
shot "encrypted"

# --- Decrypt through the window -----------------------------------------------------------------
say "decrypting $photo_name"
click Vaultshot "push button" "Decrypt iPhoto Selection" --enabled
widget Vaultshot dialog "Password" >/dev/null || fail "no password sheet after Decrypt"
widget Vaultshot "password text" "Verify" --timeout 2 >/dev/null 2>&1 && fail "decrypting asks for the password twice"
type_into Vaultshot "password text" "Password" "$password"
shot "password-sheet-decrypt"
click Vaultshot "push button" "OK" --enabled
widget Vaultshot dialog "Password" --gone >/dev/null || fail "the password sheet stays open"
widget Vaultshot "push button" "Encrypt iPhoto Selection" >/dev/null ||
  fail "Vaultshot does not offer to encrypt the photo after decrypting it"
shot "after-decrypting"
dismiss_relaunch_warning
widget Vaultshot label "Clear Photo" >/dev/null || fail "Vaultshot's preview does not show a clear photo"

cmp "$work/before/original" "$original" || fail "the original differs from before"
cmp "$work/before/image" "$image" || fail "the edited version differs from before"
cmp "$work/before/thumbnail" "$thumbnail" || fail "the thumbnail differs from before"
wait_until "the keyword Vaultshot removed from the photo" lacks_keyword "$photo" Vaultshot
entry="$(last_history_entry)" || fail "no history in $XDG_DATA_HOME/Vaultshot/VLTLog.log"
[ "$entry" = "2 28 $original" ] || fail "history: expected the decryption of $original next, found: $entry"
shot "decrypted"

# The history pane lists both runs.
click Vaultshot "push button" "History"
widget Vaultshot "table cell" "Encrypt" >/dev/null || fail "the history pane shows no encryption"
widget Vaultshot "table cell" "Decrypt" >/dev/null || fail "the history pane shows no decryption"
shot "history"

# --- Quit: the menu's shortcut closes Vaultshot's window, which ends run.sh -----------------------
click Vaultshot "table cell" "Decrypt"
xdotool key --clearmodifiers ctrl+q
deadline=$((SECONDS + step_timeout))
while kill -0 "$run_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "run.sh still runs after Quit"
  sleep 0.3
done
status=0
wait "$run_pid" || status=$?
[ "$status" -eq 0 ] || fail "run.sh ended with status $status"
say "passed in $((SECONDS - started)) s; screenshots in $shots"
