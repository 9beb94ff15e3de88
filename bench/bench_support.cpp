/*
 * Supplies the benchmarks with input files, loads and reference measurements. Generated files stay
 * in one data folder and are reused by later runs once they pass a check. References are a timed
 * shell command, a plain file read or a parallel read into a fresh buffer, while memory sizes are
 * reported as times so that they can be divided like any other figure. Failed commands and loads
 * throw, except in the peak memory measurement, where the load runs in a child process and its
 * failure is marked on the benchmark state.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/flatfile/flatfile.h"
#include "data/parallel_rounds.h"
#include "data/services.h"
#include "data/value_buffer.h"

namespace tavlin::bench {

std::filesystem::path DataDir() {
  const char* configured = std::getenv("TAVLIN_BENCH_DATA");
  // A variable that is set but empty counts as unset; the default is relative to the working
  // directory.
  std::filesystem::path dir = configured && *configured ? configured : "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path GeneratedFile(const std::string& name,
                                    const std::function<void(const std::filesystem::path& partial)>& write) {
  const std::filesystem::path path = DataDir() / name;
  // Existence is the only check, so a changed generator needs a new name or the old file deleted.
  if (std::filesystem::exists(path)) return path;
  // In the same folder as the final file, because a rename cannot cross file systems.
  const std::filesystem::path partial = path.string() + ".part";
  write(partial);
  std::filesystem::rename(partial, path);
  return path;
}

namespace {

// The figure of the last line "seconds=<x>" of a command's output, if any.
std::optional<double> ReportedSeconds(std::string_view output) {
  std::optional<double> reported;
  constexpr std::string_view kKey = "seconds=";
  for (size_t at = output.find(kKey); at != std::string_view::npos; at = output.find(kKey, at + 1)) {
    // The key counts only at the start of a line: "total_seconds=3" is passed over.
    if (at > 0 && output[at - 1] != '\n') continue;
    double value = 0;
    const char* first = output.data() + at + kKey.size();
    // Parsing stops at the first character that is no part of the number; a figure that does not
    // parse leaves the earlier one in place.
    if (std::from_chars(first, output.data() + output.size(), value).ec == std::errc()) reported = value;
  }
  return reported;
}

}  // namespace

double TimedCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  // The output is read to its end before pclose, as a command with more output than the pipe holds
  // would otherwise never finish.
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) output += static_cast<char>(c);
  const int status = pclose(pipe);
  // Includes starting the shell and the command, which a figure reported by the command itself can
  // leave out.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) throw std::runtime_error("failed: " + command);
  return ReportedSeconds(output).value_or(elapsed);
}

void ReadWholeFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::vector<char> block(1 << 20);
  size_t total = 0;
  while (size_t got = std::fread(block.data(), 1, block.size(), file)) total += got;
  std::fclose(file);
  benchmark::DoNotOptimize(total);
}

std::string SystemPython() { return "/usr/bin/python3"; }

std::string DuckDbNode() {
  const char* modules = std::getenv("TAVLIN_DUCKDB_NODE_PATH");
  if (!modules || !*modules || !std::filesystem::exists(std::filesystem::path(modules) / "@duckdb" / "node-api")) {
    return {};
  }
  // Meant as the start of a shell command line. The quotes let the path hold blanks, but it must
  // not contain a single quote.
  return std::string("NODE_PATH='") + modules + "' node";
}

int64_t ValuesBytes(const CTavlinData& data) {
  int64_t bytes = 0;
  for (const auto& field : data.Fields) bytes += field->ValueCount() * static_cast<int64_t>(sizeof(double));
  return bytes;
}

void ReadIntoFreshBuffer(const std::filesystem::path& path, int64_t bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(path));
  if (fd < 0 || fileBytes == 0) throw std::runtime_error("cannot read " + path.string());
  // `bytes` must be a multiple of 8: the division rounds down, while the rounds below fill the
  // full number of bytes.
  std::unique_ptr<double[]> values = NewValueBuffer(bytes / static_cast<int64_t>(sizeof(double)));
  auto* buffer = reinterpret_cast<char*>(values.get());
  constexpr int64_t kReadBytes = int64_t{1} << 20;
  // Each worker fills its own byte range of the buffer. They can share one descriptor because
  // pread takes its offset as an argument and leaves the file position alone.
  ParallelRounds rounds(ParallelRounds::WorkersFor(kDayRecords), [&](int64_t begin, int64_t end, size_t) {
    for (int64_t at = begin; at < end;) {
      const int64_t offset = at % fileBytes;
      // Ends a read at the end of the file so that the next one starts again at offset 0: with a 3
      // MiB file and `at` at 5.5 MiB, offset is 2.5 MiB and at most 0.5 MiB is read.
      const int64_t want = std::min({end - at, kReadBytes, fileBytes - offset});
      const ssize_t got = ::pread(fd, buffer + at, static_cast<size_t>(want), offset);
      if (got <= 0) break;
      // pread may return less than asked for; the loop goes on from where it stopped.
      at += got;
    }
  });
  rounds.Run(0, bytes);
  ::close(fd);
  benchmark::DoNotOptimize(buffer);
}

void MeasurePeakMemory(benchmark::State& state, const std::function<bool()>& load) {
  for (auto _ : state) {
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of output buffers copied from the parent.
    // Only the forking thread exists in the child, so load() must not count on threads started
    // earlier.
    if (child == 0) _exit(load() ? 0 : 1);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest of all
    // children so far.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("load failed");
    // Linux reports ru_maxrss in KiB: 1,000,000 becomes 1.024 s. The time set here counts only for
    // a benchmark registered with UseManualTime.
    state.SetIterationTime(static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e9);
  }
}

void ValuesSizeAsTime(benchmark::State& state, int64_t bytes) {
  for (auto _ : state) state.SetIterationTime(static_cast<double>(bytes) / 1e9);
}

std::unique_ptr<CTavlinData> LoadDataFile(const std::filesystem::path& path, bool promptTypes,
                                          const std::function<void(CTavlinData&)>& adjust,
                                          const LoadFollowerFactory& followers) {
  DataServices services;
  services.SetLoadFollowerFactory(followers);
  auto data = std::make_unique<CTavlinData>(services.Options());
  data->DataNumber = 1;
  data->SetDataPath(path.string());
  data->PromptTypes = promptTypes;
  if (data->ReadColumnNames(services, false) != 1) throw std::runtime_error("no columns in " + path.string());
  // Runs between the two steps because the fields exist only after column discovery, and changes
  // to them must be in place before the records are read.
  if (adjust) adjust(*data);
  if (data->LoadData(services, "", -1, -1) != 1) throw std::runtime_error("no records in " + path.string());
  return data;
}

std::string DayFlatfile() {
  constexpr int64_t kColumns = 4;
  const std::string base = (DataDir() / "mag_day_128hz").string();
  const auto expected_size = static_cast<uintmax_t>(kDayRecords * kColumns * 8);
  std::error_code error;
  // The data file must have exactly 11,059,200 x 4 x 8 = 353,894,400 bytes, so one left short by a
  // stopped run is written again. With the error argument a missing file gives a size that cannot
  // match instead of an exception.
  if (std::filesystem::exists(base + ".ffh") && std::filesystem::file_size(base + ".ffd", error) == expected_size) {
    return base;
  }
  FlatFilePtr file = flatfile_open(base, "w", 2);
  if (!file) throw std::runtime_error("cannot write " + base);
  flatfile_add_column(file.get(), "Time", "TIME", "s", 'T', 0, 0);
  for (const char* name : {"BX", "BY", "BZ"}) flatfile_add_column(file.get(), "Field", name, "nT", 'D', 0, 0);
  // The header is written with the full record count in place; the count goes back to 0 before the
  // first record.
  file->nrows = kDayRecords;
  flatfile_write_header(file.get());
  flatfile_write_columns(file.get());
  flatfile_write_abstract(file.get(), {});
  file->nrows = 0;
  for (int64_t r = 0; r < kDayRecords; ++r) {
    // Steps of 1/128 s are exact in a double, also after 1.9e9 is added, so the times carry no
    // rounding.
    const double t = r / 128.0;
    flatfile_set_value(file.get(), 0, 1.9e9 + t);
    flatfile_set_value(file.get(), 1, 20 * std::sin(t / 300));
    flatfile_set_value(file.get(), 2, 20 * std::cos(t / 300));
    // Starts with record 0 and leaves 1106 of the day's BZ values missing.
    if (r % 10007 == 0) {
      flatfile_set_missing(file.get(), 3);
    } else {
      flatfile_set_value(file.get(), 3, 5 + std::sin(t));
    }
    flatfile_write_record(file.get());
  }
  flatfile_close(file, kFlatFileAll);
  return base;
}

}  // namespace tavlin::bench
