// Loading a day of 128 Hz data (an ISO time and three components per record) into a
// data set: from CSV against DuckDB's read_csv, pandas' read_csv and cat of the same file,
// and on every processor against one; from a flatfile and a ZTB file against the floor of
// any load (the file read into fresh memory of the values' size); and the peak memory of
// each load against the size of the values loaded.
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/flatfile/flatfile.h"
#include "core/numfmt/numfmt.h"
#include "data/parallel_rounds.h"
#include "data/readers/ztb_format.h"
#include "data/tavlin_data.h"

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
    std::snprintf(time, sizeof time, "2026-01-01T%02d:%02d:%02d.%03dZ", static_cast<int>(ms / 3600000),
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

fs::path MakeCsv() { return tavlin::bench::GeneratedFile("day_128hz_z.csv", WriteCsv); }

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

// The time column of the CSV file: ISO text with milliseconds and a trailing Z.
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

// The bytes of the values a load of the file gives, found by one load and kept.
int64_t ValuesBytesOf(const fs::path& path, bool timeFirstColumn) {
  static std::map<fs::path, int64_t> known;
  auto [at, added] = known.try_emplace(path, 0);
  if (added) at->second = tavlin::bench::ValuesBytes(*Load(path, timeFirstColumn));
  return at->second;
}

void TimePeakMemory(benchmark::State& state, const fs::path& path, bool timeFirstColumn) {
  tavlin::bench::MeasurePeakMemory(state, [&] { return Load(path, timeFirstColumn)->RecordCount == kDayRecords; });
  state.counters["target"] = 1.1;
}

// A binary load and its floor are each timed after one run of their own that is not: the
// first fresh memory of a process costs several times what memory the machine has given
// out before costs (on a virtual machine the host backs it then), and that went to
// whichever of the two ran first.
void TimeBinaryLoads(benchmark::State& state, const fs::path& path) {
  Load(path, false);
  TimeFileLoads(state, path, false);
}

void TimeFreshBufferFloor(benchmark::State& state, const fs::path& path, const fs::path& loaded) {
  const int64_t bytes = ValuesBytesOf(loaded, false);
  tavlin::bench::ReadIntoFreshBuffer(path, bytes);
  for (auto _ : state) tavlin::bench::ReadIntoFreshBuffer(path, bytes);
}

void BM_CsvOurs(benchmark::State& state) { TimeFileLoads(state, MakeCsv(), true); }
BENCHMARK(BM_CsvOurs)->Name("csv_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

// DuckDB's read_csv into a table, its column types detected (the times become timestamps),
// on as many threads as our load may use.
void BM_CsvDuckDb(benchmark::State& state) {
  const std::string node = tavlin::bench::DuckDbNode();
  if (node.empty()) {
    state.SkipWithError("DuckDB is not installed (bench/run installs it with npm)");
    return;
  }
  const fs::path script = fs::path(__FILE__).parent_path() / "duckdb_read_csv.js";
  const std::string command = node + " '" + script.string() + "' '" + MakeCsv().string() + "' " +
                              std::to_string(tavlin::UsableProcessors()) + " 2>/dev/null";
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
  state.counters["target"] = 0.35;
}
BENCHMARK(BM_CsvDuckDb)->Name("csv_load_day/ref-duckdb")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvPandas(benchmark::State& state) {
  const fs::path csv = MakeCsv();
  const std::string command = tavlin::bench::SystemPython() +
                              " -c 'import time, pandas; t = time.perf_counter(); pandas.read_csv(\"" + csv.string() +
                              "\"); print(\"seconds=%f\" % (time.perf_counter() - t))'";
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
}
// Once: it takes ten times as long as the others, and its figure has no target.
BENCHMARK(BM_CsvPandas)->Name("csv_load_day/ref-pandas")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvCat(benchmark::State& state) {
  const fs::path csv = MakeCsv();
  for (auto _ : state) tavlin::bench::ReadWholeFile(csv);
  state.counters["target"] = 12;
}
BENCHMARK(BM_CsvCat)->Name("csv_load_day/ref-cat")->Unit(benchmark::kMillisecond)->Iterations(3);

// The CSV load in a fresh process, as when the program starts on the file: the threads,
// the allocator's arenas and every page of the process are new. The child is this program
// run again for the one benchmark below, timed from its start to its end; `cat` of the
// file in a process of its own is the reference.
constexpr const char* kFreshChild = "TAVLIN_BENCH_FRESH_CSV_CHILD";

void BM_CsvFreshChild(benchmark::State& state) {
  if (std::getenv(kFreshChild) == nullptr) {
    state.SkipWithError("run by csv_load_fresh only");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Load(MakeCsv(), true));
}
BENCHMARK(BM_CsvFreshChild)->Name("csv_load_fresh_child")->Iterations(1);

void BM_CsvFresh(benchmark::State& state) {
  MakeCsv();
  const std::string command = std::string(kFreshChild) + "=1 /proc/" + std::to_string(getpid()) +
                              "/exe --benchmark_filter=^csv_load_fresh_child/ >/dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
  state.counters["target"] = 2.5;
}
BENCHMARK(BM_CsvFresh)->Name("csv_load_fresh/ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvFreshCat(benchmark::State& state) {
  const std::string command = "cat '" + MakeCsv().string() + "' >/dev/null";
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
}
BENCHMARK(BM_CsvFreshCat)
    ->Name("csv_load_fresh/ref-cat")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Seconds of processor time the process has used.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times the CSV loads with, as counter "cores", the processor time they took per second of
// the clock: on a machine busy with other work, how much of it the workers actually got.
void TimeCsvLoadsWithCores(benchmark::State& state) {
  const fs::path csv = MakeCsv();
  const double processor = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  TimeFileLoads(state, csv, true);
  const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["cores"] = (ProcessorSeconds() - processor) / clock;
  state.counters["workers"] = static_cast<double>(tavlin::ParallelRounds::WorkersFor(kDayRecords));
}

// The same load on every processor the process may use (up to 8 workers) against one.
void BM_CsvAllWorkers(benchmark::State& state) {
  TimeCsvLoadsWithCores(state);
  state.counters["target"] = 0.2;
}
BENCHMARK(BM_CsvAllWorkers)->Name("csv_load_workers/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CsvOneWorker(benchmark::State& state) {
  const tavlin::OnOneProcessor one;
  TimeCsvLoadsWithCores(state);
}
BENCHMARK(BM_CsvOneWorker)->Name("csv_load_workers/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory: the largest resident size of a child process that only loads the file,
// against the bytes of the values loaded.
void BM_CsvPeakMemory(benchmark::State& state) { TimePeakMemory(state, MakeCsv(), true); }
BENCHMARK(BM_CsvPeakMemory)
    ->Name("csv_load_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_CsvValuesSize(benchmark::State& state) {
  tavlin::bench::ValuesSizeAsTime(state, kDayRecords * 4 * static_cast<int64_t>(sizeof(double)));
}
BENCHMARK(BM_CsvValuesSize)->Name("csv_load_peak_memory/ref")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

fs::path FlatfileHeader() { return MakeFlatfile().string() + ".ffh"; }

void BM_FlatfileOurs(benchmark::State& state) {
  TimeBinaryLoads(state, FlatfileHeader());
  state.counters["target"] = 1.5;
}
BENCHMARK(BM_FlatfileOurs)->Name("flatfile_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatfileFloor(benchmark::State& state) {
  TimeFreshBufferFloor(state, MakeFlatfile().string() + ".ffd", FlatfileHeader());
}
BENCHMARK(BM_FlatfileFloor)->Name("flatfile_load_day/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatfilePeakMemory(benchmark::State& state) { TimePeakMemory(state, FlatfileHeader(), false); }
BENCHMARK(BM_FlatfilePeakMemory)
    ->Name("flatfile_load_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_FlatfileValuesSize(benchmark::State& state) {
  tavlin::bench::ValuesSizeAsTime(state, ValuesBytesOf(FlatfileHeader(), false));
}
BENCHMARK(BM_FlatfileValuesSize)
    ->Name("flatfile_load_peak_memory/ref")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ZtbOurs(benchmark::State& state) {
  TimeBinaryLoads(state, MakeZtb());
  state.counters["target"] = 1.5;
}
BENCHMARK(BM_ZtbOurs)->Name("ztb_load_day/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZtbFloor(benchmark::State& state) { TimeFreshBufferFloor(state, MakeZtb(), MakeZtb()); }
BENCHMARK(BM_ZtbFloor)->Name("ztb_load_day/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZtbPeakMemory(benchmark::State& state) { TimePeakMemory(state, MakeZtb(), false); }
BENCHMARK(BM_ZtbPeakMemory)
    ->Name("ztb_load_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ZtbValuesSize(benchmark::State& state) {
  tavlin::bench::ValuesSizeAsTime(state, ValuesBytesOf(MakeZtb(), false));
}
BENCHMARK(BM_ZtbValuesSize)->Name("ztb_load_peak_memory/ref")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
