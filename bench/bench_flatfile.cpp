// Reading a day of 128 Hz magnetometer data (time + 3 components, 11,059,200 records,
// 354 MB) from a card-header flatfile into doubles, against reading the same warm file
// whole.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "core/flatfile/flatfile.h"

namespace {

constexpr size_t kColumns = 4;

// Writes the day once; later runs reuse it.
std::string DayFlatfile() {
  const std::string base = (tavlin::bench::DataDir() / "mag_day_128hz").string();
  const auto expected_size = static_cast<uintmax_t>(tavlin::bench::kDayRecords * kColumns * 8);
  std::error_code error;
  if (std::filesystem::exists(base + ".ffh") && std::filesystem::file_size(base + ".ffd", error) == expected_size) {
    return base;
  }
  tavlin::FlatFilePtr file = tavlin::flatfile_open(base, "w", 2);
  if (!file) throw std::runtime_error("cannot write " + base);
  tavlin::flatfile_add_column(file.get(), "Time", "TIME", "s", 'T', 0, 0);
  for (const char* name : {"BX", "BY", "BZ"}) tavlin::flatfile_add_column(file.get(), "Field", name, "nT", 'D', 0, 0);
  file->nrows = tavlin::bench::kDayRecords;
  tavlin::flatfile_write_header(file.get());
  tavlin::flatfile_write_columns(file.get());
  tavlin::flatfile_write_abstract(file.get(), {});
  file->nrows = 0;
  for (int64_t r = 0; r < tavlin::bench::kDayRecords; ++r) {
    const double t = r / 128.0;
    tavlin::flatfile_set_value(file.get(), 0, 1.9e9 + t);
    tavlin::flatfile_set_value(file.get(), 1, 20 * std::sin(t / 300));
    tavlin::flatfile_set_value(file.get(), 2, 20 * std::cos(t / 300));
    if (r % 10007 == 0) {
      tavlin::flatfile_set_missing(file.get(), 3);
    } else {
      tavlin::flatfile_set_value(file.get(), 3, 5 + std::sin(t));
    }
    tavlin::flatfile_write_record(file.get());
  }
  tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  return base;
}

struct Day {
  Day() { tavlin::bench::ReadWholeFile(base + ".ffd"); }  // warm
  std::string base = DayFlatfile();
  std::vector<std::vector<double>> values{kColumns, std::vector<double>(tavlin::bench::kDayRecords)};
};

Day& TheDay() {
  static Day day;
  return day;
}

void ReadDayBulk(benchmark::State& state) {
  Day& day = TheDay();
  std::vector<double*> columns;
  for (auto& column : day.values) columns.push_back(column.data());
  for (auto _ : state) {
    tavlin::FlatFilePtr file = tavlin::flatfile_open_any(day.base, "r");
    const int64_t rows = tavlin::flatfile_row_count(file.get());
    const int64_t read = tavlin::flatfile_read_values(file.get(), rows, columns, 1e99);
    if (read != tavlin::bench::kDayRecords) state.SkipWithError("short read");
    tavlin::flatfile_close(file, tavlin::kFlatFileAll);
    benchmark::DoNotOptimize(day.values[3][read - 1]);
  }
  state.counters["target"] = 2.0;
}

// The loader's way through the record getters, one record and one column at a time.
void ReadDayPerRecord(benchmark::State& state) {
  Day& day = TheDay();
  for (auto _ : state) {
    tavlin::FlatFilePtr file = tavlin::flatfile_open_any(day.base, "r");
    int64_t r = 0;
    while (tavlin::flatfile_read_record(file.get())) {
      for (size_t k = 0; k < kColumns; ++k) {
        const double value = tavlin::flatfile_get_value(file.get(), k);
        day.values[k][static_cast<size_t>(r)] = tavlin::flatfile_is_missing(file.get(), k) ? 1e99 : value;
      }
      ++r;
    }
    if (r != tavlin::bench::kDayRecords) state.SkipWithError("short read");
    tavlin::flatfile_close(file, tavlin::kFlatFileAll);
    benchmark::DoNotOptimize(day.values[3][static_cast<size_t>(r - 1)]);
  }
}

void ReadWholeFile(benchmark::State& state) {
  const std::string data = TheDay().base + ".ffd";
  for (auto _ : state) tavlin::bench::ReadWholeFile(data);
}

}  // namespace

BENCHMARK(ReadDayBulk)->Name("flatfile_read_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadWholeFile)->Name("flatfile_read_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadDayPerRecord)->Name("flatfile_read_day_per_record/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadWholeFile)->Name("flatfile_read_day_per_record/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
