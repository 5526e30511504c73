# Sourced by the runs that read the account the program saved for its data file, and pick the file
# the session restore takes it from as the restore does: the per-file state and the workspace file
# under STATE_ROOT (the run's runtime_state_v10). Each is copied once into SCRATCH before it is
# read, so that a save that replaces it meanwhile is read whole or not at all.
#   saved_account STATE_ROOT SCRATCH  sets, for the per-file state and the workspace file:
#     state, workspace               the copy read; empty when there is no such file (a per-file
#                                    state without [BacktestState] counts as none, as at restore)
#     state_mark, workspace_mark     the save mark as stored; empty when the file holds none
#     state_trades, workspace_trades the trade ids the file holds, one a line, sorted
#     state_pending                  yes when the per-file state holds a pending order, else no
#     restored, restored_trades      the file the restore takes the account from ("per-file state",
#                                    "workspace", empty when neither is there) and its trade ids
#   saved_account_seen                one line of what the last read found

# A mark as the program writes it: digits only, at most 2^62.
saved_mark_sound() {
  local digits
  [[ "$1" =~ ^[0-9]+$ ]] || return 1
  digits="$(echo "$1" | sed 's/^0*\([0-9]\)/\1/')"
  [ "${#digits}" -lt 19 ] || { [ "${#digits}" -eq 19 ] && [[ ! "$digits" > "4611686018427387904" ]]; }
}

# Whether sound mark $1 was given after sound mark $2: the marks run round (2^62 is followed by 0),
# and $1 is after $2 when counting up from $2 reaches it within half the ring.
saved_mark_after() {
  local ring=4611686018427387905 forward
  forward=$(( (10#$1 - 10#$2) % ring ))
  [ "$forward" -lt 0 ] && forward=$(( forward + ring ))
  [ "$forward" -gt 0 ] && [ "$forward" -le $(( ring / 2 )) ]
}

# Whether the per-file state's mark names a later account than the workspace file's: a sound
# mark is later than one before it and than one that is there but unsound; beside a workspace
# file without a mark it is not.
saved_state_is_later() {
  local state_mark="$1" workspace_mark="$2"
  saved_mark_sound "$state_mark" || return 1
  if saved_mark_sound "$workspace_mark"; then
    saved_mark_after "$state_mark" "$workspace_mark"
  else
    [ -n "$workspace_mark" ]
  fi
}

saved_trades() { grep -o '"trade_id": *"[^"]*"' "$1" | sed 's/.*"\([^"]*\)"$/\1/' | sort -u; }

saved_account() {
  local state_root="$1" scratch="$2" found
  mkdir -p "$scratch"
  state="" workspace="" state_mark="" workspace_mark="" state_trades="" workspace_trades="" state_pending=no
  restored="" restored_trades=""
  found="$(find "$state_root/symbols" -name '*.ini' 2>/dev/null | head -n 1)"
  if [ -n "$found" ] && cat "$found" > "$scratch/state.ini" 2>/dev/null &&
     grep -q '^\[BacktestState\]' "$scratch/state.ini"; then
    state="$scratch/state.ini"
    state_mark="$(sed -n '/^\[BacktestState\]/,/^\[/s/^save_mark *= *\(.*[^ ]\) *$/\1/p' "$state" | head -n 1)"
    state_trades="$(saved_trades "$state")"
    grep -q '^pending_orders = \[{' "$state" && state_pending=yes
  fi
  found="$(find "$state_root/workspaces" -name '*.workspace.v3.json' 2>/dev/null | head -n 1)"
  if [ -n "$found" ] && cat "$found" > "$scratch/workspace.json" 2>/dev/null; then
    workspace="$scratch/workspace.json"
    workspace_mark="$(grep -o '"save_mark": *[^,}]*' "$workspace" | head -n 1 | sed 's/^"save_mark": *//')"
    workspace_trades="$(saved_trades "$workspace")"
  fi
  if [ -n "$state" ] && { [ -z "$workspace" ] || saved_state_is_later "$state_mark" "$workspace_mark"; }; then
    restored="per-file state"
    restored_trades="$state_trades"
  elif [ -n "$workspace" ]; then
    restored="workspace"
    restored_trades="$workspace_trades"
  fi
}

saved_account_seen() {
  local state_seen="none" workspace_seen="none"
  [ -z "$state" ] ||
    state_seen="mark ${state_mark:-none}, $(echo -n "$state_trades" | grep -c .) trades, pending orders $state_pending"
  [ -z "$workspace" ] ||
    workspace_seen="mark ${workspace_mark:-none}, $(echo -n "$workspace_trades" | grep -c .) trades"
  echo "per-file state: $state_seen; workspace: $workspace_seen; restored from: ${restored:-nothing}"
}
