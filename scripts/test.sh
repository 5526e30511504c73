#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), configures, builds and runs every test. Exits
# non-zero on any failure; the last line is CTest's summary.
#   BUILD_DIR   build folder (default: build)
#   JOBS        parallel jobs (default: number of cores)
#   extra arguments are passed to cmake (e.g. -DTESSARO_SANITIZE=ON -DTESSARO_ENGINE_ONLY=ON)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

# A sanitizer build ignores the leaks listed in tests/lsan_suppressions.txt (unless the caller
# gives its own LSAN_OPTIONS).
for arg in "$@"; do
  if [ "$arg" = "-DTESSARO_SANITIZE=ON" ]; then
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/lsan_suppressions.txt:print_suppressions=0}"
  fi
done

"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 ${CTEST_ARGS:-}
