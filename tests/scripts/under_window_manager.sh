#!/usr/bin/env bash
# Runs a command on the X display of $DISPLAY as on a trader's desktop: a window manager (openbox)
# manages its windows, gives a new window the keyboard, frames and stacks them. Run it inside an X
# server of its own, e.g.
#   xvfb-run -a -s "-screen 0 1366x768x24 -noreset" tests/scripts/under_window_manager.sh \
#       env QT_QPA_PLATFORM=xcb build/tests/app/test_app --gtest_filter=OneClickOnX11.*
# The command starts once the window manager manages windows, and TESSARO_WINDOW_MANAGER names it
# in the command's environment, so a test can tell that it runs under one. The window manager ends
# with the command; the command's exit code is the script's.
#   WINDOW_MANAGER_WAIT  seconds to wait for the window manager before giving up (default 60)
#   WINDOW_MANAGER_TITLE_POINTS  the point size of the window titles' font (the system's default
#                        when unset): a larger one makes the title bar taller than the frame a
#                        program takes a window manager to draw before it has framed a window;
#                        the command's environment has it as TESSARO_WINDOW_MANAGER_TITLE_POINTS
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "under_window_manager.sh: no X display (DISPLAY is not set); run it inside xvfb-run" >&2
  exit 2
fi
for tool in openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "under_window_manager.sh: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 2
  fi
done

scratch="$(mktemp -d)"
wm_pid=""
finish() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The command starts once openbox has ended its start-up, which its --startup command marks: it
# runs after openbox has taken the display over and dealt with the windows already there. Not at
# openbox's _NET_SUPPORTING_WM_CHECK on the root window, which it sets before that: a window
# mapped in between is handed to openbox before its start-up has ended, and openbox 3.6 reads such
# a map request into a queue of its own that its event loop only looks at once the next X event
# comes, so the window stays unmapped (no test window ever came on screen) until the program ends.
# Opened for reading and writing here, the pipe opens at once and a read never ends early.
mkfifo "$scratch/started"
exec 3<>"$scratch/started"

# The window manager's own settings, not the user's: the system's defaults (focus to new windows),
# with the titles' font of the size asked for.
if [ -n "${WINDOW_MANAGER_TITLE_POINTS:-}" ]; then
  mkdir -p "$scratch/config/openbox"
  sed '/<font place="\(Active\|Inactive\)Window">/,/<\/font>/ s|<size>[0-9]*</size>|<size>'"$WINDOW_MANAGER_TITLE_POINTS"'</size>|' \
    /etc/xdg/openbox/rc.xml >"$scratch/config/openbox/rc.xml"
  if ! grep -q "<size>$WINDOW_MANAGER_TITLE_POINTS</size>" "$scratch/config/openbox/rc.xml"; then
    echo "under_window_manager.sh: no title font size to set in /etc/xdg/openbox/rc.xml" >&2
    exit 2
  fi
fi
XDG_CONFIG_HOME="$scratch/config" \
  openbox --sm-disable --startup "sh -c 'echo started > \"$scratch/started\"'" >"$scratch/openbox.log" 2>&1 3>&- &
wm_pid=$!

deadline=$((SECONDS + ${WINDOW_MANAGER_WAIT:-60}))
started=""
while [ -z "$started" ]; do
  if ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "under_window_manager.sh: openbox ended before it managed the display:" >&2
    cat "$scratch/openbox.log" >&2
    exit 2
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "under_window_manager.sh: openbox did not manage the display within ${WINDOW_MANAGER_WAIT:-60} s" >&2
    cat "$scratch/openbox.log" >&2
    exit 2
  fi
  # The read gives up a second at a time only to look whether openbox is still there.
  if read -r -t 1 line <&3 && [ "$line" = started ]; then started=yes; fi
done
exec 3>&-

# The root window's _NET_SUPPORTING_WM_CHECK names a window of the running manager, which names
# itself on it.
check_window="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
name="$(xprop -id "$check_window" _NET_WM_NAME 2>/dev/null || true)"
case "$name" in
  *'"Openbox"'*) ;;
  *)
    echo "under_window_manager.sh: the display's window manager is not openbox ($name)" >&2
    exit 2
    ;;
esac

set +e
TESSARO_WINDOW_MANAGER=openbox TESSARO_WINDOW_MANAGER_TITLE_POINTS="${WINDOW_MANAGER_TITLE_POINTS:-}" "$@"
status=$?
set -e
exit "$status"
