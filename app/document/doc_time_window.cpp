// The time window of the panels, markers and the axis operations of the view.
#include <algorithm>

#include "app/document/tavlin_doc.h"

namespace tavlin {
namespace {

// A trace's X field with its data set, found once per operation.
struct TraceX {
  const CTavlinData* data = nullptr;
  const CTavlinField* field = nullptr;
  std::string name;  // without the data-set prefix
  // Must be true before First or Last is called, since both read through field without testing it.
  // The two counts above zero also keep the index in Last from falling below 0.
  bool HasValues() const { return field && field->Values() && field->DataPoints > 0 && field->ValueCount() > 0; }
  double First() const { return field->Values()[0]; }
  // The smaller count decides: with DataPoints 100 but 80 values held, the last value is the one
  // at index 79.
  double Last() const { return field->Values()[std::min(field->DataPoints, field->ValueCount()) - 1]; }
};

// An X name that no data set answers to leaves field null, and HasValues then reports false, so
// callers test that instead of the pointers.
TraceX FindTraceX(const CTavlinDataset& data, const CTavlinTrace& trace) {
  TraceX x;
  x.data = data.GetDataForName(trace.DataNameX);
  x.field = x.data ? data.FindField(trace.DataNameX) : nullptr;
  x.name = trace.DataNameX;
  return x;
}

// The first trace speaks for the whole panel; a panel without traces answers false.
bool FirstShowsAllRecords(const CTavlinPanel& panel) {
  return !panel.Traces.empty() && panel.Traces.front()->AllRecords;
}

// Every trace's record window from the axis range, by binary search in its X values.
void FitRecordWindows(CTavlinPanel& panel, const CTavlinDataset& data) {
  for (const auto& trace : panel.Traces) {
    const TraceX x = FindTraceX(data, *trace);
    if (!x.HasValues()) continue;
    // A trace sits on the axis at its X value plus NudgeSeconds, so the limits are shifted back
    // before the search: with a nudge of 5, an axis from 100 to 200 looks for 95 and 195 among the
    // stored values.
    const double offset = trace->NudgeSeconds;
    const int64_t held = std::min(x.field->DataPoints, x.field->ValueCount());
    const int64_t first = x.data->SearchRecord(panel.XAxis.Min - offset, x.name, 0, held);
    const int64_t last = x.data->SearchRecord(panel.XAxis.Max - offset, x.name, 0, held);
    // A negative search result opens the window to the first or the last held record.
    trace->FirstPoint = static_cast<int>(first < 0 ? 0 : first);
    trace->LastPoint = static_cast<int>(last < 0 ? held - 1 : last);
  }
}

}  // namespace

// Moves the panel only while some trace has values beyond the visible edge on the side dx points
// to. The step itself is not shortened: with an axis from 0 to 10, a last value of 12 and no
// nudge, dx 5 gives 5 to 15, and the same call again returns 0. A zero dx counts as done and
// returns 1.
int CTavlinDoc::ScrollPanel(CTavlinPanel* panel, double dx) {
  if (dx == 0) return 1;
  if (!panel || FirstShowsAllRecords(*panel)) return 0;
  const bool beyond = std::any_of(panel->Traces.begin(), panel->Traces.end(), [&](const auto& trace) {
    const TraceX x = FindTraceX(Data, *trace);
    if (!x.HasValues()) return false;
    return dx > 0 ? x.Last() + trace->NudgeSeconds > panel->XAxis.Max
                  : x.First() + trace->NudgeSeconds < panel->XAxis.Min;
  });
  return beyond ? MovePanel(panel, dx) : 0;
}

// Does not check the ends of the data; ScrollPanel does that before calling here. The axis moves
// first because FitRecordWindows reads its new limits.
int CTavlinDoc::MovePanel(CTavlinPanel* panel, double dx) {
  if (!panel || FirstShowsAllRecords(*panel)) return 0;
  panel->XAxis.Min += dx;
  panel->XAxis.Max += dx;
  FitRecordWindows(*panel, Data);
  UpdatePanel(*panel);
  return 1;
}

int CTavlinDoc::AdjustAxisMax(CTavlinPanel* panel, double dx) {
  if (!panel || panel->Traces.empty()) return 0;
  const CTavlinTrace& first = *panel->Traces.front();
  const TraceX x = FindTraceX(Data, first);
  if (!x.HasValues()) return 0;
  CTavlinAxis& axis = panel->XAxis;
  const double last = x.Last();
  // The warning does not stop the change, and the shared flag keeps it from being repeated.
  if (last <= axis.Max + dx && dx > 0 && !ScrollWarningShown && !first.AllRecords) {
    Prompts().Warn("Warning - about to scroll past end of data");
    ScrollWarningShown = 1;
  }
  double maximum = axis.Max + dx;
  // Growth stops one current span past the last value: with an axis from 0 to 10, a last value of
  // 25 and dx 30, the limit 40 is cut to 35.
  if (axis.Max + dx >= axis.Max - axis.Min + last) maximum = axis.Max + (dx > 0 ? 1 : -1) * (last - axis.Min);
  // Tested before the axis is written, so a refused change leaves both limits as they were.
  if (axis.Min >= maximum) {
    Prompts().Warn("Warning - can't set axis max less than axis min");
    return 0;
  }
  axis.Max = maximum;
  const int64_t held = std::min(x.field->DataPoints, x.field->ValueCount());
  const int64_t record = x.data->SearchRecord(maximum, x.name, 0, held);
  for (const auto& trace : panel->Traces) {
    trace->LastPoint = static_cast<int>(record < 0 ? x.data->RecordCount - 1 : record);
  }
  UpdatePanel(*panel);
  return 1;
}

// True once the axis begins at least a full span before the first value of every trace: with a
// first value of 100, a span of 10 and no nudge, from axis.Min 90 downward. Traces without values
// do not hold it back, but a panel without traces answers false.
bool CTavlinDoc::IsPanelAtDataStart(const CTavlinPanel* panel) const {
  if (!panel || panel->Traces.empty()) return false;
  const CTavlinAxis& axis = panel->XAxis;
  return std::all_of(panel->Traces.begin(), panel->Traces.end(), [&](const auto& trace) {
    const TraceX x = FindTraceX(Data, *trace);
    return !x.HasValues() || axis.Min <= x.First() + trace->NudgeSeconds - axis.GetSpan();
  });
}

// Mirrors IsPanelAtDataStart: with a last value of 200, a span of 10 and no nudge, true from
// axis.Max 210 upward.
bool CTavlinDoc::IsPanelAtDataEnd(const CTavlinPanel* panel) const {
  if (!panel || panel->Traces.empty()) return false;
  const CTavlinAxis& axis = panel->XAxis;
  return std::all_of(panel->Traces.begin(), panel->Traces.end(), [&](const auto& trace) {
    const TraceX x = FindTraceX(Data, *trace);
    return !x.HasValues() || axis.Max >= x.Last() + trace->NudgeSeconds + axis.GetSpan();
  });
}

// A page without panels answers true, while a single panel without traces makes the whole page
// answer false.
bool CTavlinDoc::IsPageAtDataStart() const {
  return std::all_of(Page.Panels.begin(), Page.Panels.end(),
                     [&](const auto& panel) { return IsPanelAtDataStart(panel.get()); });
}

bool CTavlinDoc::IsPageAtDataEnd() const {
  return std::all_of(Page.Panels.begin(), Page.Panels.end(),
                     [&](const auto& panel) { return IsPanelAtDataEnd(panel.get()); });
}

// Returns 1 even when the warning is held back. ScrollWarningShown is shared with
// CheckScrollPastEnd and AdjustAxisMax, so a warning from one silences the others while it is set.
int CTavlinDoc::CheckScrollPastStart() {
  if (!IsPageAtDataStart()) return 0;
  if (!ScrollWarningShown) Prompts().Warn("Warning - about to scroll past beginning of data");
  ScrollWarningShown = 1;
  return 1;
}

int CTavlinDoc::CheckScrollPastEnd() {
  if (!IsPageAtDataEnd()) return 0;
  if (!ScrollWarningShown) Prompts().Warn("Warning - about to scroll past end of data");
  ScrollWarningShown = 1;
  return 1;
}

CTavlinMarker* CTavlinDoc::AddMarker(CTavlinPanel* panel, const CTavlinMarker& marker, bool keepLabel) {
  if (!panel) return nullptr;
  auto copy = std::make_unique<CTavlinMarker>(marker);
  if (!keepLabel) copy->Label.clear();
  auto& list = panel->Markers;
  auto position = list.begin();
  for (; position != list.end(); ++position) {
    // The list is kept in ascending Start order, so the duplicate search can end here, and a new
    // marker goes after those with an equal Start. Labels play no part in the comparison.
    if ((*position)->Start > copy->Start) break;
    if ((*position)->Start == copy->Start && (*position)->End == copy->End) {
      Prompts().Warn("An identical marker already exists in this graph - marker not added");
      return nullptr;
    }
  }
  // The panel owns the copy; the returned pointer is only borrowed.
  CTavlinMarker* added = list.insert(position, std::move(copy))->get();
  SetModifiedFlag();
  return added;
}

CTavlinMarker* CTavlinDoc::GetSelectedMarker() const {
  for (const auto& panel : Page.Panels) {
    for (const auto& marker : panel->Markers) {
      if (marker->Selected) return marker.get();
    }
  }
  return nullptr;
}

// Compares addresses, so a marker with equal times in another panel does not match.
CTavlinPanel* CTavlinDoc::FindPanelOfMarker(const CTavlinMarker* marker) const {
  for (const auto& panel : Page.Panels) {
    for (const auto& entry : panel->Markers) {
      if (entry.get() == marker) return panel.get();
    }
  }
  return nullptr;
}

void CTavlinDoc::ApplyMarkerRangeToOtherPanels() {
  const CTavlinMarker* marker = GetSelectedMarker();
  if (!marker) return;
  const CTavlinPanel* owner = FindPanelOfMarker(marker);
  const CTavlinData* data = Data.GetDataForName(marker->Data);
  if (!data) return;
  const std::string name = marker->Data;
  const int64_t first = data->SearchRecord(marker->Start, name, 0, -1);
  const int64_t last = data->SearchRecord(marker->End, name, 0, -1);
  for (const auto& panel : Page.Panels) {
    if (panel.get() == owner) continue;
    for (const auto& trace : panel->Traces) {
      trace->FirstPoint = static_cast<int>(std::max<int64_t>(first, 0));
      trace->LastPoint = static_cast<int>(last < 0 ? std::max<int64_t>(data->RecordCount - 1, 0) : last);
    }
  }
}

// The limits are inclusive: a span of exactly 60 gives 39, and 60.5 gives 36.
int CTavlinDoc::GetTimeFormatForSpan(double start, double end, bool allRecords) {
  if (allRecords) return kAnnotateAllRecords;
  const double span = end - start;
  if (span <= 1) return 41;
  if (span <= 60) return 39;
  if (span <= 3600) return 36;
  return kAnnotateTime;
}

CStringListUnique CTavlinDoc::GetUsedFieldNames() const {
  CStringListUnique names;
  for (const auto& variable : Page.Variables) {
    names.AddTailUnique(variable->Field);
    names.AddTailUnique(variable->Control);
  }
  for (const auto& panel : Page.Panels) {
    for (const auto& trace : panel->Traces) {
      for (const std::string* name : {&trace->DataNameX, &trace->DataNameY, &trace->DataNameZ, &trace->DataNameW}) {
        if (!name->empty()) names.AddTailUnique(*name);
      }
    }
  }
  return names;
}

void CTavlinDoc::CopyStyleFrom(const CTavlinDoc* other) {
  if (other) Page.CopyStyle(&other->Page);
}

}  // namespace tavlin
