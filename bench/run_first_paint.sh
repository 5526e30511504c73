#!/usr/bin/env bash
# The real program's start on a fresh profile up to its first painted chart of a 10 M-tick file in
# low-memory mode, side by side with Polars' own process start and read of the same file, in one
# run: RUNS alternated pairs (default 3), each side a fresh process, with the load average before
# and after, as the machine may be shared.
#   Tessaro: build/src/app/tessaro with a profile made for the run (its own home, application data,
#     settings and caches, so the media back end finds no plug-in registry either) whose settings
#     hold only the low-memory mode and the file as the last one opened, with a replay time kept
#     for it, so the start restores the file and draws its chart without a click;
#     timed from the spawn to the first chart paint, which the preloaded first_paint_probe marks
#     (the welcome sound's audio output is made right after that paint). The program is then ended.
#   Polars: `node -e` requiring nodejs-polars (bench/peers) and reading the four columns, timed from
#     the spawn to the process's end.
#   TICKS      the tick file (default /tmp/speed2data/XAUUSD_10000000_ticks.parquet, else written
#              with gen_ticks into $BUILD_DIR/bench-data)
#   ANCHOR     the replay time the restored chart is drawn at (default 2024-03-20T23:59:59, inside
#              the generated files)
#   BUILD_DIR  build folder (default: build); needs tessaro and bench/libfirst_paint_probe.so
# Runs itself under xvfb-run when no display is set.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$here/build}" && pwd)"
runs="${RUNS:-3}"
program="$build/src/app/tessaro"
probe="$build/bench/libfirst_paint_probe.so"
peers="$here/bench/peers"

if [ -z "${DISPLAY:-}" ] && [ -z "${RUN_FIRST_PAINT_INNER:-}" ]; then
  RUN_FIRST_PAINT_INNER=1 exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi
for f in "$program" "$probe"; do
  [ -e "$f" ] || { echo "run_first_paint.sh: $f is not built (ninja tessaro first_paint_probe)" >&2; exit 1; }
done
anchor="${ANCHOR:-2024-03-20T23:59:59}"
ticks="${TICKS:-/tmp/speed2data/XAUUSD_10000000_ticks.parquet}"
if [ ! -f "$ticks" ]; then
  ticks="$build/bench-data/XAUUSD_10000000_ticks.parquet"
  mkdir -p "$(dirname "$ticks")"
  [ -f "$ticks" ] || "$build/tools/gen_ticks/gen_ticks" "$ticks" 10000000 --row-group 262144 >/dev/null
fi
if [ ! -d "$peers/node_modules/nodejs-polars" ]; then
  (cd "$peers" && npm ci --no-audit --no-fund --prefer-offline >/dev/null 2>&1) ||
    { echo "run_first_paint.sh: nodejs-polars could not be installed (npm registry unreachable?)" >&2; exit 1; }
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
now_ns() { date +%s%N; }

tessaro_run() {  # prints the spawn-to-first-chart-paint milliseconds of one fresh start
  local root="$work/profile_$1"
  mkdir -p "$root/home" "$root/local/TESSARO PRO" "$root/folder/user" "$root/folder/data"
  printf '{"working_dir": "%s"}\n' "$root/folder" >"$root/local/TESSARO PRO/settings.json"
  local name; name="$(basename "$ticks")"
  ln "$ticks" "$root/folder/data/$name" 2>/dev/null || cp "$ticks" "$root/folder/data/$name"
  # The settings' level start time is there so that the first save of a start leaves the last
  # file in place; the file's own state holds the replay time the restore draws the chart at.
  # Every section a save writes is there, as in a file the program wrote (one that lacks one was cut).
  printf '[Settings]\ndata_mode = low_memory\n\n[BacktestState]\nlast_file = %s\n\n[Progress]\nlevel_start_time = 2026-01-05T09:00:00\n\n[User]\n\n[RiskProfile]\n\n[Penalty]\n\n[Funding]\n\n[GlobalMetrics]\n' \
    "$name" >"$root/folder/user/settings.ini"
  local symbols="$root/local/Tessaro/runtime_state_v10/symbols" key
  key="${name%.*}_$(printf '%s' "$(realpath "$root/folder/data/$name")" | sha1sum | cut -c1-10)"
  mkdir -p "$symbols"
  printf '[BacktestState]\nlast_file = %s\nlast_current_time = %s\nlast_timeframe = M1\n' "$name" "$anchor" \
    >"$symbols/$key.ini"
  local mark="$root/painted" start painted
  start="$(now_ns)"
  HOME="$root/home" LOCALAPPDATA="$root/local" XDG_CONFIG_HOME="$root/home/.config" \
    XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache" \
    TESSARO_PAINT_PROBE_FILE="$mark" LD_PRELOAD="$probe" \
    "$program" >"$root/out.log" 2>&1 &
  pid=$!
  local waited=0
  while [ ! -s "$mark" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 6000 ]; do
    sleep 0.01; waited=$((waited + 1))
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  if [ ! -s "$mark" ]; then
    echo "run_first_paint.sh: no chart was painted; the program's output:" >&2
    tail -n 20 "$root/out.log" >&2
    exit 1
  fi
  painted="$(cat "$mark")"
  awk -v a="$start" -v b="$painted" 'BEGIN {printf "%.0f\n", (b - a) / 1e6}'
}

polars_run() {  # prints the spawn-to-exit milliseconds of one node process reading the file
  local start end
  start="$(now_ns)"
  (cd "$peers" && node -e "
const pl = require('nodejs-polars');
const df = pl.readParquet(process.argv[1], { columns: ['datetime', 'bid', 'ask', 'volume'] });
if (df.height !== 10000000) { console.error('rows: ' + df.height); process.exit(1); }" "$ticks")
  end="$(now_ns)"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.0f\n", (b - a) / 1e6}'
}

echo "file: $ticks"
echo "load before: $(uptime)"
for i in $(seq "$runs"); do
  t="$(tessaro_run "$i")"
  p="$(polars_run)"
  awk -v i="$i" -v t="$t" -v p="$p" \
    'BEGIN {printf "run %d: tessaro start to painted chart %d ms, polars start and read %d ms, ratio %.2f\n", i, t, p, t / p}'
done
echo "load after: $(uptime)"
