// Drawing a page of four panels, each with one line trace of 128 Hz data, on a 1920x1080
// image through the QPainter device context, against one plain pass that reads the X and
// Y values of the records the page shows.
//   page_draw_day: the whole day on the page (ranges already set).
//   page_draw_hour: one hour, a page step further at every repaint.
#include "bench/bench_support.h"
#include "bench/day_page.h"
#include "bench/qt_app.h"

namespace {

using tavlin::bench::DayPage;

constexpr double kHour = 3600;

void PageDrawDayOurs(benchmark::State& state) {
  tavlin::bench::TheDayPage().ShowWindow(DayPage::kStart, 86400);
  tavlin::bench::DrawDayPageOnImages(state);
  state.counters["target"] = 0.5;
}

void PageDrawDayRef(benchmark::State& state) {
  const DayPage& d = tavlin::bench::TheDayPage();
  for (auto _ : state) benchmark::DoNotOptimize(d.ReadPass(0, tavlin::bench::kDayRecords));
}

// The hour shown at the k-th repaint: a page step on from the one before, starting a
// little after the full hour so that no column edge falls on a round record number.
double HourStart(int64_t k) { return DayPage::kStart + 7.3 + static_cast<double>(k % 23) * kHour; }

void PageDrawHourOurs(benchmark::State& state) {
  tavlin::bench::EnsureQtApplication();
  DayPage& d = tavlin::bench::TheDayPage();
  QImage image(DayPage::kWidth, DayPage::kHeight, QImage::Format_RGB32);
  int64_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.ShowWindow(HourStart(k++), kHour);
    state.ResumeTiming();
    image.fill(Qt::white);
    tavlin::QPainterDC dc(image);
    d.Draw(dc);
  }
  state.counters["target"] = 0.5;
}

void PageDrawHourRef(benchmark::State& state) {
  const DayPage& d = tavlin::bench::TheDayPage();
  int64_t k = 0;
  for (auto _ : state) {
    const auto [first, last] = d.RecordsOf(HourStart(k++), kHour);
    benchmark::DoNotOptimize(d.ReadPass(first, last));
  }
}

void PageDrawTinyOurs(benchmark::State& state) {
  tavlin::bench::TheDayPage().ShowWindow(DayPage::kStart + 100, 1);
  tavlin::bench::DrawDayPageOnImages(state);
}

}  // namespace

BENCHMARK(PageDrawDayOurs)->Name("page_draw_day/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawDayRef)->Name("page_draw_day/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourOurs)->Name("page_draw_hour/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourRef)->Name("page_draw_hour/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawTinyOurs)->Name("page_draw_tiny/ours")->Unit(benchmark::kMillisecond);
