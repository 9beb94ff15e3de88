// Drawing a page of four panels, each with one line trace of 128 Hz data, on a 1920x1080
// image through the QPainter device context, against one plain pass that reads the X and
// Y values of the records the page shows. Nothing drawn before is reused; the fields'
// column summaries are, as they are made once per version of the values.
//   page_draw_day:       the whole day on the page (after a zoom out).
//   page_draw_hour:      one hour, a page step further at every repaint.
//   page_draw_day_first: the whole day drawn just after the values changed, so that the
//                        summaries are made again (the first drawing after a load).
//   page_draw_hour_one_thread: the hour with every line reduced on the drawing thread, to
//                        show what reducing the lines ahead on several processors gains.
#include "bench/bench_support.h"
#include "bench/day_page.h"
#include "bench/qt_app.h"
#include "plot/draw/field_summary.h"
#include "plot/draw/panel_draw_internal.h"

namespace {

using tavlin::bench::DayPage;

constexpr double kDay = 86400;
constexpr double kHour = 3600;

// The bytes of the summaries of the page's fields over the bytes of their values.
double SummaryShare(const DayPage& d) {
  size_t summary = 0, values = 0;
  for (const auto& field : d.data.Data.front()->Fields) {
    const auto made = tavlin::SummaryOf(*field);
    summary += made ? made->Bytes() : 0;
    values += static_cast<size_t>(field->ValueCount()) * sizeof(double);
  }
  return static_cast<double>(summary) / static_cast<double>(values);
}

void PageDrawDayOurs(benchmark::State& state) {
  DayPage& d = tavlin::bench::TheDayPage();
  d.ShowWindow(DayPage::kStart, kDay);
  tavlin::bench::DrawDayPageOnImages(state);
  state.counters["target"] = 0.5;
  state.counters["summary_share"] = SummaryShare(d);
}

void PageDrawDayRef(benchmark::State& state) {
  const DayPage& d = tavlin::bench::TheDayPage();
  for (auto _ : state) benchmark::DoNotOptimize(d.ReadPass(0, tavlin::bench::kDayRecords));
}

// The hour shown at the k-th repaint: a page step on from the one before, starting a
// little after the full hour so that no column edge falls on a round record number.
double HourStart(int64_t k) { return DayPage::kStart + 7.3 + static_cast<double>(k % 23) * kHour; }

void PageDrawHourOurs(benchmark::State& state) {
  DayPage& d = tavlin::bench::TheDayPage();
  int64_t k = 0;
  tavlin::bench::DrawDayPageOnImages(state, [&] { d.ShowWindow(HourStart(k++), kHour); });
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

void PageDrawHourOneThread(benchmark::State& state) {
  tavlin::LinesReducedAhead().enabled = false;
  PageDrawHourOurs(state);
  tavlin::LinesReducedAhead().enabled = true;
  state.counters.erase("target");  // a comparison, not a figure with a target
}

void PageDrawDayFirstOurs(benchmark::State& state) {
  DayPage& d = tavlin::bench::TheDayPage();
  d.ShowWindow(DayPage::kStart, kDay);
  tavlin::bench::DrawDayPageOnImages(state, [&] {
    for (const auto& field : d.data.Data.front()->Fields) field->ValuesChanged();
  });
}

}  // namespace

BENCHMARK(PageDrawDayOurs)->Name("page_draw_day/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawDayRef)->Name("page_draw_day/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourOurs)->Name("page_draw_hour/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourRef)->Name("page_draw_hour/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourOneThread)->Name("page_draw_hour_one_thread/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawHourRef)->Name("page_draw_hour_one_thread/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawDayFirstOurs)->Name("page_draw_day_first/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawDayRef)->Name("page_draw_day_first/ref")->Unit(benchmark::kMillisecond);
