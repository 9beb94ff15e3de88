#pragma once
// A page over data sets standing in for the document in the view's tests and benchmarks:
// the time-window operations on its own panels, a scripted prompter and the flags.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "app/view/time_navigation.h"
#include "app/view/view_document.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "plot/axis_range.h"
#include "plot/tavlin_page.h"

namespace tavlin::test {

class PageDocument : public ViewDocument {
 public:
  CTavlinDataset data;
  CTavlinPage page;
  ScriptedPrompter prompts;
  int modified = 0;
  int scrollWarning = 0;
  std::string path = "/data/ten-hours.tvl";

  CTavlinPage& Page() override { return page; }
  const CTavlinDataset& Data() const override { return data; }
  Prompter& Prompts() override { return prompts; }
  std::string PathName() const override { return path; }
  bool ScrollPanel(CTavlinPanel& panel, double dx) override { return ScrollPanelWindow(panel, dx, data, prompts); }
  bool MovePanel(CTavlinPanel& panel, double dx) override { return MovePanelWindow(panel, dx, data, prompts); }
  bool AdjustAxisMax(CTavlinPanel& panel, double dx) override {
    if (panel.XAxis.Max + dx <= panel.XAxis.Min) return false;
    panel.XAxis.Max += dx;
    SetTraceRecordWindows(panel, data);
    UpdatePanel(panel, data, prompts);
    return true;
  }
  bool CheckScrollPastEnd() override { return AllPanels(PanelAtDataEnd, "end"); }
  bool CheckScrollPastStart() override { return AllPanels(PanelAtDataStart, "beginning"); }
  bool IsPanelAtDataEnd(const CTavlinPanel& panel) const override { return PanelAtDataEnd(panel, data); }
  bool IsPanelAtDataStart(const CTavlinPanel& panel) const override { return PanelAtDataStart(panel, data); }
  void UpdateAllPanels() override { tavlin::UpdateAllPanels(page, data, prompts); }
  void SetModifiedFlag() override { modified = 1; }
  int& ScrollWarning() override { return scrollWarning; }

 private:
  bool AllPanels(bool (*test)(const CTavlinPanel&, const CTavlinDataset&), const std::string& where) {
    if (page.Panels.empty()) return false;
    for (const auto& panel : page.Panels) {
      if (!test(*panel, data)) return false;
    }
    if (!scrollWarning) prompts.Warn("Warning - about to scroll past " + where + " of data");
    scrollWarning = 1;
    return true;
  }
};

// A 600-dpi printer page of the given size in device units and millimetres; `printing`
// for a printer being printed on, false for a printer as a metafile's reference.
inline DeviceCaps Printer600(Size page, Size millimetres, bool printing) {
  DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.horzRes = page.cx;
  caps.vertRes = page.cy;
  caps.horzSize = millimetres.cx;
  caps.vertSize = millimetres.cy;
  caps.logPixelsX = caps.logPixelsY = 600;
  caps.bitsPixel = printing ? 1 : 24;
  caps.printing = printing;
  return caps;
}

// 2008-03-01T00:00:00 in seconds since 1966-01-01 (Python: (datetime(2008,3,1) -
// datetime(1966,1,1)).total_seconds()).
constexpr double kMarch2008 = 1330560000.0;

struct SeriesShape {
  int panels = 2;
  int64_t records = 36000;  // 10 hours at 1 s
  double interval = 1.0;
  double window = 3600;
  double majorStep = 600;  // the X axis's fixed major step: one scroll step
};

// One data set with "time" and a value field per panel; one panel per field stacked in
// one column, each with a time trace and the window [start, start + window].
inline void BuildSeries(PageDocument& doc, const SeriesShape& shape, double start = kMarch2008) {
  const int64_t n = shape.records;
  doc.data.GetOrCreateData(1, n);
  auto times = std::make_unique<double[]>(static_cast<size_t>(std::max<int64_t>(n, 1)));
  for (int64_t i = 0; i < n; ++i) times[i] = start + static_cast<double>(i) * shape.interval;
  doc.data.AddField("time", "s", n, std::move(times), 0)->Type = 0;
  for (int k = 0; k < shape.panels; ++k) {
    auto values = std::make_unique<double[]>(static_cast<size_t>(std::max<int64_t>(n, 1)));
    for (int64_t i = 0; i < n; ++i) values[i] = (k + 1) * 10.0 * static_cast<double>(i % 100) / 100.0;
    const std::string name = "b" + std::to_string(k);
    doc.data.AddField(name, "nT", n, std::move(values), 0);
    CTavlinPanel* panel = doc.page.AddPanel();
    panel->XAxis.SetDefaults(kTimeAxis);
    panel->XAxis.Tick.AutoscaleMajor = 0;
    panel->XAxis.Tick.IncMajor = shape.majorStep;
    panel->XAxis.Min = start;
    panel->XAxis.Max = start + shape.window;
    CTavlinTrace* trace = panel->AddTraceByNames("time", name, "", "");
    trace->DataTypeX = 0;
    SetTraceRecordWindows(*panel, doc.data);
  }
  doc.UpdateAllPanels();
}

}  // namespace tavlin::test
