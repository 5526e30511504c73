#!/usr/bin/env bash
# A crash right after a booking loses nothing: under Xvfb in an isolated home, the soak driver
# deposits on the demo file and places its orders as the replay starts; once the per-file state on
# disk holds the orders booked and the pending orders placed, the program is killed with SIGKILL,
# so no close and no autosave runs. The per-file state is what a booking's save writes first, and
# no other save writes it while the driver trades (the autosave writes the workspace file alone):
# the wait is for that save, bounded at 60 s, and says what the files held when it runs out. With
# DISK_WRITERS, that many `dd` writers keep the disk busy beside it (in the run's scratch folder,
# at most 256 MB each at a time, for at most 120 s), so that the kill may fall between the two
# files of a save. Passes when the file the restore takes the account from (the one with the later
# save mark, the workspace on a tie, the only one when the other is missing) holds the orders
# booked, the per-file state holds the pending orders placed, and two files with the same mark
# hold the same trades.
#   kill_after_order.sh TESSARO_EXECUTABLE [DISK_WRITERS]
set -uo pipefail
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$smoke/isolated_home.sh"
source "$smoke/soak_started.sh"
source "$smoke/saved_account.sh"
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
state_root="$root/localappdata/Tessaro/runtime_state_v10"

for n in $(seq "$writers"); do
  timeout 120 bash -c 'while :; do dd if=/dev/zero of="$0" bs=1M count=256 conv=fsync status=none; rm -f "$0"; done' \
    "$root/disk-writer-$n" &
  writer_pids+=("$!")
done

# Starts the program, waits until its driver trades and then until the booking's save has put the
# orders into the per-file state, and kills it; exits with 1, saying what the files held, when the
# program ends or 60 s pass first.
cat > "$root/inner.sh" <<'INNER'
#!/usr/bin/env bash
source "$1"
source "$2"
state_root="$3"
scratch="$4"
shift 4
soak_started kill_after_order "$@"
deadline=$((SECONDS + 60))
until saved_account "$state_root" "$scratch" && [ -n "$state_trades" ] && [ "$state_pending" = yes ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    kill -0 "$pid" 2>/dev/null && why="in 60 s after its first orders" || why="before the program ended"
    echo "kill_after_order: no per-file state held the orders booked and the pending orders placed $why" \
      "($(saved_account_seen))" >&2
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    exit 1
  fi
  sleep 0.1
done
kill -KILL "$pid"
wait "$pid"
exit 0
INNER

env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=soak TESSARO_SOAK_SECONDS=3600 \
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" bash "$root/inner.sh" "$smoke/soak_started.sh" "$smoke/saved_account.sh" \
  "$state_root" "$root/scratch" "$root/out.txt" "$exe" 2> "$root/err.txt" ||
  fail "the program was not killed after a save of its orders"
cat "$root/out.txt"

saved_account "$state_root" "$root/scratch"
seen="$(saved_account_seen)"
[ -n "$state" ] || fail "no per-file state was saved in $state_root/symbols ($seen)"
saved_mark_sound "$state_mark" || fail "the per-file state holds no save mark ($seen)"
[ -z "$workspace" ] || saved_mark_sound "$workspace_mark" || fail "the workspace file holds no save mark ($seen)"
[ -n "$restored_trades" ] ||
  fail "the $restored, whose account is restored, holds none of the orders booked before the kill ($seen)"
if [ -n "$workspace" ] && [ "$state_mark" -eq "$workspace_mark" ]; then
  [ "$state_trades" = "$workspace_trades" ] ||
    fail "the two files of one save hold different trades: $(echo $state_trades) / $(echo $workspace_trades)"
fi
[ "$state_pending" = yes ] || fail "the per-file state holds none of the pending orders placed ($seen)"
echo "kill_after_order: $(echo "$restored_trades" | wc -l) trades kept in the $restored ($seen; $writers disk writers)"
