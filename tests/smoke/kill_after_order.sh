#!/usr/bin/env bash
# A crash a moment after a booking loses nothing: under Xvfb in an isolated home, the soak driver
# deposits on the demo file and places its orders as the replay starts; 1.5 s later the program is
# killed with SIGKILL, so no close and no autosave runs. Passes when the per-file state and the
# workspace file both hold the orders booked, the same trades in each (the restore reads the one
# after the other).
#   kill_after_order.sh TESSARO_EXECUTABLE
set -uo pipefail
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$smoke/isolated_home.sh"
source "$smoke/soak_started.sh"
exe="$1"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
isolated_home "$root"
prepared_work "$root"
fail() { smoke_failed kill_after_order "$root" "$*"; }

cat > "$root/inner.sh" <<'INNER'
#!/usr/bin/env bash
source "$1"
shift
soak_started kill_after_order "$@"
sleep 1.5
kill -KILL "$pid"
wait "$pid"
exit 0
INNER

env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=soak TESSARO_SOAK_SECONDS=3600 \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash "$root/inner.sh" "$smoke/soak_started.sh" "$root/out.txt" "$exe" 2> "$root/err.txt" ||
  fail "the program could not be driven to its orders"
cat "$root/out.txt"

state_root="$root/localappdata/Tessaro/runtime_state_v10"
state="$(find "$state_root/symbols" -name '*.ini' 2>/dev/null | head -n 1)"
workspace="$(find "$state_root/workspaces" -name '*.workspace.v3.json' 2>/dev/null | head -n 1)"
[ -n "$state" ] || fail "no per-file state was saved in $state_root/symbols"
[ -n "$workspace" ] || fail "no workspace file was saved in $state_root/workspaces"
trades() { grep -o '"trade_id": *"[^"]*"' "$1" | sed 's/.*"\([^"]*\)"$/\1/' | sort -u; }
in_state="$(trades "$state")"
in_workspace="$(trades "$workspace")"
[ -n "$in_state" ] || fail "the per-file state holds none of the orders booked before the kill"
[ "$in_state" = "$in_workspace" ] ||
  fail "the per-file state and the workspace hold different trades: $(echo $in_state) / $(echo $in_workspace)"
grep -q '^pending_orders = \[{' "$state" || fail "the per-file state holds none of the pending orders placed"
echo "kill_after_order: $(echo "$in_state" | wc -l) trades kept in both files"
