#pragma once
// Helpers shared by the benchmark programs.
//
// A figure is a benchmark "<figure>/ours" and one reference or more, "<figure>/ref" or
// "<figure>/ref-<name>", measured in the same run; bench/run prints ours/ref as the figure's
// ratio against each. A benchmark may set a counter "target" with the ratio it must stay
// under: on a reference for that reference alone, on "ours" for every reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/load_follower.h"
#include "data/tavlin_data.h"

namespace tavlin::bench {

// A day of 128 Hz data: the size of record for every hot path.
constexpr int64_t kDayRecords = 11'059'200;

// Folder for generated benchmark data (TAVLIN_BENCH_DATA, else ./bench-data), created.
std::filesystem::path DataDir();

// The file `name` of the data folder, written by write(partial) first when it is not there
// yet: written to `partial` and renamed into place only when complete, so that a run cut
// short leaves no truncated file for the next run to take.
std::filesystem::path GeneratedFile(const std::string& name,
                                    const std::function<void(const std::filesystem::path& partial)>& write);

// A day of 128 Hz magnetometer data (TIME, BX, BY, BZ; a few BZ values missing) as a
// card-header flatfile in the data folder, written on first use: the base name, without
// extension.
std::string DayFlatfile();

// Runs a shell command and returns the seconds it took. When the command prints a line
// "seconds=<x>" (a reference timing itself, e.g. a Python script), that figure is used.
double TimedCommand(const std::string& command);

// Reads a whole file into memory in 1 MiB blocks and discards it (the "cat" reference,
// in process so that the pipe to a terminal does not count).
void ReadWholeFile(const std::filesystem::path& path);

// The Python interpreter with Debian's numpy and pandas.
std::string SystemPython();

// The command that runs a Node.js script with the DuckDB package that bench/run installs
// (TAVLIN_DUCKDB_NODE_PATH), or empty when it is not installed.
std::string DuckDbNode();

// Bytes of the values a load gave: every field's value buffer.
int64_t ValuesBytes(const CTavlinData& data);

// The floor of a binary load: `path` read into a freshly allocated buffer of `bytes` bytes
// (made as the loaders make their value buffers), every byte of it written once, on as
// many threads as a load of kDayRecords records uses. The file is read from its start
// again when the buffer is larger than it.
void ReadIntoFreshBuffer(const std::filesystem::path& path, int64_t bytes);

// The peak resident size of a child process that does nothing but load() (which returns
// false when the load fails), reported as the iteration's "time" in seconds per gigabyte,
// so that against ValuesSizeAsTime the figure's ratio is the ratio of the two sizes.
void MeasurePeakMemory(benchmark::State& state, const std::function<bool()>& load);
void ValuesSizeAsTime(benchmark::State& state, int64_t bytes);

// Loads a data file into a data set as the document does: column discovery (followed by
// the data-type step when promptTypes), adjust (when given) on the discovered fields, then
// every record, with `followers` following the load as the program's do (none when not
// given). Throws when a step fails.
std::unique_ptr<CTavlinData> LoadDataFile(const std::filesystem::path& path, bool promptTypes,
                                          const std::function<void(CTavlinData&)>& adjust = {},
                                          const LoadFollowerFactory& followers = {});

// Times load() once per iteration. Freeing what it loaded is not part of a load (nor is it
// in the references: pandas' timing ends when the frame is read).
template <typename Load>
void TimeLoads(benchmark::State& state, Load load) {
  for (auto _ : state) {
    auto loaded = load();
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
}

}  // namespace tavlin::bench
