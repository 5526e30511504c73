// Side-by-side measurements of the peer engines on a tick file: Polars reading the four columns
// fully, Polars reading a time window, and DuckDB's min/max/count of the times. Prints one JSON
// object with the best wall time of each (milliseconds). With --alternate, the full reads of both
// sides are each the first read of a fresh process, as a trader opening a file meets them: a
// process that reads the file once with Polars (--polars-once), then one `tessaro_bench
// parquet-read`, run after run, so that both series meet the same load on the machine; the JSON
// then has the best and median of both, and the processor times of each side's median run (on a
// shared, loaded machine they are steadier evidence than the wall times), with Tessaro's
// parallel efficiency.
//
//   node scan_bench.mjs FILE [--runs N] [--from US --to US] [--alternate TESSARO_BENCH]
//   node scan_bench.mjs FILE --polars-once      prints the milliseconds and processor time of one full read
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import pl from 'nodejs-polars';

const args = process.argv.slice(2);
if (args.length < 1) {
  console.error('usage: node scan_bench.mjs FILE [--runs N] [--from US --to US] [--alternate TESSARO_BENCH]');
  process.exit(2);
}
const file = args[0];
const columns = ['datetime', 'bid', 'ask', 'volume'];

if (args.includes('--polars-once')) {
  const cpu = process.cpuUsage();
  const start = process.hrtime.bigint();
  const rows = pl.readParquet(file, { columns }).height;
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const used = process.cpuUsage(cpu);
  console.log(JSON.stringify({ ms, rows, user_ms: used.user / 1e3, system_ms: used.system / 1e3 }));
  process.exit(0);
}
const { DuckDBInstance } = await import('@duckdb/node-api');
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const from = option('--from', null);
const to = option('--to', null);
const alternate = option('--alternate', null);

async function best(fn) {
  let bestMs = Infinity;
  let value;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    value = await fn();
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    bestMs = Math.min(bestMs, ms);
  }
  return { ms: bestMs, value };
}

const result = { file };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// One `parquet-read` of the tool: its "key value" lines as numbers.
function tessaroRead() {
  const out = execFileSync(alternate, ['parquet-read', file], { encoding: 'utf8' });
  return Object.fromEntries(out.trim().split('\n').map((line) => {
    const [key, value] = line.split(' ');
    return [key, Number(value)];
  }));
}

// One full read by Polars in a process of its own.
function polarsReadOnce() {
  const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), file, '--polars-once'], { encoding: 'utf8' });
  return JSON.parse(out);
}

if (alternate !== null) {
  const polarsRuns = [], tessaro = [];
  for (let i = 0; i < runs; i++) {
    const once = polarsReadOnce();
    result.polars_rows = once.rows;
    polarsRuns.push(once);
    tessaro.push(tessaroRead());
  }
  const polars = polarsRuns.map((p) => p.ms);
  const walls = tessaro.map((t) => t.wall_ms);
  const medianOf = (xs, wall) => [...xs].sort((a, b) => wall(a) - wall(b))[(xs.length - 1) >> 1];
  const medianRun = medianOf(tessaro, (t) => t.wall_ms);
  const polarsMedianRun = medianOf(polarsRuns, (p) => p.ms);
  result.polars_read_user_ms = polarsMedianRun.user_ms;
  result.polars_read_system_ms = polarsMedianRun.system_ms;
  result.polars_read_ms = Math.min(...polars);
  result.polars_read_median_ms = median(polars);
  result.polars_read_runs_ms = polars;
  result.tessaro_read_ms = Math.min(...walls);
  result.tessaro_read_median_ms = median(walls);
  result.tessaro_read_runs_ms = walls;
  result.tessaro_rows = medianRun.rows;
  for (const key of ['user_ms', 'system_ms', 'threads', 'parallel_efficiency']) result[`tessaro_read_${key}`] = medianRun[key];
} else {
  const read = await best(() => pl.readParquet(file, { columns }).height);
  result.polars_read_ms = read.ms;
  result.polars_rows = read.value;
}

if (from !== null && to !== null) {
  const lo = new Date(Number(BigInt(from) / 1000n));
  const hi = new Date(Number(BigInt(to) / 1000n));
  const window = await best(() =>
    pl.scanParquet(file).select(columns)
      .filter(pl.col('datetime').gtEq(pl.lit(lo)).and(pl.col('datetime').ltEq(pl.lit(hi))))
      .collectSync().height);
  result.polars_window_ms = window.ms;
  result.polars_window_rows = window.value;
}

const instance = await DuckDBInstance.create(':memory:');
const conn = await instance.connect();
const sql = `SELECT min(datetime), max(datetime), count(*) FROM read_parquet('${file.replaceAll("'", "''")}')`;
const minmax = await best(async () => (await conn.runAndReadAll(sql)).getRows()[0]);
result.duckdb_minmax_ms = minmax.ms;
result.duckdb_rows = Number(minmax.value[2]);

console.log(JSON.stringify(result));
