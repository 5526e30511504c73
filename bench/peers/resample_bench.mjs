// Ticks to M1 bars in the peer engines, on a tick file read into memory first: Polars
// group_by_dynamic and DuckDB time_bucket, each over the ticks with a bid and an ask above 0,
// with first/max/min/last of bid and ask and the summed volume. Prints one JSON object with the
// best wall time of each aggregation (milliseconds), its bar count and column sums.
//
//   node resample_bench.mjs FILE [--runs N]
import pl from 'nodejs-polars';
import { DuckDBInstance } from '@duckdb/node-api';

const args = process.argv.slice(2);
if (args.length < 1) {
  console.error('usage: node resample_bench.mjs FILE [--runs N]');
  process.exit(2);
}
const file = args[0];
const i = args.indexOf('--runs');
const runs = Number(i >= 0 ? args[i + 1] : '5');

async function best(fn) {
  let bestMs = Infinity;
  let value;
  for (let k = 0; k < runs; k++) {
    const start = process.hrtime.bigint();
    value = await fn();
    bestMs = Math.min(bestMs, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return { ms: bestMs, value };
}

const prices = ['open', 'high', 'low', 'close', 'ask_open', 'ask_high', 'ask_low', 'ask_close', 'volume'];
const result = { file };

const ticks = pl.readParquet(file, { columns: ['datetime', 'bid', 'ask', 'volume'] });
const polars = await best(() =>
  ticks
    .filter(pl.col('bid').gt(0).and(pl.col('ask').gt(0)))
    .groupByDynamic({ indexColumn: 'datetime', every: '1m', closed: 'left', label: 'left' })
    .agg(
      pl.col('bid').first().alias('open'), pl.col('bid').max().alias('high'),
      pl.col('bid').min().alias('low'), pl.col('bid').last().alias('close'),
      pl.col('ask').first().alias('ask_open'), pl.col('ask').max().alias('ask_high'),
      pl.col('ask').min().alias('ask_low'), pl.col('ask').last().alias('ask_close'),
      pl.col('volume').sum().alias('volume')));
result.polars_ms = polars.ms;
result.polars_bars = polars.value.height;
result.polars_sums = Object.fromEntries(prices.map((c) => [c, polars.value.getColumn(c).sum()]));

const instance = await DuckDBInstance.create(':memory:');
const conn = await instance.connect();
await conn.run(`CREATE TABLE ticks AS SELECT datetime, bid, ask, volume FROM read_parquet('${file.replaceAll("'", "''")}')`);
const sql = `CREATE OR REPLACE TEMP TABLE bars AS
  SELECT time_bucket(INTERVAL '1 minute', datetime) AS datetime,
         arg_min(bid, datetime) AS open, max(bid) AS high, min(bid) AS low, arg_max(bid, datetime) AS close,
         arg_min(ask, datetime) AS ask_open, max(ask) AS ask_high, min(ask) AS ask_low, arg_max(ask, datetime) AS ask_close,
         sum(volume) AS volume
  FROM ticks WHERE bid > 0 AND ask > 0 GROUP BY 1 ORDER BY 1`;
const duck = await best(() => conn.run(sql));
result.duckdb_ms = duck.ms;
const sums = (await conn.runAndReadAll(`SELECT count(*), ${prices.map((c) => `sum(${c})`).join(', ')} FROM bars`)).getRows()[0];
result.duckdb_bars = Number(sums[0]);
result.duckdb_sums = Object.fromEntries(prices.map((c, k) => [c, Number(sums[k + 1])]));

console.log(JSON.stringify(result));
