// Writes a tick file again as Polars writes it (zstd, the row groups given), for the reads of
// files from another writer.
//
//   node polars_write.mjs IN.parquet OUT.parquet ROW_GROUP_ROWS
import pl from 'nodejs-polars';

const [input, output, rowGroup] = process.argv.slice(2);
if (!rowGroup) {
  console.error('usage: node polars_write.mjs IN.parquet OUT.parquet ROW_GROUP_ROWS');
  process.exit(2);
}
pl.readParquet(input).writeParquet(output, { compression: 'zstd', rowGroupSize: Number(rowGroup) });
