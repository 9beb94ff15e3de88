// A day of 128 Hz magnetometer data (time + 3 components, 11,059,200 records) sent
// through the blue print passthrough -> write_flatfile: the host writes the stream into a
// pipe, one fitting passes it on, the capture fitting writes the flatfile. The reference
// writes the same flatfile directly from the same arrays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/flatfile/flatfile.h"
#include "dataflow/rvn_dataflow.h"
#include "dataflow/stream_feeder.h"
#include "platform/prompts.h"

namespace {

// Measures how long a day of records takes to pass from memory through a chain of two fittings
// into a flatfile, against writing that flatfile with direct calls. Both benchmarks take their
// values from one static Day, read from the generated flatfile before timing starts. The chain's
// output is read back after the loop and compared with those arrays, so a fast but lossy run is
// reported as an error. Both output files are deleted at the end.
constexpr size_t kColumns = 4;
const char* const kNames[kColumns] = {"TIME", "BX", "BY", "BZ"};

struct Day {
  Day() {
    tavlin::FlatFilePtr file = tavlin::flatfile_open_any(tavlin::bench::DayFlatfile(), "r");
    std::vector<double*> columns;
    // Members are initialized before the constructor body runs, so the arrays already have their
    // full size here. They must not be resized while these pointers are in use.
    for (auto& column : values) columns.push_back(column.data());
    tavlin::flatfile_read_values(file.get(), tavlin::bench::kDayRecords, columns, tavlin::kFlatFileFill);
    tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  }
  // This picks the count-and-value constructor: four columns of 11,059,200 zeros, 353,894,400
  // bytes in all.
  std::vector<std::vector<double>> values{kColumns, std::vector<double>(tavlin::bench::kDayRecords)};
  std::filesystem::path folder = tavlin::bench::DataDir();
};

Day& TheDay() {
  static Day day;
  return day;
}

// The order matters: the columns are declared before the header is written, and the header goes
// out before the first record. The first failed write ends the feed with false.
bool FeedDay(tavlin::CRVNStream& stream, const Day& day) {
  stream.AddBluePrintLine("Tavlin");
  for (size_t k = 0; k < kColumns; ++k) stream.AddColumn(kNames[k], kNames[k], "", k == 0 ? "TIME" : "DOUBLE", 8, 0);
  if (!stream.WriteHeader()) return false;
  for (int64_t i = 0; i < tavlin::bench::kDayRecords; ++i) {
    // The day is held by column but sent by record, so each record gathers one value from each of
    // the four arrays.
    for (size_t k = 0; k < kColumns; ++k) stream.SetValue(k, day.values[k][static_cast<size_t>(i)]);
    if (!stream.WriteRecord()) return false;
  }
  return true;
}

// Outside the timing: every value of the day came through unchanged.
bool CapturedExactly(const std::string& outfile, const Day& day) {
  tavlin::FlatFilePtr file = tavlin::flatfile_open_any(outfile, "r");
  if (!file || file->ncols() != kColumns) return false;
  std::vector<std::vector<double>> read{kColumns, std::vector<double>(tavlin::bench::kDayRecords)};
  std::vector<double*> columns;
  for (auto& column : read) columns.push_back(column.data());
  // The read below is capped at kDayRecords, so a file with extra rows would pass the comparison
  // without this check.
  if (tavlin::flatfile_row_count(file.get()) != tavlin::bench::kDayRecords) return false;
  const int64_t rows =
      tavlin::flatfile_read_values(file.get(), tavlin::bench::kDayRecords, columns, tavlin::kFlatFileFill);
  tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  // Exact equality, with no tolerance. Both reads must use the same fill, or missing values would
  // differ.
  return rows == tavlin::bench::kDayRecords && read == day.values;
}

void DayThroughBluePrint(benchmark::State& state) {
  Day& day = TheDay();
  const std::string outfile = (day.folder / "dataflow_day_chain").string();
  tavlin::SilentPrompter prompter;
  tavlin::CRVNDataFlow flow(prompter);
  flow.AddFitting("passthrough", std::string(TAVLIN_TEST_FITTINGS_DIR) + "/passthrough", "", false);
  // Each iteration writes to the same file, hence the overwrite option.
  flow.AddFitting("write_flatfile", std::string(TAVLIN_FITTINGS_DIR) + "/write_flatfile",
                  "OUTFILE=" + outfile + " OVERWRITE=YES", false);
  for (auto _ : state) {
    tavlin::StreamFeeder feeder(flow.RunBluePrintWithHostInput(),
                                [&day](tavlin::CRVNStream& stream) { return FeedDay(stream, day); });
    // The iteration is not over when the host has finished writing: polling goes on until the flow
    // reports its end, so the capture's remaining work is timed too. The sleep adds about a
    // millisecond at most to a normal wait.
    if (!feeder.Finish()) state.SkipWithError("the host could not write the stream");
    while (flow.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Checks the file left by the last iteration, the earlier ones having been overwritten.
  if (!CapturedExactly(outfile, day)) state.SkipWithError("the captured flatfile differs from the day");
  tavlin::flatfile_delete(outfile);
  state.counters["target"] = 3.0;
}

void DayWrittenDirectly(benchmark::State& state) {
  Day& day = TheDay();
  const std::string outfile = (day.folder / "dataflow_day_direct").string();
  for (auto _ : state) {
    tavlin::FlatFilePtr file = tavlin::flatfile_open_any(outfile, "w");
    for (size_t k = 0; k < kColumns; ++k) {
      tavlin::flatfile_add_column(file.get(), kNames[k], kNames[k], "", k == 0 ? 'T' : 'D', 0, 0);
    }
    tavlin::flatfile_write_header(file.get());
    tavlin::flatfile_write_columns(file.get());
    // Walks the arrays in the same record-by-record order as FeedDay, so both sides pay the same
    // cost for reading memory.
    for (int64_t i = 0; i < tavlin::bench::kDayRecords; ++i) {
      for (size_t k = 0; k < kColumns; ++k)
        tavlin::flatfile_set_value(file.get(), k, day.values[k][static_cast<size_t>(i)]);
      tavlin::flatfile_write_record(file.get());
    }
    // Closing is part of the timed work, and its result decides whether the write counts.
    if (!tavlin::flatfile_close(file, tavlin::kFlatFileAll)) state.SkipWithError("write failed");
  }
  tavlin::flatfile_delete(outfile);
}

}  // namespace

// Wall-clock time is used because the benchmark thread's own processor time would leave out work
// done elsewhere in the flow.
BENCHMARK(DayThroughBluePrint)->Name("dataflow_day_capture/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DayWrittenDirectly)->Name("dataflow_day_capture/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
