#!/usr/bin/env bash
# The real program ended right after its start has lost nothing, and its next start tells of no
# loss; killed after it booked something, its next start tells once of the kill: that orders and
# account were lost when a booking had not reached the disk, else that the close was not orderly
# and the account is as last saved (the driver trades on, so either may stand). Under Xvfb in an isolated home, each row ends one start: SIGTERM or SIGKILL that the
# program sends itself once its window is made, before its event loop runs (as a request or a
# crash a moment after the start comes), or SIGKILL once its soak driver has deposited and placed
# its orders. The next start is then driven through the smoke stages, which print every popup it
# shows. Passes when the end by SIGTERM exits 0 and leaves no session mark, and each next start
# reaches its close and tells the loss exactly when its row expects it.
#   end_at_start.sh TESSARO_EXECUTABLE
set -uo pipefail
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$smoke/isolated_home.sh"
source "$smoke/soak_started.sh"
source "$smoke/stages.sh"
exe="$1"
lost="smoke: told: Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau lần lưu cuối đã mất."
not_orderly="smoke: told: Lần trước chương trình đóng không đúng cách; lệnh và tài khoản được giữ như lần lưu cuối."
display=(xvfb-run -a -s "-screen 0 1600x1000x24 -noreset")

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# Kills the program once its soak driver trades (it has deposited and placed its orders).
cat > "$root/kill_after_booking.sh" <<'INNER'
#!/usr/bin/env bash
source "$1"
shift
soak_started end_at_start "$@"
kill -KILL "$pid"
wait "$pid"
exit 0
INNER

# One row: NAME, how the first start ends (term, kill, or booked: killed after a booking), and
# whether the next start tells of the kill (1) or not (0).
row() {
  local name="$1" end="$2" told="$3" home="$root/$1"
  mkdir -p "$home"
  isolated_home "$home"
  prepared_work "$home"
  fail() { smoke_failed "end_at_start ($name)" "$home" "$*"; }
  case "$end" in
    term | kill)
      env "${isolated_env[@]}" TESSARO_SMOKE_END_AT_START="$end" "${display[@]}" "$exe" > "$home/first.txt" 2> "$home/err.txt"
      local rc=$?
      if [ "$end" = term ]; then
        [ "$rc" -eq 0 ] || fail "the program ended with $rc after SIGTERM at its start, not by its close"
        [ ! -e "$home/work/user/session.open" ] || fail "the end by SIGTERM at the start left its session mark"
      fi
      ;;
    booked)
      env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=soak TESSARO_SOAK_SECONDS=3600 "${display[@]}" \
        bash "$root/kill_after_booking.sh" "$smoke/soak_started.sh" "$home/first.txt" "$exe" 2> "$home/err.txt" ||
        fail "the program could not be driven to its orders"
      grep -q '^soak: deposited balance=' "$home/first.txt" || fail "no deposit was booked before the kill"
      ;;
  esac
  env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=1 "${display[@]}" "$exe" > "$home/out.txt" 2> "$home/err.txt"
  local next_rc=$?
  # Its close comes after the start-up's notices: a next start that closed has shown them.
  stages_reached "end_at_start ($name): the next start" "$home/out.txt" "$home/err.txt" "smoke: window" "smoke: closed"
  [ "$next_rc" -eq 0 ] || fail "the next start ended with $next_rc"
  local times
  times="$(grep -cxF -e "$lost" -e "$not_orderly" "$home/out.txt")"
  [ "$times" -eq "$told" ] || fail "the next start told of the kill $times times, not $told: $(grep '^smoke: told: ' "$home/out.txt")"
  echo "end_at_start ($name): the next start told of the kill $times times: $(grep -xF -e "$lost" -e "$not_orderly" "$home/out.txt")"
}

row "ended by SIGTERM at the start" term 0
row "killed at the start" kill 0
row "killed after a booking" booked 1
