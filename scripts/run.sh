#!/usr/bin/env bash
# Builds the program when needed and starts it with the given arguments. Needs a display; on a
# machine without one, run it under a virtual one: xvfb-run -a scripts/run.sh
#   BUILD_DIR   build folder (default: build)
#   JOBS        parallel build jobs (default: number of cores)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "run.sh: to run under a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 2
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tessaro
exec "$build/src/app/tessaro" "$@"
