// Reads every <name>.parquet of a folder (written by `tessaro_bench parquet-write-sample`) in
// real Polars and real DuckDB and compares each value and column type with <name>.expected.json.
//   node readback_check.mjs DIR
// Exits 1 on the first file with a difference (after listing up to a few differences per file).
import fs from 'node:fs';
import path from 'node:path';
import pl from 'nodejs-polars';
import { DuckDBInstance } from '@duckdb/node-api';

const MAX_REPORTED = 5;

// The frame type of our writer, as each engine names what it reads back.
const POLARS_TYPES = {
  'Float64': 'Float64', 'Float32': 'Float32', 'Int64': 'Int64', 'Int32': 'Int32', 'Boolean': 'Bool',
  'String': 'String', 'Date': 'Date', 'Datetime(us)': 'Datetime(us,)', 'Datetime(ms)': 'Datetime(ms,)',
  'Datetime(ns)': 'Datetime(ns,)', 'Datetime(us, UTC)': 'Datetime(us,UTC)',
};
// DuckDB keeps millisecond times as TIMESTAMP (microseconds), as it does for other writers' files.
const DUCKDB_TYPES = {
  'Float64': 'DOUBLE', 'Float32': 'FLOAT', 'Int64': 'BIGINT', 'Int32': 'INTEGER', 'Boolean': 'BOOLEAN',
  'String': 'VARCHAR', 'Date': 'DATE', 'Datetime(us)': 'TIMESTAMP', 'Datetime(ms)': 'TIMESTAMP',
  'Datetime(ns)': 'TIMESTAMP_NS', 'Datetime(us, UTC)': 'TIMESTAMP WITH TIME ZONE',
};

// One value as the expected file writes it: integers as decimal text, floats compared as numbers.
function same(type, expected, got) {
  if (expected === null) return got === null || got === undefined;
  if (got === null || got === undefined) return false;
  if (type === 'Float64' || type === 'Float32') {
    const want = expected === 'NaN' ? NaN : Number(expected);
    const have = typeof got === 'string' ? Number(got) : got;
    return Number.isNaN(want) ? Number.isNaN(have) : Object.is(want, have) || want === have;
  }
  if (type === 'Boolean') return expected === got;
  if (type === 'String') return expected === got;
  return expected === String(got);  // integers, dates as days, times in their unit
}

// "DataType(Datetime(us,))" -> "Datetime(us,)".
function polarsType(dtype) {
  return String(dtype).replace(/^DataType\((.*)\)$/, '$1');
}

// 64-bit integers and times go through text: JavaScript numbers would round them.
function polarsValues(df, column, type) {
  let series = df.getColumn(column);
  if (type.startsWith('Datetime')) series = series.cast(pl.Int64).cast(pl.Utf8);
  else if (type === 'Int64' || type === 'Int32') series = series.cast(pl.Utf8);
  else if (type === 'Date') series = series.cast(pl.Int32);
  return Array.from(series.toArray(), (v) => (typeof v === 'bigint' ? v.toString() : v));
}

function duckdbExpression(column, type) {
  const q = `"${column.replaceAll('"', '""')}"`;
  switch (type) {
    case 'Datetime(us)': case 'Datetime(us, UTC)': return `epoch_us(${q})::VARCHAR`;
    case 'Datetime(ms)': return `epoch_ms(${q})::VARCHAR`;
    case 'Datetime(ns)': return `epoch_ns(${q})::VARCHAR`;
    case 'Date': return `(${q} - DATE '1970-01-01')::VARCHAR`;
    case 'Int64': case 'Int32': return `${q}::VARCHAR`;
    case 'Float64': case 'Float32': return `${q}::DOUBLE`;
    default: return q;
  }
}

function compare(engine, file, expected, readType, readValues, problems) {
  const before = problems.length;
  for (const col of expected.columns) {
    const type = readType(col.name);
    const wantType = engine === 'polars' ? POLARS_TYPES[col.type] : DUCKDB_TYPES[col.type];
    if (type !== wantType) problems.push(`${engine} ${file} ${col.name}: type ${type}, expected ${wantType}`);
    const values = readValues(col.name, col.type);
    if (values.length !== expected.rows) {
      problems.push(`${engine} ${file} ${col.name}: ${values.length} rows, expected ${expected.rows}`);
      continue;
    }
    let reported = 0;
    for (let i = 0; i < expected.rows && reported < MAX_REPORTED; ++i) {
      if (!same(col.type, col.values[i], values[i])) {
        problems.push(`${engine} ${file} ${col.name} row ${i}: ${values[i]}, expected ${col.values[i]}`);
        ++reported;
      }
    }
  }
  return problems.length === before;
}

async function main() {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node readback_check.mjs DIR');
    process.exit(2);
  }
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.expected.json')).sort();
  if (files.length === 0) {
    console.error(`readback_check: no sample files in ${dir}`);
    process.exit(1);
  }
  const duck = await (await DuckDBInstance.create(':memory:')).connect();
  const problems = [];
  for (const name of files) {
    const base = name.slice(0, -'.expected.json'.length);
    const parquet = path.join(dir, `${base}.parquet`);
    const expected = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));

    const df = pl.readParquet(parquet);
    const okPolars = compare('polars', base, expected, (c) => polarsType(df.getColumn(c).dtype),
      (c, t) => polarsValues(df, c, t), problems);

    const source = `read_parquet('${parquet.replaceAll("'", "''")}')`;
    const described = (await duck.runAndReadAll(`DESCRIBE SELECT * FROM ${source}`)).getRowObjectsJson();
    const duckTypes = Object.fromEntries(described.map((r) => [r.column_name, r.column_type]));
    const select = expected.columns.map((c, i) => `${duckdbExpression(c.name, c.type)} AS c${i}`).join(', ');
    const rows = (await duck.runAndReadAll(`SELECT ${select} FROM ${source}`)).getRowObjectsJson();
    const okDuck = compare('duckdb', base, expected, (c) => duckTypes[c], (c) => {
      const i = expected.columns.findIndex((x) => x.name === c);
      return rows.map((r) => r[`c${i}`]);
    }, problems);
    console.log(`${base}: polars ${okPolars ? 'ok' : 'DIFFERENT'}, duckdb ${okDuck ? 'ok' : 'DIFFERENT'}`);
  }
  if (problems.length > 0) {
    for (const p of problems) console.error(p);
    process.exit(1);
  }
  console.log(`readback_check: ${files.length} files read back exactly in Polars and DuckDB`);
}

await main();
