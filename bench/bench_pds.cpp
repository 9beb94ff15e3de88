// Reading every value of a 1,000,000-row ASCII PDS3 table of four columns (a PDS time and
// three real numbers, the layout of magnetometer tables) against reading the same warm
// file whole.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "core/pds/pds_label.h"

namespace {

// The label text below repeats this count and the row size as literals (FILE_RECORDS, ROWS,
// RECORD_BYTES, ROW_BYTES), so a change here has to be made there too.
constexpr int64_t kRows = 1'000'000;
// One blank comes before each number and none after the last: 24 + 3 x 11 + 2 = 59. The numbers
// therefore start at bytes 26, 37 and 48, as the label says.
constexpr int kRowBytes = 59;  // 24 + 1 + 3 x (10 + 1) + CR LF

const char* const kLabel =
    "PDS_VERSION_ID = PDS3\r\nRECORD_TYPE = FIXED_LENGTH\r\nRECORD_BYTES = 59\r\nFILE_RECORDS = 1000000\r\n"
    "^TABLE = \"MAG.TAB\"\r\nOBJECT = TABLE\r\n  INTERCHANGE_FORMAT = ASCII\r\n  ROWS = 1000000\r\n"
    "  COLUMNS = 4\r\n  ROW_BYTES = 59\r\n"
    "  OBJECT = COLUMN\r\n    NAME = TIME\r\n    DATA_TYPE = TIME\r\n    START_BYTE = 1\r\n    BYTES = 24\r\n"
    "  END_OBJECT = COLUMN\r\n"
    "  OBJECT = COLUMN\r\n    NAME = BR\r\n    DATA_TYPE = ASCII_REAL\r\n    START_BYTE = 26\r\n    BYTES = 10\r\n"
    "  END_OBJECT = COLUMN\r\n"
    "  OBJECT = COLUMN\r\n    NAME = BT\r\n    DATA_TYPE = ASCII_REAL\r\n    START_BYTE = 37\r\n    BYTES = 10\r\n"
    "  END_OBJECT = COLUMN\r\n"
    "  OBJECT = COLUMN\r\n    NAME = BN\r\n    DATA_TYPE = ASCII_REAL\r\n    START_BYTE = 48\r\n    BYTES = 10\r\n"
    "  END_OBJECT = COLUMN\r\nEND_OBJECT = TABLE\r\nEND\r\n";

// The product's path without extension; written once.
std::filesystem::path Product() {
  const std::filesystem::path dir = tavlin::bench::DataDir() / "pds_table";
  const std::filesystem::path table = dir / "MAG.TAB";
  // A table cut short by a stopped run has another size than 59,000,000 bytes and is written
  // again. Only the size is compared, so a change of the label or the values that keeps it takes
  // effect once the folder is deleted.
  if (std::filesystem::exists(table) && std::filesystem::file_size(table) == kRows * kRowBytes) return dir / "MAG";
  std::filesystem::create_directories(dir);
  if (std::FILE* label = std::fopen((dir / "MAG.LBL").c_str(), "wb")) {
    std::fputs(kLabel, label);
    std::fclose(label);
  }
  std::FILE* out = std::fopen(table.c_str(), "wb");
  for (int64_t r = 0; r < kRows; ++r) {
    const int64_t ms = r * 125;  // 8 Hz from 2000-02-07T00:00:00
    const auto seconds = static_cast<int>(ms / 1000 % 60);
    const auto minutes = static_cast<int>(ms / 60000 % 60);
    // Not reduced to a day, since the day of the month comes from it: the last row, r = 999,999,
    // has ms = 124,999,875 and hours = 34, which prints as 2000-02-08T10:43:19.875Z.
    const auto hours = static_cast<int>(ms / 3600000);
    // A sawtooth from -13.000 to 12.987 that repeats every 2000 rows; it and its two multiples fit
    // the ten-character fields, which keeps every row at 59 bytes.
    const double x = static_cast<double>(r % 2000) * 0.013 - 13.0;
    std::fprintf(out, "2000-02-%02dT%02d:%02d:%02d.%03dZ %10.3f %10.3f %10.3f\r\n", 7 + hours / 24, hours % 24, minutes,
                 seconds, static_cast<int>(ms % 1000), x, -x * 0.5, x * 0.25);
  }
  std::fclose(out);
  return dir / "MAG";
}

void BM_PdsAsciiTableOurs(benchmark::State& state) {
  // Made before the loop, so that writing the table is not timed.
  const std::filesystem::path product = Product();
  for (auto _ : state) {
    auto label = tavlin::pds_product_open(product.string(), tavlin::PDS_ACCESS_READ);
    label->echo_statements = false;
    tavlin::pds_label_read(label.get());
    const int64_t rows = tavlin::pds_row_count(label.get());
    const auto columns = static_cast<int>(tavlin::pds_column_count(label.get()));
    double sum = 0;
    for (int64_t r = 0; r < rows; ++r) {
      tavlin::pds_read_record(label.get());
      // Columns count from 1, and the time in column 1 is read and summed like the three numbers.
      for (int c = 1; c <= columns; ++c) sum += tavlin::pds_get_value(label.get(), c);
    }
    benchmark::DoNotOptimize(sum);
    tavlin::pds_product_close(std::move(label));
  }
  state.counters["target"] = 30;
}
BENCHMARK(BM_PdsAsciiTableOurs)->Name("pds_ascii_table_1M/ours")->Unit(benchmark::kMillisecond);

void BM_PdsAsciiTableRef(benchmark::State& state) {
  // Calls Product() as well, so that the reference finds its table when it is run alone.
  const std::filesystem::path table = Product().parent_path() / "MAG.TAB";
  for (auto _ : state) tavlin::bench::ReadWholeFile(table);
}
BENCHMARK(BM_PdsAsciiTableRef)->Name("pds_ascii_table_1M/ref")->Unit(benchmark::kMillisecond);

}  // namespace
