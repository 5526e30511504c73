#!/usr/bin/env bash
# The window manager wrapper (tests/scripts/under_window_manager.sh) on its own: without a display
# or without openbox it names what is missing and runs nothing; on a display it runs the command
# once openbox manages the display, with TESSARO_WINDOW_MANAGER set, hands back the command's exit
# code and ends openbox after.
#   window_manager_cases.sh SOURCE_DIR
set -uo pipefail
wrapper="$1/tests/scripts/under_window_manager.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# No display: refused by name, the command never runs.
out="$(env -u DISPLAY bash "$wrapper" touch "$scratch/ran" 2>&1)"
status=$?
[ "$status" -eq 2 ] || fail "no display: exit $status, not 2"
[[ "$out" == *"no X display"* ]] || fail "no display: said \"$out\""
[ ! -e "$scratch/ran" ] || fail "no display: the command ran"

# No openbox on the PATH: refused by name (the rest of the tools stay).
mkdir -p "$scratch/bin"
for tool in bash env xprop sed mktemp mkfifo rm cat touch; do
  ln -sf "$(command -v "$tool")" "$scratch/bin/$tool"
done
out="$(env DISPLAY=:0 PATH="$scratch/bin" "$scratch/bin/bash" "$wrapper" touch "$scratch/ran" 2>&1)"
status=$?
[ "$status" -eq 2 ] || fail "no openbox: exit $status, not 2"
[[ "$out" == *"openbox is not installed"* ]] || fail "no openbox: said \"$out\""
[ ! -e "$scratch/ran" ] || fail "no openbox: the command ran"

# On a display of its own: the command runs under openbox, which has taken the display over and
# names itself, and its exit code is the wrapper's; once the wrapper is done openbox has gone (its
# check window with it).
cat > "$scratch/inside.sh" <<'INSIDE'
wrapper="$1" scratch="$2"
bash "$wrapper" sh -c '
  echo "$TESSARO_WINDOW_MANAGER" > "$0/named"
  xprop -root _NET_SUPPORTING_WM_CHECK > "$0/root"
  exit 7' "$scratch"
echo "$?" > "$scratch/status"
check="$(sed -n "s/.*window id # //p" "$scratch/root")"
if [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME >/dev/null 2>&1; then echo yes; else echo no; fi > "$scratch/still_there"
INSIDE
xvfb-run -a -s "-screen 0 640x480x24 -noreset" bash "$scratch/inside.sh" "$wrapper" "$scratch"
[ "$(cat "$scratch/named" 2>/dev/null)" = openbox ] || fail "the command did not see TESSARO_WINDOW_MANAGER=openbox"
grep -q "window id # " "$scratch/root" 2>/dev/null || fail "the command ran before a window manager managed the display"
[ "$(cat "$scratch/status" 2>/dev/null)" = 7 ] || fail "the wrapper's exit code was $(cat "$scratch/status" 2>/dev/null), not the command's 7"
[ "$(cat "$scratch/still_there" 2>/dev/null)" = no ] || fail "openbox was still running after the command"

# A window the command maps as it starts is managed: mapped and listed by openbox, as it is before
# any other input of the command's.
cat > "$scratch/first.sh" <<'FIRST'
wrapper="$1" scratch="$2"
bash "$wrapper" bash -c '
  xmessage -name first_window "first window" & message=$!
  coproc spy { exec xprop -root -spy _NET_CLIENT_LIST; }
  managed=no
  # Each line tells the list as it stands and again at each change; 30 s is far beyond what a
  # busy machine needs.
  while read -r -t 30 line <&"${spy[0]}"; do
    case "$line" in *"window id # 0x"*) managed=yes; break ;; esac
  done
  kill "$spy_PID" "$message" 2>/dev/null
  echo "$managed" > "$0/first"' "$scratch"
FIRST
xvfb-run -a -s "-screen 0 640x480x24 -noreset" bash "$scratch/first.sh" "$wrapper" "$scratch"
[ "$(cat "$scratch/first" 2>/dev/null)" = yes ] || fail "a window the command mapped as it started was never managed"

[ "$failures" -eq 0 ] && echo "window manager wrapper: all cases hold"
exit $((failures > 0))
