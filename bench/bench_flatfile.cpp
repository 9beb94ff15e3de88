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

// Compares two ways of getting a day's flatfile into column arrays, one bulk call and a loop over
// records, with simply reading the data file's bytes. A shared static Day owns the arrays, which
// are allocated once and overwritten by each iteration, so no allocation of them is timed. Opening
// and closing the flatfile are timed in both ways.
constexpr size_t kColumns = 4;

struct Day {
  Day() { tavlin::bench::ReadWholeFile(base + ".ffd"); }  // warm
  // Set before the constructor body runs, which needs it to find the data file.
  std::string base = tavlin::bench::DayFlatfile();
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
    // A count other than the full day marks the run as failed, so a partial read cannot pass as a
    // fast one.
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
        // Missing values become 1e99, the fill given to the bulk read, so both ways leave the same
        // contents in the arrays.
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
  // The qualified name is needed: unqualified, it would find this benchmark function instead of
  // the helper.
  for (auto _ : state) tavlin::bench::ReadWholeFile(data);
}

}  // namespace

BENCHMARK(ReadDayBulk)->Name("flatfile_read_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadWholeFile)->Name("flatfile_read_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadDayPerRecord)->Name("flatfile_read_day_per_record/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
// The same reference is registered twice so that each way of reading has a partner under its own
// name.
BENCHMARK(ReadWholeFile)->Name("flatfile_read_day_per_record/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
