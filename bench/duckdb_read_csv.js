// Reads a CSV file into a DuckDB table with read_csv (column types detected, so ISO
// times become timestamps) on the given number of threads, and prints the seconds it took.
//   NODE_PATH=<node_modules> node duckdb_read_csv.js <file.csv> <threads>
const { DuckDBInstance } = require('@duckdb/node-api');

async function main() {
  const [path, threads] = process.argv.slice(2);
  const instance = await DuckDBInstance.create(':memory:', { threads: String(threads) });
  const connection = await instance.connect();
  const quoted = path.replace(/'/g, "''");
  const start = performance.now();
  await connection.run(`CREATE TABLE day AS SELECT * FROM read_csv('${quoted}')`);
  const seconds = (performance.now() - start) / 1000;
  const reader = await connection.runAndReadAll('SELECT count(*), typeof(any_value(COLUMNS(*))) FROM day');
  console.error(JSON.stringify(reader.getRows(), (key, value) => (typeof value === 'bigint' ? Number(value) : value)));
  console.log(`seconds=${seconds}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
