// Side-by-side measurements of the peer engines on a tick file: Polars reading the four columns
// fully, Polars reading a time window, and DuckDB's min/max/count of the times. Prints one JSON
// object with the best wall time of each (milliseconds).
//
//   node scan_bench.mjs FILE [--runs N] [--from US --to US]
import pl from 'nodejs-polars';
import { DuckDBInstance } from '@duckdb/node-api';

const args = process.argv.slice(2);
if (args.length < 1) {
  console.error('usage: node scan_bench.mjs FILE [--runs N] [--from US --to US]');
  process.exit(2);
}
const file = args[0];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const from = option('--from', null);
const to = option('--to', null);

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

const columns = ['datetime', 'bid', 'ask', 'volume'];
const result = { file };

const read = await best(() => pl.readParquet(file, { columns }).height);
result.polars_read_ms = read.ms;
result.polars_rows = read.value;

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
