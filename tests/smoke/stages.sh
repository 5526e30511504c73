# Sourced by the program tests: stages_reached NAME OUT ERR STAGE... fails (exit 1, with the
# program's error output) unless every STAGE line appears in OUT, in order.
stages_reached() {
  local name="$1" out="$2" err="$3"
  shift 3
  local expected=("$@") next=0 line
  while IFS= read -r line; do
    if [ "$next" -lt "${#expected[@]}" ] && [ "$line" = "${expected[$next]}" ]; then next=$((next + 1)); fi
  done < "$out"
  if [ "$next" -lt "${#expected[@]}" ]; then
    echo "$name: stage \"${expected[$next]}\" not reached" >&2
    cat "$err" >&2
    exit 1
  fi
}
