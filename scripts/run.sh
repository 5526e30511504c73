#!/usr/bin/env bash
# Builds and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)" --target tessaro
exec "$build/src/app/tessaro" "$@"
