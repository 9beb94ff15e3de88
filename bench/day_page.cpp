/*
 * Makes a day of synthetic 128 Hz data in memory and lays it out as stacked line panels for
 * drawing. The constructor fills the dataset first, because the panels then look up their fields
 * by name. ShowWindow and RecordsOf take the same start and length, so the records of a shown
 * window can be handed to ReadPass as the plain cost of reading them. TheDayPage gives one shared
 * page, so a window set by one caller stays for the next.
 */
#include "bench/day_page.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/prompts.h"
#include "plot/axis_range.h"

namespace tavlin::bench {

double DayComponent(int64_t record, int component) {
  // The noise is the same for every component, at a different phase.
  uint32_t noise = static_cast<uint32_t>(record) * 2654435761u + 17u + static_cast<uint32_t>(component);
  // The unsigned products wrap, which mixes the bits; the top 8 then give 0 to 25.5 in steps of
  // 0.1. Record 0 of component 0 has a zero sine and a top byte of 1, hence the value 0.1.
  noise ^= noise >> 15;
  noise *= 1664525u;
  return 100 * std::sin(static_cast<double>(record) * (component + 1) * 1e-5) + (noise >> 24) * 0.1;
}

void AddStackedLinePanels(CTavlinPage& page, const CTavlinDataset& data, std::string_view xName,
                          const std::vector<std::string>& yNames, Size size) {
  const int count = static_cast<int>(yNames.size());
  const CTavlinField* time = data.FindField(xName);
  // The X field must exist and hold at least one value: its first and last become the axis range,
  // so it must also ascend.
  const int64_t records = time->ValueCount();
  const double* x = time->Values();
  for (int k = 0; k < count; ++k) {
    CTavlinPanel* panel = page.AddPanel();
    // Whole pixels: a height of 1080 and four panels give (1080 - 40) / 4 = 260, with tops at 20,
    // 280, 540 and 800.
    const int height = (size.cy - 40) / count;
    const int top = 20 + k * height;
    panel->BoundsRect = {0, top, size.cx, top + height};
    panel->FrameRect = {120, top + 10, size.cx - 40, top + height - 40};
    CTavlinTrace* trace = panel->AddTraceByNames(xName, yNames[static_cast<size_t>(k)], "", "");
    trace->DataTypeX = 0;
    trace->FirstPoint = 0;
    trace->LastPoint = static_cast<int>(records - 1);
    panel->XAxis.Min = x[0];
    panel->XAxis.Max = x[records - 1];
  }
  page.PageRect = {0, 0, size.cx, size.cy};
  SilentPrompter silent;
  UpdateAllPanels(page, data, silent);
}

DayPage::DayPage() {
  const int64_t n = kDayRecords;
  data.GetOrCreateData(1, n);
  auto times = std::make_unique<double[]>(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) times[i] = kStart + static_cast<double>(i) / 128.0;
  data.AddField("time", "s", n, std::move(times), 0)->Type = 0;
  std::vector<std::string> names;
  for (int k = 0; k < kPanels; ++k) {
    auto values = std::make_unique<double[]>(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) values[i] = DayComponent(i, k);
    names.push_back("b" + std::to_string(k));
    data.AddField(names.back(), "nT", n, std::move(values), 0);
  }
  AddStackedLinePanels(page, data, "time", names, {kWidth, kHeight});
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
  const double* t = time->Values();  // through a const field: reading is no change
  const int64_t n = time->ValueCount();
  // Both ends use lower_bound, so a record exactly at the end is left out: one second from kStart
  // gives {0, 128}.
  return {std::lower_bound(t, t + n, start) - t, std::lower_bound(t, t + n, start + seconds) - t};
}

double DayPage::ReadPass(int64_t first, int64_t last) const {
  const CTavlinField* timeField = data.FindField("time");
  const double* time = timeField->Values();
  double sum = 0;
  for (int k = 0; k < kPanels; ++k) {
    const CTavlinField* field = data.FindField("b" + std::to_string(k));
    const double* y = field->Values();
    // The times are read again for each panel, and the sum is returned so that the reads have a
    // use.
    for (int64_t i = first; i < last; ++i) sum += time[i] + y[i];
  }
  return sum;
}

DayPage& TheDayPage() {
  static DayPage page;
  return page;
}

}  // namespace tavlin::bench
