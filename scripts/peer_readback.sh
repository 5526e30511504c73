#!/usr/bin/env bash
# Checks that Parquet files written by Tessaro read back exactly in real Polars and DuckDB (the
# pinned versions of bench/peers/package.json). Builds nothing: it uses the built tessaro_bench.
#   BUILD_DIR   build folder holding bench/tessaro_bench (default: build)
# Skips (exit 0, with a message) only when the npm registry cannot be reached; any difference
# between what was written and what the engines read exits non-zero.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
bench="$build/bench/tessaro_bench"
peers="$here/bench/peers"

if [ ! -x "$bench" ]; then
  echo "peer_readback.sh: $bench is not built (build first)" >&2; exit 1
fi
if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "peer_readback.sh: node and npm are needed (scripts/setup.sh installs them)" >&2; exit 1
fi

cd "$peers"
install_log="$(mktemp)"
trap 'rm -f "$install_log"' EXIT
install() {
  if [ -f package-lock.json ]; then
    npm ci --no-audit --no-fund --prefer-offline >"$install_log" 2>&1
  else
    npm install --no-audit --no-fund --prefer-offline >"$install_log" 2>&1
  fi
}
if ! install; then
  if ! npm ping >/dev/null 2>&1; then
    echo "peer_readback.sh: SKIPPED - the npm registry is unreachable, so Polars and DuckDB cannot be installed"
    exit 0
  fi
  echo "peer_readback.sh: installing the peer engines failed:" >&2
  tail -n 30 "$install_log" >&2
  exit 1
fi

samples="$(mktemp -d)"
trap 'rm -f "$install_log"; rm -rf "$samples"' EXIT
"$bench" parquet-write-sample "$samples" >/dev/null
node "$peers/readback_check.mjs" "$samples"
