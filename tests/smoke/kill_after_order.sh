#!/usr/bin/env bash
# A crash a moment after a booking loses nothing: under Xvfb in an isolated home, the soak driver
# deposits on the demo file and places its orders as the replay starts; 1.5 s later the program is
# killed with SIGKILL, so no close and no autosave runs. With DISK_WRITERS, that many `dd` writers
# keep the disk busy beside it (in the run's scratch folder, at most 256 MB each at a time, for at
# most 120 s), so that the kill may fall between the two files of a save. Passes when the file the
# restore takes the account from (the one with the later save mark, the workspace on a tie) holds
# the orders booked, the per-file state holds the pending orders placed, and two files with the
# same mark hold the same trades.
#   kill_after_order.sh TESSARO_EXECUTABLE [DISK_WRITERS]
set -uo pipefail
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$smoke/isolated_home.sh"
source "$smoke/soak_started.sh"
exe="$1"
writers="${2:-0}"

root="$(mktemp -d)"
writer_pids=()
cleanup() {
  for p in "${writer_pids[@]}"; do kill "$p" 2>/dev/null; done
  wait "${writer_pids[@]}" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
isolated_home "$root"
prepared_work "$root"
fail() { smoke_failed kill_after_order "$root" "$*"; }

for n in $(seq "$writers"); do
  timeout 120 bash -c 'while :; do dd if=/dev/zero of="$0" bs=1M count=256 conv=fsync status=none; rm -f "$0"; done' \
    "$root/disk-writer-$n" &
  writer_pids+=("$!")
done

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
state_mark="$(sed -n 's/^save_mark = \([0-9]*\)$/\1/p' "$state" | head -n 1)"
workspace_mark="$(grep -o '"save_mark":[0-9]*' "$workspace" | head -n 1 | cut -d: -f2)"
[ -n "$state_mark" ] || fail "the per-file state holds no save mark"
[ -n "$workspace_mark" ] || fail "the workspace file holds no save mark"
if [ "$state_mark" -gt "$workspace_mark" ]; then
  restored="per-file state"
  in_restored="$in_state"
else
  restored="workspace"
  in_restored="$in_workspace"
fi
[ -n "$in_restored" ] || fail "the $restored, whose account is restored, holds none of the orders booked before the kill"
if [ "$state_mark" -eq "$workspace_mark" ]; then
  [ "$in_state" = "$in_workspace" ] ||
    fail "the two files of one save hold different trades: $(echo $in_state) / $(echo $in_workspace)"
fi
grep -q '^pending_orders = \[{' "$state" || fail "the per-file state holds none of the pending orders placed"
echo "kill_after_order: $(echo "$in_restored" | wc -l) trades kept in the $restored" \
  "(marks: per-file state $state_mark, workspace $workspace_mark; $writers disk writers)"
