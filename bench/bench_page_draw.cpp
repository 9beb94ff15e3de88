// Drawing a page of four panels, each with one line trace of a day of 128 Hz data, on a
// 1920x1080 image through the QPainter device context, against one plain pass that reads
// the X and Y values of the same records.
//   page_draw: the whole page (ranges already set), ours against the reading pass.
#include "bench/bench_support.h"
#include "bench/day_page.h"
#include "bench/qt_app.h"

namespace {

using tavlin::bench::DayPage;

void PageDrawOurs(benchmark::State& state) {
  tavlin::bench::DrawDayPageOnImages(state);
  state.counters["target"] = 4.0;
}

void PageDrawRef(benchmark::State& state) {
  DayPage& d = tavlin::bench::TheDayPage();
  const double* time = d.data.FindField("time")->Values();
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < DayPage::kPanels; ++k) {
      const double* y = d.data.FindField("b" + std::to_string(k))->Values();
      for (int64_t i = 0; i < tavlin::bench::kDayRecords; ++i) sum += time[i] + y[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(PageDrawOurs)->Name("page_draw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawRef)->Name("page_draw/ref")->Unit(benchmark::kMillisecond);
