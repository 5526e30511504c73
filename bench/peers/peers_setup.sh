# Sourced by the side-by-side benchmark scripts: the paths, and `peers_prepare`, which generates
# the 10 M- and 30 M-tick files once into "$data" and installs the peer engines (`peers` is 1
# when Polars and DuckDB are there, 0 when npm cannot reach its registry).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$here/build}"
runs="${RUNS:-5}"
bench="$build/bench/tessaro_bench"
gen="$build/tools/gen_ticks/gen_ticks"

peers_prepare() {
  mkdir -p "$data"
  local n f
  for n in 10000000 30000000; do
    f="$data/ticks_${n}.parquet"
    [ -f "$f" ] || "$gen" "$f" "$n" --row-group 262144 >/dev/null
  done
  peers=1
  if [ ! -d "$here/bench/peers/node_modules/nodejs-polars" ]; then
    if ! (cd "$here/bench/peers" && npm install --no-audit --no-fund --no-package-lock >/dev/null 2>&1); then
      echo "peer engines not installed (npm registry unreachable): Tessaro figures only"
      peers=0
    fi
  fi
}
