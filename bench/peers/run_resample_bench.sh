#!/usr/bin/env bash
# Bar benchmarks side by side with Polars and DuckDB, in one run:
#   ticks -> M1 bars of a 10 M-tick file in memory (Tessaro / Polars group_by_dynamic / DuckDB
#   time_bucket), with a check that all three give the same bars;
#   the D1 disk-cache build of the 10 M- and 30 M-tick files: time, ticks per second, peak resident
#   memory / source size, second load from the cache file / first build;
#   bench_bars: a limited request at 10 M / 1 M ticks, cache hit / miss, memory fast path / file.
#   BUILD_DIR  build folder with tessaro_bench, bench_bars and gen_ticks (default: build)
#   DATA_DIR   where the generated tick files are kept (default: /tmp/tessaro-bench-bars)
#   RUNS       runs per measurement, the best counts (default: 5)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/peers_setup.sh"
data="${DATA_DIR:-/tmp/tessaro-bench-bars}"
peers_prepare
f10="$data/ticks_10000000.parquet"

# The best `ms` of RUNS runs of `tessaro_bench resample`, and the output of the last run.
best_ms=""
for _ in $(seq "$runs"); do
  out="$("$bench" resample "$f10" M1)"
  ms="$(node -e 'console.log(JSON.parse(process.argv[1]).ms)' "$out" 2>/dev/null || sed -E 's/.*"ms": ([0-9.]+).*/\1/' <<<"$out")"
  if [ -z "$best_ms" ] || awk -v a="$ms" -v b="$best_ms" 'BEGIN {exit !(a < b)}'; then best_ms="$ms"; fi
done
echo "== ticks -> M1 bars, 10 M ticks in memory =="
echo "Tessaro: $out"
echo "Tessaro best of $runs: ${best_ms} ms"

if [ "$peers" = 1 ]; then
  json="$(node "$here/bench/peers/resample_bench.mjs" "$f10" --runs "$runs")"
  echo "peers: $json"
  node -e '
    const t = JSON.parse(process.argv[1]), r = JSON.parse(process.argv[2]), ms = Number(process.argv[3]);
    const names = ["open", "high", "low", "close", "ask_open", "ask_high", "ask_low", "ask_close", "volume"];
    for (const [peer, bars, sums] of [["Polars", r.polars_bars, r.polars_sums], ["DuckDB", r.duckdb_bars, r.duckdb_sums]]) {
      const off = names.filter((c) => Math.abs(sums[c] - t[c]) > 1e-9 * Math.abs(t[c]) + 1e-6);
      console.log(`${peer}: ${bars} bars, ${bars === t.bars && off.length === 0 ? "same bars and sums" : "DIFFERENT: " + off.join(", ")}`);
    }
    console.log(`Tessaro ${ms} ms / Polars group_by_dynamic ${r.polars_ms.toFixed(1)} ms = ${(ms / r.polars_ms).toFixed(3)}`);
    console.log(`Tessaro ${ms} ms / DuckDB time_bucket ${r.duckdb_ms.toFixed(1)} ms = ${(ms / r.duckdb_ms).toFixed(3)} (goal <= 0.1)`);
  ' "$out" "$json" "$best_ms"
fi

echo "== D1 disk cache =="
for n in 10000000 30000000; do
  echo "-- $n ticks"
  "$bench" coarse-build "$data/ticks_${n}.parquet"
done

echo "== bench_bars =="
"$build/bench/bench_bars" --benchmark_repetitions=1 2>/dev/null | tee "$data/bench_bars.txt" | grep -E "^BM_"
awk '
  /^BM_ResampleLimited\/1000000 / {one = $2 * ($3 == "ms" ? 1000 : 1)}
  /^BM_ResampleLimited\/10000000 / {ten = $2 * ($3 == "ms" ? 1000 : 1)}
  /^BM_BarCache\/1 / {hit = $2} /^BM_BarCache\/0 / {miss = $2}
  /^BM_CoarseBase\/1 / {mem = $2} /^BM_CoarseBase\/0 / {file = $2}
  END {
    printf "limited request (300 M1 bars): 10 M ticks / 1 M ticks = %.2f (goal ~ 1)\n", ten / one
    printf "bar cache: hit / miss = %.4f\n", hit / miss
    printf "coarse base: memory fast path / cache file = %.6f\n", mem / file
  }' "$data/bench_bars.txt"
