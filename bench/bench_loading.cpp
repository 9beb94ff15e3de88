// Loading a day of 128 Hz data (an ISO time and three components per record) into a
// data set: from CSV against pandas' read_csv of the same file, with the peak memory of
// the load against the size of the values loaded, and from a flatfile and a ZTB file
// against reading each file whole.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/flatfile/flatfile.h"
#include "core/numfmt/numfmt.h"
#include "data/tavlin_data.h"
#include "data/ztb_format.h"

namespace {

namespace fs = std::filesystem;
using tavlin::bench::kDayRecords;

constexpr double kDayStart = 1893456000.0;  // 2026-01-01 in seconds since 1966
constexpr int kIsoMillisecondsFormat = 28;

// A smooth signal with some noise in its last digits.
double Component(int64_t record, int axis) {
  return static_cast<double>((record * (7 + axis * 3)) % 2000) * 0.01 - 10.0 + axis;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void WriteCsv(const fs::path& path) {
  File out(std::fopen(path.c_str(), "wb"));
  std::fputs("Time,Bx,By,Bz\n", out.get());
  std::string line;
  for (int64_t r = 0; r < kDayRecords; ++r) {
    const int64_t ms = r * 1000 / 128;
    char time[32];
    std::snprintf(time, sizeof time, "2026-01-01T%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    line = time;
    for (int axis = 0; axis < 3; ++axis) {
      char number[32];
      const auto end = std::to_chars(number, number + sizeof number, Component(r, axis), std::chars_format::fixed, 2);
      line.append(1, ',').append(number, end.ptr);
    }
    line.append(1, '\n');
    std::fwrite(line.data(), 1, line.size(), out.get());
  }
}

fs::path MakeCsv() { return tavlin::bench::GeneratedFile("day_128hz.csv", WriteCsv); }

fs::path MakeFlatfile() {
  const fs::path base = tavlin::bench::DataDir() / "day128ff";
  std::error_code error;
  if (fs::file_size(base.string() + ".ffd", error) == static_cast<uintmax_t>(kDayRecords) * 32) return base;
  tavlin::FlatFilePtr file = tavlin::flatfile_open(base.string(), "w", 2);
  tavlin::flatfile_add_column(file.get(), "Time", "TIME", "UTC", 'T', 0, 0);
  for (const char* name : {"BX", "BY", "BZ"}) tavlin::flatfile_add_column(file.get(), "Field", name, "nT", 'D', 0, 0);
  file->nrows = kDayRecords;
  tavlin::flatfile_write_header(file.get());
  tavlin::flatfile_write_columns(file.get());
  tavlin::flatfile_write_abstract(file.get(), {});
  file->nrows = 0;
  for (int64_t r = 0; r < kDayRecords; ++r) {
    tavlin::flatfile_set_value(file.get(), 0, kDayStart + static_cast<double>(r) / 128.0);
    for (size_t axis = 0; axis < 3; ++axis) {
      tavlin::flatfile_set_value(file.get(), axis + 1, Component(r, static_cast<int>(axis)));
    }
    tavlin::flatfile_write_record(file.get());
  }
  tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  return base;
}

void WriteZtb(const fs::path& path) {
  File out(std::fopen(path.c_str(), "wb"));
  unsigned char record[tavlin::kZtbRecordBytes] = {};
  for (int64_t r = 0; r < kDayRecords; ++r) {
    StoreBigEndian<int32_t>(static_cast<int32_t>(r), record);
    StoreBigEndian<int32_t>(1767225600 + static_cast<int32_t>(r / 128), record + 8);
    StoreBigEndian<int32_t>(static_cast<int32_t>(r % 128 * 7812500), record + 12);
    for (int k = 0; k < 8; ++k) StoreBigEndian<float>(static_cast<float>(Component(r, k % 3)), record + 16 + 4 * k);
    std::fwrite(record, 1, sizeof record, out.get());
  }
}

fs::path MakeZtb() { return tavlin::bench::GeneratedFile("day_128hz.ztb", WriteZtb); }

// The time column of the CSV file: ISO text with milliseconds.
void ReadIsoTime(tavlin::CTavlinData& data) {
  data.Fields[0]->Type = 0;
  data.Fields[0]->TimeFormat = kIsoMillisecondsFormat;
}

std::unique_ptr<tavlin::CTavlinData> Load(const fs::path& path, bool timeFirstColumn) {
  return tavlin::bench::LoadDataFile(path, false, timeFirstColumn ? ReadIsoTime : nullptr);
}

void TimeFileLoads(benchmark::State& state, const fs::path& path, bool timeFirstColumn) {
  tavlin::bench::TimeLoads(state, [&] { return Load(path, timeFirstColumn); });
}

void BM_CsvOurs(benchmark::State& state) {
  TimeFileLoads(state, MakeCsv(), true);
  state.counters["target"] = 0.33;
}
BENCHMARK(BM_CsvOurs)->Name("csv_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvPandas(benchmark::State& state) {
  const fs::path csv = MakeCsv();
  const std::string command = tavlin::bench::SystemPython() +
                              " -c 'import time, pandas; t = time.perf_counter(); pandas.read_csv(\"" + csv.string() +
                              "\"); print(\"seconds=%f\" % (time.perf_counter() - t))'";
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
}
BENCHMARK(BM_CsvPandas)->Name("csv_load_day/ref")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory of a CSV load, measured as the largest resident size of a child process
// that does nothing else, against the bytes of the values loaded (records x 4 doubles).
// Both are reported as "times" in seconds per gigabyte so that the figure's ratio is the
// ratio of the two sizes.
void BM_CsvPeakMemory(benchmark::State& state) {
  const fs::path csv = MakeCsv();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) _exit(Load(csv, true)->RecordCount == kDayRecords ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("load failed");
    state.SetIterationTime(static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e9);
  }
  state.counters["target"] = 1.2;
}
BENCHMARK(BM_CsvPeakMemory)
    ->Name("csv_load_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ValuesSize(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(static_cast<double>(kDayRecords) * 4 * sizeof(double) / 1e9);
}
BENCHMARK(BM_ValuesSize)->Name("csv_load_peak_memory/ref")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_FlatfileOurs(benchmark::State& state) {
  const fs::path base = MakeFlatfile();
  TimeFileLoads(state, base.string() + ".ffh", false);
  state.counters["target"] = 2;
}
BENCHMARK(BM_FlatfileOurs)->Name("flatfile_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatfileRef(benchmark::State& state) {
  const fs::path data = MakeFlatfile().string() + ".ffd";
  for (auto _ : state) tavlin::bench::ReadWholeFile(data);
}
BENCHMARK(BM_FlatfileRef)->Name("flatfile_load_day/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZtbOurs(benchmark::State& state) {
  TimeFileLoads(state, MakeZtb(), false);
  state.counters["target"] = 2;
}
BENCHMARK(BM_ZtbOurs)->Name("ztb_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZtbRef(benchmark::State& state) {
  const fs::path ztb = MakeZtb();
  for (auto _ : state) tavlin::bench::ReadWholeFile(ztb);
}
BENCHMARK(BM_ZtbRef)->Name("ztb_load_day/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
