# Sourced by the runs that end the real program from outside while its soak driver trades:
#   soak_started NAME OUT COMMAND...   starts COMMAND in the background with its output in OUT and
#                                      waits until the driver trades; sets `pid`. A driver that
#                                      does not trade within 180 s of wall time ends the run with
#                                      90 (the program killed); its start's stages are in OUT.
#   smoke_failed NAME ROOT WHY         says WHY with the program's standard error and exits 1.
soak_started() {
  local name="$1" out="$2"
  shift 2
  # Emptied before the start: the program's own redirection comes in the background, later than
  # the first look below may, and an earlier start's "playing" must not count for this one.
  : > "$out"
  "$@" > "$out" &
  pid=$!
  local deadline=$((SECONDS + 180))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -q '^soak: playing$' "$out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name: the driver never traded (its start's last stage: $(grep '^soak: start: ' "$out" | tail -n 1))" >&2
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  exit 90
}

smoke_failed() {
  echo "$1: $3" >&2
  cat "$2/err.txt" >&2
  exit 1
}
