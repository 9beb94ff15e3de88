#include "bench/day_page.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "platform/prompts.h"
#include "plot/axis_range.h"

namespace tavlin::bench {

DayPage::DayPage() {
  const int64_t n = kDayRecords;
  data.GetOrCreateData(1, n);
  auto times = std::make_unique<double[]>(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) times[i] = kStart + static_cast<double>(i) / 128.0;
  data.AddField("time", "s", n, std::move(times), 0)->Type = 0;
  for (int k = 0; k < kPanels; ++k) {
    auto values = std::make_unique<double[]>(static_cast<size_t>(n));
    uint32_t noise = 17u + static_cast<uint32_t>(k);
    for (int64_t i = 0; i < n; ++i) {
      noise = noise * 1664525u + 1013904223u;
      values[i] = 100 * std::sin(static_cast<double>(i) * (k + 1) * 1e-5) + (noise >> 24) * 0.1;
    }
    const std::string name = "b" + std::to_string(k);
    data.AddField(name, "nT", n, std::move(values), 0);
    CTavlinPanel* panel = page.AddPanel();
    const int top = 20 + k * (kHeight - 40) / kPanels;
    panel->BoundsRect = {0, top, kWidth, top + (kHeight - 40) / kPanels};
    panel->FrameRect = {120, top + 10, kWidth - 40, top + (kHeight - 40) / kPanels - 40};
    CTavlinTrace* trace = panel->AddTraceByNames("time", name, "", "");
    trace->DataTypeX = 0;
    trace->FirstPoint = 0;
    trace->LastPoint = static_cast<int>(n - 1);
    panel->XAxis.Min = kStart;
    panel->XAxis.Max = kStart + 86400;
  }
  page.PageRect = {0, 0, kWidth, kHeight};
  SilentPrompter silent;
  UpdateAllPanels(page, data, silent);
}

void DayPage::ShowWindow(double start, double seconds) {
  SilentPrompter silent;
  for (const auto& panel : page.Panels) {
    panel->XAxis.Autorange = 2;
    panel->YAxis.Autorange = 2;
    panel->XAxis.Min = start;
    panel->XAxis.Max = start + seconds;
    UpdatePanel(*panel, data, silent);
  }
}

std::pair<int64_t, int64_t> DayPage::RecordsOf(double start, double seconds) const {
  const CTavlinField* time = data.FindField("time");
  const double* t = time->Values();
  const int64_t n = time->ValueCount();
  return {std::lower_bound(t, t + n, start) - t, std::lower_bound(t, t + n, start + seconds) - t};
}

double DayPage::ReadPass(int64_t first, int64_t last) const {
  const double* time = data.FindField("time")->Values();
  double sum = 0;
  for (int k = 0; k < kPanels; ++k) {
    const double* y = data.FindField("b" + std::to_string(k))->Values();
    for (int64_t i = first; i < last; ++i) sum += time[i] + y[i];
  }
  return sum;
}

DayPage& TheDayPage() {
  static DayPage page;
  return page;
}

}  // namespace tavlin::bench
