#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), builds the program when needed and starts it with
# the given arguments. Without a display it runs the demo replay instead, under a virtual display
# in a scratch home, as the smoke test does: it prints each stage line and the account it ended
# with, and leaves the user's settings and working folder untouched.
#   BUILD_DIR   build folder (default: build, the one scripts/test.sh uses)
#   JOBS        parallel build jobs (default: number of cores)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

display=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=no
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): the demo replay runs under a virtual display (xvfb-run) in a scratch home"
  [ "$#" -eq 0 ] || echo "run.sh: the arguments are not passed to the demo replay" >&2
fi

"$here/scripts/setup.sh"
# The project's default build type, as scripts/test.sh configures it: neither rebuilds for the other.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target tessaro

if [ "$display" = no ]; then
  exec bash "$here/tests/smoke/smoke.sh" "$build/src/app/tessaro"
fi
exec "$build/src/app/tessaro" "$@"
