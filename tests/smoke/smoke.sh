#!/usr/bin/env bash
# The real program under Xvfb, driven through its stages by its test-only driver, in an isolated
# home with a prepared working folder; the user's own settings and working folder are never read
# or touched. Prints the program's lines as they come. Passes when every stage line appears, in
# order, the last line gives the account ("smoke: account balance=… equity=… trades=N"), each
# popup is told as its words (the greeting's markup left out) and the program exits 0.
# scripts/run.sh runs this on a machine without a display.
#   smoke.sh TESSARO_EXECUTABLE
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/stages.sh"
source "$(dirname "${BASH_SOURCE[0]}")/isolated_home.sh"
exe="$1"
# "icon": the window carries the program's logo; "watermark": the chart shows it behind its candles.
expected=("smoke: window" "smoke: icon" "smoke: loaded" "smoke: chart" "smoke: watermark" "smoke: replay" "smoke: closed")

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
isolated_home "$root"
prepared_work "$root"

env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$exe" 2> "$root/err.txt" | tee "$root/out.txt"
rc=${PIPESTATUS[0]}
stages_reached smoke "$root/out.txt" "$root/err.txt" "${expected[@]}"
account='^smoke: account balance=-?[0-9]+\.[0-9]{2} equity=-?[0-9]+\.[0-9]{2} trades=[0-9]+$'
if ! tail -n 1 "$root/out.txt" | grep -Eq "$account"; then
  echo "smoke: the last line does not give the account" >&2
  cat "$root/err.txt" >&2
  exit 1
fi
# Each popup's words as the trader reads them, the first load's greeting among them: no markup.
if ! grep -q '^smoke: told: Load file thành công! / ' "$root/out.txt"; then
  echo "smoke: the greeting is not told as its words" >&2
  exit 1
fi
if grep '^smoke: told: ' "$root/out.txt" | grep -Eq '<[a-zA-Z/][^>]*>'; then
  echo "smoke: a popup is told as markup: $(grep '^smoke: told: .*<[a-zA-Z/]' "$root/out.txt" | head -n 1)" >&2
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  echo "smoke: the program exited with $rc" >&2
  cat "$root/err.txt" >&2
  exit 1
fi
