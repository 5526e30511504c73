#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over its seeds.
#   FUZZ_SECONDS  seconds per target (default 60)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

if ! ls "$here"/tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "fuzz.sh: no fuzz targets"; exit 0
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DTESSARO_FUZZ=ON -DTESSARO_ENGINE_ONLY=ON \
  -DTESSARO_BUILD_BENCH=OFF -DTESSARO_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for src in "$here"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Undefined behaviour stops a run like a crash, so that it leaves an artifact to replay.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$here/tests/ubsan_suppressions.txt}"
status=0
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  seeds=("$work/corpus")
  [ -d "$here/tests/fuzz/corpus/$name" ] && seeds+=("$here/tests/fuzz/corpus/$name")
  echo "fuzz.sh: $t for ${seconds}s"
  if ! "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" "${seeds[@]}" >"$work/log.txt" 2>&1; then
    echo "fuzz.sh: $t found a failure:"; tail -n 40 "$work/log.txt"; status=1
  fi
done
exit $status
