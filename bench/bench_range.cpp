// The Y range and mean searches that an autoscaled page runs at every zoom, page step and
// scroll, over the four panels of a whole day of 128 Hz data, against one plain pass that
// reads the Y values of the same records.
//   range_search_day:       the lowest and highest value of each panel (the fields' block
//                           tallies kept, as after the first drawing).
//   mean_search_day:        the mean of each panel, the same way.
//   range_search_day_first: the range search just after the values changed, so that the
//                           tallies are made again (the first search after a load).
#include "bench/bench_support.h"
#include "bench/day_page.h"
#include "platform/prompts.h"
#include "plot/axis_range.h"

namespace {

using tavlin::bench::DayPage;

DayPage& WholeDay() {
  DayPage& d = tavlin::bench::TheDayPage();
  d.ShowWindow(DayPage::kStart, 86400);
  return d;
}

double SearchRanges(DayPage& d) {
  tavlin::SilentPrompter silent;
  double sum = 0;
  for (const auto& panel : d.page.Panels) {
    double low = INFINITY, high = -INFINITY;
    tavlin::GetPanelDataRange(*panel, 1, 0, 0, low, high, d.data, silent);
    sum += high - low;
  }
  return sum;
}

void RangeSearchDayOurs(benchmark::State& state) {
  DayPage& d = WholeDay();
  for (auto _ : state) benchmark::DoNotOptimize(SearchRanges(d));
  state.counters["target"] = 0.05;
}

void MeanSearchDayOurs(benchmark::State& state) {
  DayPage& d = WholeDay();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& panel : d.page.Panels) {
      double mean = 0;
      tavlin::GetPanelDataMean(*panel, 1, mean, d.data);
      sum += mean;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["target"] = 0.05;
}

void RangeSearchDayFirstOurs(benchmark::State& state) {
  DayPage& d = WholeDay();
  for (auto _ : state) {
    for (const auto& field : d.data.Data.front()->Fields) field->ValuesChanged();
    benchmark::DoNotOptimize(SearchRanges(d));
  }
}

// One pass over the Y values of every panel's records of the day.
void ReadValuesRef(benchmark::State& state) {
  const DayPage& d = WholeDay();
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < DayPage::kPanels; ++k) {
      const tavlin::CTavlinField* field = d.data.FindField("b" + std::to_string(k));
      const double* y = field->Values();
      for (int64_t i = 0; i < field->ValueCount(); ++i) sum += y[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(RangeSearchDayOurs)->Name("range_search_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadValuesRef)->Name("range_search_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MeanSearchDayOurs)->Name("mean_search_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadValuesRef)->Name("mean_search_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RangeSearchDayFirstOurs)->Name("range_search_day_first/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadValuesRef)->Name("range_search_day_first/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
