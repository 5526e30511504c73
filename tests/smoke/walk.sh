#!/usr/bin/env bash
# A new trader's first hour in the real program under Xvfb: a first start in an isolated home
# with no working folder, driven by the test-only first-hour driver through the survey, a
# deposit, an order form cancelled by Escape, a BUY with a stop-loss typed key by key and a TP,
# its close, the CSV export and the report, then a fund challenge started over an open practice
# position (the question before it) and stopped again. Passes when every stage
# line appears, in order, and the program exits 0; the driver itself stops the program with 1
# when the trade's figures disagree anywhere.
#   walk.sh TESSARO_EXECUTABLE [SCREENSHOT_FOLDER [LANGUAGE THEME]]
# LANGUAGE (vi, en) and THEME (a theme's name) are written beforehand into the settings of the
# working folder the first start offers, to look at the walk in them.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/stages.sh"
source "$(dirname "${BASH_SOURCE[0]}")/isolated_home.sh"
exe="$1"
shots="${2:-}"
language="${3:-}"
theme="${4:-}"
expected=("walk: window" "walk: level training on" "walk: level training off" "walk: loaded"
          "walk: start date typed" "walk: chart" "walk: deposit" "walk: replay" "walk: order cancelled by Escape"
          "walk: bought" "walk: space plays" "walk: paused" "walk: open figures agree" "walk: closed trade agrees"
          "walk: csv agrees" "walk: report written" "walk: practice position open" "walk: challenge started over it"
          "walk: challenge stopped" "walk: every window in front" "walk: closed")

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
isolated_home "$root"

if [ -n "$language$theme" ]; then
  mkdir -p "$root/home/Documents/TESSARO PRO/user"
  # A file as the program writes one: every section a save writes, the others empty.
  printf '[Settings]\nui_language = %s\ntheme = %s\n\n[User]\n\n[RiskProfile]\n\n[Penalty]\n\n[Funding]\n\n[BacktestState]\n\n[Progress]\n\n[GlobalMetrics]\n' \
    "${language:-vi}" "${theme:-Mint Minimal}" > "$root/home/Documents/TESSARO PRO/user/settings.ini"
fi

env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=walk TESSARO_WALK_SHOTS="$shots" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$exe" > "$root/out.txt" 2> "$root/err.txt"
rc=$?
cat "$root/out.txt"
stages_reached walk "$root/out.txt" "$root/err.txt" "${expected[@]}"
if [ "$rc" -ne 0 ]; then
  echo "walk: the program exited with $rc" >&2
  cat "$root/err.txt" >&2
  exit 1
fi
