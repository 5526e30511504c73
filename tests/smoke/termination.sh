#!/usr/bin/env bash
# A request from outside to end the real program (SIGTERM: a logout, a shutdown, `kill`) closes it
# as a close of its window does, with its saves. Under Xvfb in an isolated home, the soak driver
# deposits and trades on the demo file; the program is then sent SIGTERM twice, the second while
# the close runs. Passes when it ends with 0, its workspace file says the shutdown was clean and
# holds the deposit, no session mark is left, and at the next start (ended the same way) the
# account still holds the first deposit when the driver deposits again.
#   termination.sh TESSARO_EXECUTABLE
set -uo pipefail
smoke="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$smoke/isolated_home.sh"
exe="$1"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
isolated_home "$root"
prepared_work "$root"
fail() { smoke_failed termination "$root" "$*"; }
source "$smoke/soak_started.sh"

# Starts the program, waits until its driver trades, asks it twice to end and waits for its end;
# exits with the program's code. Only a hang reaches the bounds.
cat > "$root/inner.sh" <<'INNER'
#!/usr/bin/env bash
source "$1"
shift
soak_started termination "$@"
kill -TERM "$pid"
kill -TERM "$pid"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "termination: still running 60 s after SIGTERM" >&2
  kill -KILL "$pid"
fi
wait "$pid"
INNER

# One start: the soak driver trades until the signal. The driver must not end the soak by itself.
start_and_end() {
  env "${isolated_env[@]}" TESSARO_SMOKE_DRIVER=soak TESSARO_SOAK_SECONDS=3600 \
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" bash "$root/inner.sh" "$smoke/soak_started.sh" "$root/out.txt" "$exe" 2> "$root/err.txt"
  local rc=$?
  cat "$root/out.txt"
  deposited="$(sed -n 's/^soak: deposited balance=\(-\{0,1\}[0-9.]*\)$/\1/p' "$root/out.txt")"
  [ -n "$deposited" ] || fail "no deposit was booked before the signal"
  # The start told its stages as it went, so that one that stalls says where.
  awk 'BEGIN { n = split("window made|ready|chart shown|deposit asked", want, "|"); i = 1 }
       i <= n && index($0, "soak: start: " want[i] " (") == 1 { i++ }
       END { exit !(i > n) }' "$root/out.txt" || fail "the start did not tell its stages in order"
  [ "$rc" -eq 0 ] || fail "the program ended with $rc after SIGTERM, not by its close"
}

start_and_end
workspaces="$root/localappdata/Tessaro/runtime_state_v10/workspaces"
workspace="$(find "$workspaces" -name '*.workspace.v3.json' 2>/dev/null | head -n 1)"
[ -n "$workspace" ] || fail "no workspace file was saved in $workspaces"
grep -Eq '"clean_shutdown": *true' "$workspace" || fail "the workspace file does not say the shutdown was clean"
grep -Eq '"total_deposited": *[1-9]' "$workspace" || fail "the workspace file does not hold the deposit"
[ ! -e "$root/work/user/session.open" ] || fail "the session mark of a close without its saves is left"

# The next start deposits the same amount again: the balance shows both deposits.
first="$deposited"
start_and_end
awk -v first="$first" -v now="$deposited" 'BEGIN { exit !(now > first + 0.5 * first) }' ||
  fail "the next start lost the account: balance $deposited after its deposit, $first after the first"
