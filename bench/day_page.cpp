#include "bench/day_page.h"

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
  for (int64_t i = 0; i < n; ++i) times[i] = 1.0e9 + static_cast<double>(i) / 128.0;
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
    panel->XAxis.Min = 1.0e9;
    panel->XAxis.Max = 1.0e9 + 86400;
  }
  page.PageRect = {0, 0, kWidth, kHeight};
  SilentPrompter silent;
  UpdateAllPanels(page, data, silent);
}

DayPage& TheDayPage() {
  static DayPage page;
  return page;
}

}  // namespace tavlin::bench
