#include "app/view/time_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/view/page_layout.h"
#include "app/view/view_document.h"
#include "data/tavlin_data.h"
#include "plot/axis_range.h"

namespace tavlin {

namespace {

// A value that can stand on the time axis: not NaN, infinite, a fill value or the
// undefined value (all of magnitude 1e30 or more).
bool IsUsableX(double x) { return std::fabs(x) < 1e30; }

// The X values of a trace's field, when it holds one value per record, up to its last
// usable value. A data set's records can outnumber those of the variable that times a
// trace (a CDF whose variables hold different numbers of records): the records past that
// variable's last have no time, and taking them as the data's end would stretch the
// position bar and the page moves to the end of the time scale.
std::span<const double> XValuesOf(const CTavlinTrace& trace, const CTavlinDataset& data) {
  const CTavlinField* field = data.FindField(trace.DataNameX);
  if (field == nullptr || field->Values() == nullptr || field->DataElements > 1) return {};
  const double* values = field->Values();
  int64_t count = std::min(field->DataPoints, field->ValueCount());
  while (count > 0 && !IsUsableX(values[count - 1])) --count;
  return count > 0 ? std::span<const double>(values, static_cast<size_t>(count)) : std::span<const double>();
}

// The first usable value of xs, a non-empty span of XValuesOf (which ends on one).
double FirstX(std::span<const double> xs) { return *std::find_if(xs.begin(), xs.end(), IsUsableX); }

// The record nearest x, or `otherwise` when there are none.
int RecordNear(std::span<const double> xs, double x, int otherwise) {
  const int64_t index = NearestIndex(x, xs.data(), static_cast<int64_t>(xs.size()));
  return index < 0 ? otherwise : static_cast<int>(index);
}

bool SkipsBlankPages(const CTavlinOptions& options) { return options.SkipBlankPages != 0; }

}  // namespace

double PageStep(const CTavlinPanel& panel, const CTavlinOptions& options) {
  return (panel.XAxis.Max - panel.XAxis.Min) - options.PanelShift * panel.XAxis.ScrollStep;
}

bool UsablePageStep(double step) { return UsableStep(step); }

bool TraceShowsData(const CTavlinPanel& panel, const CTavlinTrace& trace, const CTavlinDataset& data) {
  const std::span<const double> xs = XValuesOf(trace, data);
  const double offset = trace.NudgeSeconds;
  const auto first = std::lower_bound(xs.begin(), xs.end(), panel.XAxis.Min - offset);
  return first != xs.end() && *first <= panel.XAxis.Max - offset;
}

bool AnyTraceShowsData(std::span<CTavlinPanel* const> panels, const CTavlinDataset& data) {
  for (const CTavlinPanel* panel : panels) {
    for (const auto& trace : panel->Traces) {
      if (TraceShowsData(*panel, *trace, data)) return true;
    }
  }
  return false;
}

namespace {

// Whether the window lies at least one window width past every trace's data, after its
// last value (end) or before its first (start).
bool PanelPastData(const CTavlinPanel& panel, const CTavlinDataset& data, bool end) {
  if (panel.Traces.empty()) return false;
  const double width = panel.XAxis.Max - panel.XAxis.Min;
  for (const auto& trace : panel.Traces) {
    const std::span<const double> xs = XValuesOf(*trace, data);
    if (xs.empty()) continue;
    const bool past = end ? panel.XAxis.Max >= xs.back() + trace->NudgeSeconds + width
                          : panel.XAxis.Min <= FirstX(xs) + trace->NudgeSeconds - width;
    if (!past) return false;
  }
  return true;
}

}  // namespace

bool PanelAtDataStart(const CTavlinPanel& panel, const CTavlinDataset& data) {
  return PanelPastData(panel, data, false);
}

bool PanelAtDataEnd(const CTavlinPanel& panel, const CTavlinDataset& data) { return PanelPastData(panel, data, true); }

bool PanelHasDataFurther(const CTavlinPanel& panel, const CTavlinDataset& data, int direction) {
  if (panel.Traces.empty() || panel.Traces.front()->AllRecords) return false;
  return std::any_of(panel.Traces.begin(), panel.Traces.end(), [&](const auto& trace) {
    const std::span<const double> xs = XValuesOf(*trace, data);
    if (xs.empty()) return false;
    return direction > 0 ? xs.back() + trace->NudgeSeconds > panel.XAxis.Max
                         : FirstX(xs) + trace->NudgeSeconds < panel.XAxis.Min;
  });
}

bool ScrollPanelWindow(CTavlinPanel& panel, double dx, const CTavlinDataset& data, Prompter& prompter) {
  if (dx == 0) return true;
  return PanelHasDataFurther(panel, data, dx > 0 ? 1 : -1) && MovePanelWindow(panel, dx, data, prompter);
}

bool MovePanelWindow(CTavlinPanel& panel, double dx, const CTavlinDataset& data, Prompter& prompter) {
  if (!panel.Traces.empty() && panel.Traces.front()->AllRecords) return false;
  panel.XAxis.Min += dx;
  panel.XAxis.Max += dx;
  SetTraceRecordWindows(panel, data);
  UpdatePanel(panel, data, prompter);
  return true;
}

bool PanelDataSpans(const CTavlinPanel& panel, const CTavlinDataset& data, double x) {
  return std::any_of(panel.Traces.begin(), panel.Traces.end(), [&](const auto& trace) {
    const std::span<const double> xs = XValuesOf(*trace, data);
    return !xs.empty() && FirstX(xs) + trace->NudgeSeconds <= x && x <= xs.back() + trace->NudgeSeconds;
  });
}

void SetTraceRecordWindows(CTavlinPanel& panel, const CTavlinDataset& data) {
  for (const auto& trace : panel.Traces) {
    const std::span<const double> xs = XValuesOf(*trace, data);
    trace->FirstPoint = RecordNear(xs, panel.XAxis.Min - trace->NudgeSeconds, 0);
    trace->LastPoint = RecordNear(xs, panel.XAxis.Max - trace->NudgeSeconds, static_cast<int>(xs.size()) - 1);
  }
}

namespace {

// One move of every panel by its own step; true when a window really moved.
bool MoveOnce(std::span<CTavlinPanel* const> panels, int direction,
              const std::function<double(const CTavlinPanel&)>& stepOf, const PanelScroll& scroll) {
  bool moved = false;
  for (CTavlinPanel* panel : panels) {
    const double step = stepOf(*panel);
    if (!UsablePageStep(step)) continue;
    const double before = panel->XAxis.Min;
    if (scroll(*panel, direction * step) && panel->XAxis.Min != before) moved = true;
  }
  return moved;
}

// Moves once, then on over windows where no trace shows data while the options ask for
// it; stops at the end of the data and as soon as a move moves nothing.
bool MoveSkippingBlanks(std::span<CTavlinPanel* const> panels, int direction,
                        const std::function<double(const CTavlinPanel&)>& stepOf, const CTavlinOptions& options,
                        const CTavlinDataset& data, const PanelScroll& scroll, const std::function<bool()>& atEnd) {
  const bool movedFirst = MoveOnce(panels, direction, stepOf, scroll);
  bool moved = movedFirst;
  while (moved && SkipsBlankPages(options) && !AnyTraceShowsData(panels, data) && !atEnd()) {
    moved = MoveOnce(panels, direction, stepOf, scroll);
  }
  return movedFirst;
}

}  // namespace

bool StepPanels(std::span<CTavlinPanel* const> panels, int direction, const CTavlinOptions& options,
                const CTavlinDataset& data, const PanelScroll& scroll, const std::function<bool()>& atEnd) {
  const auto pageStep = [&options](const CTavlinPanel& panel) { return PageStep(panel, options); };
  return MoveSkippingBlanks(panels, direction, pageStep, options, data, scroll, atEnd);
}

std::vector<CTavlinPanel*> PanelsOf(const CTavlinPage& page) {
  std::vector<CTavlinPanel*> panels;
  panels.reserve(page.Panels.size());
  for (const auto& panel : page.Panels) panels.push_back(panel.get());
  return panels;
}

// --- further pages of a sheet ------------------------------------------------------------

PageCopy::PageCopy(const CTavlinPage& source, const CTavlinDataset& data, Prompter& prompter)
    : page_(source.Settings()), data_(data), prompter_(prompter) {
  page_.Options = source.Options;
  page_.PageRect = source.PageRect;
  for (const auto& panel : source.Panels) {
    auto copy = std::make_unique<CTavlinPanel>();
    copy->CopyPanel(panel.get(), true, true);
    copy->Title = panel->Title;  // a panel copy keeps its own title; a printed page shows the source's
    page_.Panels.push_back(std::move(copy));
  }
  for (const auto& variable : source.Variables) page_.AddVariableCopy(variable.get());
  // A copy aligns with the copy of its partner, not with the source's panel.
  for (const auto& panel : page_.Panels) {
    if (panel->AlignPanel == nullptr) continue;
    const int index = source.IndexOfPanel(panel->AlignPanel);
    panel->AlignPanel = index < 0 ? nullptr : page_.Panels[static_cast<size_t>(index)].get();
  }
}

bool PageCopy::StepForward() {
  const std::vector<CTavlinPanel*> panels = PanelsOf(page_);
  const auto scroll = [this](CTavlinPanel& panel, double dx) { return ScrollPanelWindow(panel, dx, data_, prompter_); };
  const auto atEnd = [&] {
    return std::all_of(panels.begin(), panels.end(), [&](const CTavlinPanel* p) { return PanelAtDataEnd(*p, data_); });
  };
  const bool moved = StepPanels(panels, +1, page_.Options, data_, scroll, atEnd);
  if (moved && page_.Options.SetSameYRange) UpdateAllPanels(page_, data_, prompter_);
  return moved;
}

// --- commands -----------------------------------------------------------------------------

bool TimeNavigator::StepPage(int direction) {
  CTavlinPage& page = doc_.Page();
  const auto scroll = [this](CTavlinPanel& panel, double dx) { return doc_.ScrollPanel(panel, dx); };
  const auto atEnd = [this, direction] {
    return direction > 0 ? doc_.CheckScrollPastEnd() : doc_.CheckScrollPastStart();
  };
  const bool moved = StepPanels(PanelsOf(page), direction, page.Options, doc_.Data(), scroll, atEnd);
  if (moved) doc_.SetModifiedFlag();
  UpdateForSameRange();
  return moved;
}

bool TimeNavigator::StepSheet(int direction) {
  const int pages = PagesPerView(doc_.Page().Options);
  bool moved = false;
  for (int i = 0; i < pages; ++i) moved = StepPage(direction) || moved;
  return moved;
}

bool TimeNavigator::ScrollBy(int direction, bool large) {
  CTavlinPage& page = doc_.Page();
  if (page.Panels.empty()) return false;
  if (direction > 0 ? doc_.CheckScrollPastEnd() : doc_.CheckScrollPastStart()) return false;
  const CTavlinAxis& first = page.Panels.front()->XAxis;
  const double step = large ? first.LargeScrollStep : first.ScrollStep;
  const auto sameStep = [step](const CTavlinPanel&) { return step; };
  const auto scroll = [this](CTavlinPanel& panel, double dx) { return doc_.ScrollPanel(panel, dx); };
  const auto atEnd = [this, direction] {
    return direction > 0 ? doc_.CheckScrollPastEnd() : doc_.CheckScrollPastStart();
  };
  const bool moved = MoveSkippingBlanks(PanelsOf(page), direction, sameStep, page.Options, doc_.Data(), scroll, atEnd);
  UpdateForSameRange();
  return moved;
}

bool TimeNavigator::AdjustWindow(int direction) {
  bool moved = false;
  for (const auto& panel : doc_.Page().Panels) {
    const double step = panel->XAxis.ScrollStep;
    if (!UsablePageStep(step)) continue;
    if (doc_.AdjustAxisMax(*panel, direction * step)) {
      doc_.SetModifiedFlag();
      moved = true;
    }
  }
  UpdateForSameRange();
  return moved;
}

void TimeNavigator::ChangeVerticalRange(int direction, bool shift, int trackingMode, CTavlinPanel* tracked) {
  CTavlinPage& page = doc_.Page();
  const auto change = [&](CTavlinPanel& panel) {
    if (shift) {
      panel.PanelShift -= direction;
    } else {
      panel.RangeShift += direction * page.Options.RangeShiftInc;
    }
  };
  if (trackingMode == 2) {
    for (const auto& panel : page.Panels) change(*panel);
  } else if (trackingMode == 1 && tracked != nullptr) {
    change(*tracked);
  }
  doc_.UpdateAllPanels();
}

bool TimeNavigator::JumpTo(double t) {
  CTavlinPage& page = doc_.Page();
  if (page.Panels.empty() || !std::isfinite(t)) return false;
  const double dx = t - page.Panels.front()->XAxis.Min;
  if (dx == 0) return false;
  bool moved = false;
  for (const auto& panel : page.Panels) {
    // A window that ends past the data's end scrolls no further forward, nor one that starts
    // before its start backward; a jump into the data lands all the same.
    const bool intoData = PanelDataSpans(*panel, doc_.Data(), panel->XAxis.Min + dx);
    if (intoData ? doc_.MovePanel(*panel, dx) : doc_.ScrollPanel(*panel, dx)) {
      doc_.SetModifiedFlag();
      moved = true;
    }
  }
  UpdateForSameRange();
  return moved;
}

double TimeNavigator::Position() const {
  const CTavlinPage& page = doc_.Page();
  return page.Panels.empty() ? 0.0 : page.Panels.front()->XAxis.Min;
}

void TimeNavigator::UpdateForSameRange() {
  if (doc_.Page().Options.SetSameYRange) doc_.UpdateAllPanels();
}

namespace {

// The largest X maximum of the page's panels.
double LastWindowEnd(const CTavlinPage& page) {
  double end = -std::numeric_limits<double>::infinity();
  for (const auto& panel : page.Panels) end = std::max(end, panel->XAxis.Max);
  return end;
}

// Where the window in view ends: the last page the view draws, stepped on from the page
// as drawing steps the further pages of a 2- or 4-up sheet.
double ViewedWindowEnd(const CTavlinPage& page, const CTavlinDataset& data) {
  const int pages = PagesPerView(page.Options);
  if (pages <= 1) return LastWindowEnd(page);
  SilentPrompter quiet;  // what the steps say, drawing says
  PageCopy following(page, data, quiet);
  for (int i = 1; i < pages; ++i) {
    if (!following.StepForward()) break;
  }
  return std::max(LastWindowEnd(page), LastWindowEnd(following.Page()));
}

}  // namespace

PositionBarState PositionBarFor(const CTavlinPage& page, const CTavlinDataset& data) {
  PositionBarState bar;
  if (page.Panels.empty()) return bar;
  constexpr double kHuge = std::numeric_limits<double>::infinity();
  double low = kHuge, high = -kHuge, position = kHuge;
  for (const auto& panel : page.Panels) {
    const CTavlinAxis& x = panel->XAxis;
    for (const auto& trace : panel->Traces) {
      const std::span<const double> xs = XValuesOf(*trace, data);
      if (trace->DataTypeX != 0 || xs.empty()) {
        low = std::min(low, x.Min);
        high = std::max(high, x.Max);
      } else {
        low = std::min(low, FirstX(xs) + trace->NudgeSeconds);
        high = std::max(high, xs.back() + trace->NudgeSeconds);
      }
    }
    position = std::min(position, x.Min);
  }
  if (low <= high) {
    bar.rangeStart = low;
    bar.rangeEnd = high;
  }
  bar.position = position;
  bar.windowEnd = ViewedWindowEnd(page, data);
  return bar;
}

}  // namespace tavlin
