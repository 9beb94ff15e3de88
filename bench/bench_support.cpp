#include "bench/bench_support.h"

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
#include "data/services.h"

namespace tavlin::bench {

std::filesystem::path DataDir() {
  const char* configured = std::getenv("TAVLIN_BENCH_DATA");
  std::filesystem::path dir = configured && *configured ? configured : "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path GeneratedFile(const std::string& name,
                                    const std::function<void(const std::filesystem::path& partial)>& write) {
  const std::filesystem::path path = DataDir() / name;
  if (std::filesystem::exists(path)) return path;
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
    if (at > 0 && output[at - 1] != '\n') continue;
    double value = 0;
    const char* first = output.data() + at + kKey.size();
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
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) output += static_cast<char>(c);
  const int status = pclose(pipe);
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

std::unique_ptr<CTavlinData> LoadDataFile(const std::filesystem::path& path, bool promptTypes,
                                          const std::function<void(CTavlinData&)>& adjust) {
  DataServices services;
  auto data = std::make_unique<CTavlinData>(services.Options());
  data->DataNumber = 1;
  data->SetDataPath(path.string());
  data->PromptTypes = promptTypes;
  if (data->ReadColumnNames(services, false) != 1) throw std::runtime_error("no columns in " + path.string());
  if (adjust) adjust(*data);
  if (data->LoadData(services, "", -1, -1) != 1) throw std::runtime_error("no records in " + path.string());
  return data;
}

std::string DayFlatfile() {
  constexpr int64_t kColumns = 4;
  const std::string base = (DataDir() / "mag_day_128hz").string();
  const auto expected_size = static_cast<uintmax_t>(kDayRecords * kColumns * 8);
  std::error_code error;
  if (std::filesystem::exists(base + ".ffh") && std::filesystem::file_size(base + ".ffd", error) == expected_size) {
    return base;
  }
  FlatFilePtr file = flatfile_open(base, "w", 2);
  if (!file) throw std::runtime_error("cannot write " + base);
  flatfile_add_column(file.get(), "Time", "TIME", "s", 'T', 0, 0);
  for (const char* name : {"BX", "BY", "BZ"}) flatfile_add_column(file.get(), "Field", name, "nT", 'D', 0, 0);
  file->nrows = kDayRecords;
  flatfile_write_header(file.get());
  flatfile_write_columns(file.get());
  flatfile_write_abstract(file.get(), {});
  file->nrows = 0;
  for (int64_t r = 0; r < kDayRecords; ++r) {
    const double t = r / 128.0;
    flatfile_set_value(file.get(), 0, 1.9e9 + t);
    flatfile_set_value(file.get(), 1, 20 * std::sin(t / 300));
    flatfile_set_value(file.get(), 2, 20 * std::cos(t / 300));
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
