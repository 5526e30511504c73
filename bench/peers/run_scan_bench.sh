#!/usr/bin/env bash
# Scan benchmarks of the tick source side by side with Polars and DuckDB, in one run:
#   full read of the four columns of a 10 M-tick zstd file (Tessaro / Polars readParquet, each
#   read the first of a fresh process, the two alternated run by run; best and median of each,
#   the processor time of each side's median run and Tessaro's parallel efficiency, and the load
#   average before and after, as the machine may be shared), on the file our writer wrote and on
#   the same ticks written by Polars,
#   min/max/count of the times (Tessaro / DuckDB),
#   peak resident memory of a filtered read / bytes of the rows it returns, for 10 M and 30 M ticks.
#   BUILD_DIR  build folder with tessaro_bench and gen_ticks (default: build)
#   DATA_DIR   where the generated tick files are kept (default: $BUILD_DIR/bench-data)
#   RUNS       runs per measurement, the best counts (default: 5)
#   READ_RUNS  fresh-process runs of each side's full read, the median counts (default: 7)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/peers_setup.sh"
data="${DATA_DIR:-$build/bench-data}"
peers_prepare

best_of() {  # best wall_ms of RUNS runs of a tessaro_bench command
  local best=""
  for _ in $(seq "$runs"); do
    local ms
    ms="$("$bench" "$@" | awk '/^wall_ms/ {print $2}')"
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN {exit !(a < b)}'; then best="$ms"; fi
  done
  echo "$best"
}

f10="$data/ticks_10000000.parquet"
read_ms="$(best_of parquet-read "$f10")"
minmax_ms="$(best_of parquet-minmax "$f10")"
min_us="$("$bench" parquet-minmax "$f10" | awk '/^min/ {print $2}')"
# Windows a month into the data: a week, and a month (about the 650 000 ticks of a windowed load).
from_us=$((min_us + 30 * 86400 * 1000000))
to_us=$((from_us + 7 * 86400 * 1000000))

echo "== Tessaro =="
echo "full read, 10 M ticks:      ${read_ms} ms"
echo "min/max/count of datetime:  ${minmax_ms} ms"
for n in 10000000 30000000; do
 for days in 7 30; do
  out="$("$bench" parquet-window "$data/ticks_${n}.parquet" "$from_us" "$((from_us + days * 86400 * 1000000))")"
  rows="$(awk '/^rows/ {print $2}' <<<"$out")"
  bytes="$(awk '/^bytes/ {print $2}' <<<"$out")"
  before="$(awk '/^rss_before_kib/ {print $2}' <<<"$out")"
  peak="$(awk '/^peak_rss_kib/ {print $2}' <<<"$out")"
  awk -v n="$n" -v d="$days" -v r="$rows" -v b="$bytes" -v p="$peak" -v s="$before" 'BEGIN {
    printf "filtered read, %d ticks, %d days: %d rows, %.1f MB; peak RSS %.1f MB (%.2f x), above start %.1f MB (%.2f x)\n",
      n, d, r, b / 1e6, p * 1024 / 1e6, p * 1024 / b, (p - s) * 1024 / 1e6, (p - s) * 1024 / b }'
 done
done

if [ "$peers" = 1 ]; then
  echo "== peers =="
  json="$(node "$here/bench/peers/scan_bench.mjs" "$f10" --runs "$runs" --from "$from_us" --to "$to_us")"
  echo "$json"
  node -e '
    const r = JSON.parse(process.argv[1]);
    const minmax = Number(process.argv[2]);
    console.log(`min/max/count: Tessaro ${minmax} ms / DuckDB ${r.duckdb_minmax_ms.toFixed(1)} ms = ${(minmax / r.duckdb_minmax_ms).toFixed(3)} (goal <= 1)`);
  ' "$json" "$minmax_ms"
  # The same ticks as Polars writes them (its own row groups of 262 144 rows, optional columns).
  fp="$data/ticks_10000000_polars.parquet"
  [ -f "$fp" ] || node "$here/bench/peers/polars_write.mjs" "$f10" "$fp" 262144
  for f in "$f10" "$fp"; do
    load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
    json="$(node "$here/bench/peers/scan_bench.mjs" "$f" --runs "${READ_RUNS:-7}" --alternate "$bench")"
    load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
    node -e '
      const r = JSON.parse(process.argv[1]);
      const f = (x) => x.toFixed(1);
      console.log(`full read, ${process.argv[2]}, first read of fresh processes: ` +
        `Tessaro best ${f(r.tessaro_read_ms)} / median ${f(r.tessaro_read_median_ms)} ms, ` +
        `Polars best ${f(r.polars_read_ms)} / median ${f(r.polars_read_median_ms)} ms = ` +
        `${(r.tessaro_read_median_ms / r.polars_read_median_ms).toFixed(2)} median (goal <= 0.5), ` +
        `${(r.tessaro_read_ms / r.polars_read_ms).toFixed(2)} best`);
      console.log(`  runs: Tessaro ${r.tessaro_read_runs_ms.map(f).join(" ")} ms; Polars ${r.polars_read_runs_ms.map(f).join(" ")} ms`);
      console.log(`  Tessaro median run: user ${f(r.tessaro_read_user_ms)} ms, system ${f(r.tessaro_read_system_ms)} ms, ` +
        `${r.tessaro_read_threads} threads, parallel efficiency ${r.tessaro_read_parallel_efficiency}`);
      const tCpu = r.tessaro_read_user_ms + r.tessaro_read_system_ms;
      const pCpu = r.polars_read_user_ms + r.polars_read_system_ms;
      console.log(`  Polars median run: user ${f(r.polars_read_user_ms)} ms, system ${f(r.polars_read_system_ms)} ms; ` +
        `processor time Tessaro / Polars = ${(tCpu / pCpu).toFixed(2)}`);
      console.log(`  load average before ${process.argv[3]}, after ${process.argv[4]}`);
    ' "$json" "$(basename "$f")" "$load_before" "$load_after"
  done
fi
