// From a day of 128 Hz data in a whitespace text file (time in seconds and three
// components) to its first page of three panels drawn on a 1920x1080 image, against
// loading the same file alone; and the peak memory of each, in a child process that does
// nothing else.
//   first_page:             load, lay out (ranges from the data) and draw, against the load.
//                           The first page's load makes the column summaries as the
//                           program's does.
//   first_page_peak_memory: the largest resident size of the same, against the load's.
//   first_page_summaries:   the column summaries of the loaded fields made as a page makes
//                           them when the load did not (after a change of the values), in
//                           fresh memory as in a new process, against one plain pass over
//                           their values.
#include <malloc.h>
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
#include "bench/day_page.h"
#include "bench/qt_app.h"
#include "plot/draw/field_summary.h"

namespace {

namespace fs = std::filesystem;
using tavlin::bench::kDayRecords;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void WriteDayText(const fs::path& path) {
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  std::string line;
  char number[64];
  for (int64_t r = 0; r < kDayRecords; ++r) {
    // Seconds with the digits that 1/128 s needs.
    line.assign(number, std::to_chars(number, number + sizeof number, tavlin::bench::DayPage::kStart + r / 128.0,
                                      std::chars_format::fixed, 7)
                            .ptr);
    for (int component = 0; component < 3; ++component) {
      const double value = tavlin::bench::DayComponent(r, component);
      line.append(1, ' ').append(number,
                                 std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2).ptr);
    }
    line.append(1, '\n');
    std::fwrite(line.data(), 1, line.size(), out.get());
  }
}

fs::path DayText() { return tavlin::bench::GeneratedFile("day_128hz_seconds.txt", WriteDayText); }

std::unique_ptr<tavlin::CTavlinData> LoadDay(const tavlin::LoadFollowerFactory& followers = {}) {
  auto data = tavlin::bench::LoadDataFile(DayText(), false, {}, followers);
  data->Fields.front()->Type = 0;  // seconds: the time of the X axis
  return data;
}

// The loaded file as a document's data, and its first page: a panel for each component.
struct FirstPage {
  tavlin::CTavlinDataset data;
  tavlin::CTavlinPage page;

  explicit FirstPage(std::unique_ptr<tavlin::CTavlinData> loaded) {
    std::vector<std::string> components;
    for (size_t k = 1; k < loaded->Fields.size(); ++k) components.push_back(loaded->Fields[k]->Name);
    const std::string time = loaded->Fields.front()->Name;
    data.Data.push_back(std::move(loaded));
    tavlin::bench::AddStackedLinePanels(page, data, time, components, {1920, 1080});
  }
};

// Loads the file and draws its first page on an image; the page, to free untimed.
std::unique_ptr<FirstPage> LoadAndDraw() {
  tavlin::bench::EnsureQtApplication();
  auto first = std::make_unique<FirstPage>(LoadDay(tavlin::SummariesWhileLoading));
  QImage image(1920, 1080, QImage::Format_RGB32);
  tavlin::FillImage(image, Qt::white);
  tavlin::QPainterDC dc(image);
  first->page.DrawPage(dc, first->data, {1920, 1080});
  return first;
}

void FirstPageOurs(benchmark::State& state) {
  DayText();
  tavlin::bench::TimeLoads(state, LoadAndDraw);
}

void FirstPageRef(benchmark::State& state) {
  DayText();
  tavlin::bench::TimeLoads(state, [] { return LoadDay(); });
}

// The loaded day, kept for the figures that need its values only.
const tavlin::CTavlinData& LoadedDay() {
  static const std::unique_ptr<tavlin::CTavlinData> day = LoadDay();
  return *day;
}

void SummariesOurs(benchmark::State& state) {
  const tavlin::CTavlinData& day = LoadedDay();
  for (auto _ : state) {
    state.PauseTiming();
    // As after a load: no summary kept, and the memory the last ones took given back to
    // the system, so that the new ones are made in fresh pages as in a new process.
    for (const auto& field : day.Fields) {
      field->ValuesChanged();
      field->Derived = {};
    }
    malloc_trim(0);
    state.ResumeTiming();
    for (const auto& field : day.Fields) benchmark::DoNotOptimize(tavlin::SummaryOf(*field));
  }
}

void SummariesRef(benchmark::State& state) {
  const tavlin::CTavlinData& day = LoadedDay();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& field : day.Fields) {
      const double* values = static_cast<const tavlin::CTavlinField&>(*field).Values();
      for (int64_t i = 0; i < field->ValueCount(); ++i) sum += values[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The largest resident size of a child that runs `work`, as "seconds" of one per GB, so
// that the figure's ratio is the ratio of the sizes.
template <typename Work>
void PeakMemory(benchmark::State& state, Work work) {
  DayText();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("load failed");
    state.SetIterationTime(static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e9);
  }
}

void PeakMemoryOurs(benchmark::State& state) {
  PeakMemory(state, [] { return LoadAndDraw()->data.Data.front()->RecordCount == kDayRecords; });
}

void PeakMemoryRef(benchmark::State& state) {
  PeakMemory(state, [] { return LoadDay()->RecordCount == kDayRecords; });
}

}  // namespace

// The children are forked before this process starts Qt.
BENCHMARK(PeakMemoryOurs)
    ->Name("first_page_peak_memory/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(PeakMemoryRef)->Name("first_page_peak_memory/ref")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(FirstPageOurs)->Name("first_page/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FirstPageRef)->Name("first_page/ref")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SummariesOurs)->Name("first_page_summaries/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SummariesRef)->Name("first_page_summaries/ref")->Unit(benchmark::kMillisecond)->Iterations(5);
