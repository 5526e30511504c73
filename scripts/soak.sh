#!/usr/bin/env bash
# The real program under Xvfb for a long replay at the fastest speed, in an isolated home: its
# soak driver (TESSARO_SMOKE_DRIVER=soak) deposits through the wallet menu, then keeps two
# positions and two pending orders on the demo file, one of them a buy limit above the ask, while
# settings.ini holds a margin-call lock of the trading entry for the first minutes, so the refused
# pending order meets the lock at every step. Every 30 s the script writes one line with the
# program's resident memory and the top-level windows the X server holds, beside the driver's own
# line (steps and steps a second, positions, pending orders, orders booked, closed trades, balance,
# refusals, popups opened and shown, message boxes, the longest time the event loop was held).
#   scripts/soak.sh [SECONDS] [LOCK_MINUTES] [OUT_FILE]
#   LOCK_MINUTES 0      no lock: the account trades from the first step
#   TESSARO_EXECUTABLE  the program (default: build/src/app/tessaro)
#   TESSARO_SOAK_STEPS  end after this many replay steps instead (a short check that it trades)
#   SOAK_BOOKED_SAVES   on (the default): the program as it is; off: bookings are not saved by the
#                       booked save; both: a run of SECONDS with them, then one without, each in a
#                       fresh home, their lines after "soak: booked saves on" / "... off"
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-1200}"
lock_minutes="${2:-10}"
out="${3:-/dev/stdout}"
exe="${TESSARO_EXECUTABLE:-$here/build/src/app/tessaro}"
[ -x "$exe" ] || { echo "soak.sh: build the program first" >&2; exit 2; }
source "$here/tests/smoke/isolated_home.sh"
case "${SOAK_BOOKED_SAVES:-on}" in
  on) variants=(on) ;;
  off) variants=(off) ;;
  both) variants=(on off) ;;
  *) echo "soak.sh: SOAK_BOOKED_SAVES is on, off or both" >&2; exit 2 ;;
esac
[ "$out" = /dev/stdout ] || : > "$out"

root=""
trap '[ -z "$root" ] || rm -rf "$root"' EXIT

# One soak of SECONDS in a fresh isolated home; $1: on or off, the booked save.
soak_once() {
  local booked="$1"
  root="$(mktemp -d)"
  isolated_home "$root"
  prepared_work "$root"
  if [ "$lock_minutes" -gt 0 ]; then
    # Under prepared_work's last section, [Funding].
    cat >> "$root/work/user/settings.ini" <<INI
margin_call_date = $(date +%Y-%m-%d)
margin_call_daily_count = 1
trading_lock_until = $(date -d "+${lock_minutes} minutes" '+%Y-%m-%d %H:%M:%S')
trading_lock_reason = margin_call
INI
  fi

  cat > "$root/inner.sh" <<'INNER'
#!/usr/bin/env bash
exe="$1" seconds="$2"
"$exe" &
pid=$!
start=$(date +%s)
next=$((start + 30))
while kill -0 "$pid" 2>/dev/null; do
  sleep 1
  kill -0 "$pid" 2>/dev/null || break
  [ "$(date +%s)" -ge "$next" ] || continue
  next=$((next + 30))
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  windows=$(xwininfo -root -children 2>/dev/null | grep -c '^ *0x')
  load=$(cut -d' ' -f1 /proc/loadavg)
  echo "sample: t=$(( $(date +%s) - start )) rss_kb=${rss:-?} x_windows=$windows load=$load"
  if [ $(( $(date +%s) - start )) -gt $(( seconds + 120 )) ]; then
    echo "sample: the program did not end after its time; ending it" >&2
    kill "$pid"
  fi
done
wait "$pid"
INNER
  chmod +x "$root/inner.sh"

  local saves=1
  [ "$booked" = on ] || saves=0
  [ "${#variants[@]}" -eq 1 ] || echo "soak: booked saves $booked" | tee -a "$out" > /dev/null
  env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=soak TESSARO_SOAK_SECONDS="$seconds" TESSARO_SOAK_BOOKED_SAVES="$saves" \
    xvfb-run -a -s "-screen 0 1366x768x24 -noreset" "$root/inner.sh" "$exe" "$seconds" 2> "$root/err.txt" | tee -a "$out"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || { echo "soak.sh: the program exited with $rc" >&2; tail -n 20 "$root/err.txt" >&2; }
  rm -rf "$root"
  root=""
  return "$rc"
}

rc=0
for variant in "${variants[@]}"; do
  soak_once "$variant" || rc=$?
done
exit "$rc"
