#!/usr/bin/env bash
# Runs the whole test suite several times in a row while a second build keeps every core busy,
# then the dataset-sync tests alone many times: a test that depends on timing fails here.
#   BUILD_DIR    the built tree whose tests run (default: build)
#   LOAD_DIR     scratch folder of the load build (default: /tmp/tessaro-stress-load)
#   FULL_RUNS    full ctest runs under load (default: 5)
#   SYNC_RUNS    runs of the dataset-sync tests (default: 20)
#   CTEST_JOBS   parallel tests (default: 30)
#   FULL_ARGS    more ctest arguments for the full runs (e.g. "-LE ui" to leave out the window
#                check's renders, which take minutes each under this load)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
load_dir="${LOAD_DIR:-/tmp/tessaro-stress-load}"
full_runs="${FULL_RUNS:-5}"
sync_runs="${SYNC_RUNS:-20}"
jobs="${CTEST_JOBS:-30}"
read -r -a full_args <<< "${FULL_ARGS:-}"
sync_tests='^(Sync|DatasetResponseRead|DatasetNetwork)\.'

[ -f "$build/CTestTestfile.cmake" ] || { echo "stress_tests.sh: build the tests first (scripts/test.sh)" >&2; exit 2; }

# The load: the same sources built over and over without the compiler cache, in a process group
# of its own so that it ends with this script.
cmake -S "$here" -B "$load_dir" -G Ninja -DTESSARO_BUILD_BENCH=OFF >/dev/null
setsid bash -c 'export CCACHE_DISABLE=1
  while :; do
    ninja -C "$0" -t clean >/dev/null 2>&1
    ninja -C "$0" -j "$1" >/dev/null 2>&1
  done' "$load_dir" "$(nproc)" &
load_pid=$!
stop_load() {
  kill -- -"$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
}
trap stop_load EXIT
sleep 20  # let the load build reach every core

failed=0
for run in $(seq "$full_runs"); do
  echo "== full run $run of $full_runs under load =="
  if ! ctest --test-dir "$build" -j "$jobs" --timeout 600 --output-on-failure "${full_args[@]}" > "$build/stress-full-$run.log" 2>&1; then
    failed=1
    grep -E '\*\*\*(Failed|Timeout|Exception)|tests passed' "$build/stress-full-$run.log" || true
  else
    grep -E 'tests passed' "$build/stress-full-$run.log"
  fi
done
for run in $(seq "$sync_runs"); do
  if ! ctest --test-dir "$build" -j "$jobs" -R "$sync_tests" --timeout 600 --output-on-failure > "$build/stress-sync-$run.log" 2>&1; then
    failed=1
    echo "== dataset-sync run $run of $sync_runs =="
    grep -E '\*\*\*(Failed|Timeout|Exception)|tests passed' "$build/stress-sync-$run.log" || true
  fi
done
[ "$failed" -eq 0 ] && echo "stress: $full_runs full runs under load and $sync_runs dataset-sync runs passed"
exit "$failed"
