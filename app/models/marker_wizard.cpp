/*
 * Finds the stretches of records where one or two conditions on fields hold, and adds a marker for
 * each stretch that is long enough. RunMarkerWizard looks up the fields and relation codes,
 * ScanMarkerRuns turns them into start and end values of the X field, and the document then
 * receives the markers. Conditions are tested on pairs of neighbouring records, so a crossing
 * between two samples is noticed too.
 */
#include "app/models/marker_wizard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "data/tavlin_data.h"
#include "platform/progress.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_marker.h"

namespace tavlin {

namespace {

// Records whose values the field holds: its count, bounded by its array.
int64_t RecordsHeld(const CTavlinField& field) {
  if (!field.Values()) return 0;
  // With 10 values, 4 elements per record and 5 DataPoints, only 2 whole records are held. An
  // element count below 1 is treated as 1, here and in ValueAt.
  const int64_t held = field.ValueCount() / std::max<int64_t>(1, field.DataElements);
  return std::max<int64_t>(0, std::min(field.DataPoints, held));
}

// Value of the record's first element.
double ValueAt(const CTavlinField& field, int64_t record) {
  return field.Values()[record * std::max<int64_t>(1, field.DataElements)];
}

// Reads the following record as well, so the caller must ensure that record + 1 is still held.
bool ConditionHolds(const MarkerCondition& condition, int64_t record) {
  const CTavlinField& field = *condition.field;
  return PairSatisfies(ValueAt(field, record), ValueAt(field, record + 1), condition.relation, condition.level);
}

}  // namespace

int MarkerRelationCode(std::string_view text) {
  for (int code = 0; code < 5; ++code) {
    if (text == kMarkerRelations[code]) return code;
  }
  // PairSatisfies has no case for -1 and returns false, so an unknown relation yields no runs.
  return -1;
}

bool PairSatisfies(double a, double b, int relation, double level) {
  if (a == kUndefinedValue || b == kUndefinedValue) return false;
  switch (relation) {
    case 0: return a > level || b > level;
    case 1: return a >= level || b >= level;
    case 2: return a < level || b < level;
    case 3: return a <= level || b <= level;
    // Relation 4 is a crossing in either direction: 2 then 5 crosses level 3, as does 5 then 2.
    // Two equal values count only when they equal the level.
    case 4: return a > b ? (a >= level && level >= b) : (a <= level && level <= b);
    default: return false;
  }
}

std::vector<MarkerRun> ScanMarkerRuns(const CTavlinField& x, const MarkerCondition& condition,
                                      const MarkerCondition* second, Progress& progress) {
  std::vector<MarkerRun> runs;
  if (!condition.field || (second && !second->field)) return runs;
  // One record index addresses all the fields, so the shortest one limits the scan.
  int64_t n = std::min(RecordsHeld(x), RecordsHeld(*condition.field));
  if (second) n = std::min(n, RecordsHeld(*second->field));
  const auto holds = [&](int64_t j) { return ConditionHolds(condition, j) && (!second || ConditionHolds(*second, j)); };
  const int64_t every = std::max<int64_t>(1, n / 100);
  for (int64_t j = 0; j + 1 < n; ++j) {
    if (j % every == 0) {
      progress.SetStatus(
          format_text("Scanning record %lld of %lld", static_cast<long long>(j), static_cast<long long>(n)));
      progress.StepIt();
    }
    if (!holds(j)) continue;
    const double start = ValueAt(x, j);
    while (j + 1 < n && holds(j)) ++j;
    runs.push_back({start, ValueAt(x, j)});
  }
  return runs;
}

int RunMarkerWizard(CTavlinDoc& doc, CTavlinPanel* current, const MarkerWizardRequest& request, Progress& progress) {
  progress.SetRange(0, 100);
  progress.SetStatus("Initializing...");
  const CTavlinField* x = doc.Data.FindField(request.xField);
  const MarkerCondition first{doc.Data.FindField(request.yField), MarkerRelationCode(request.relation), request.level};
  const MarkerCondition second{doc.Data.FindField(request.secondField), MarkerRelationCode(request.secondRelation),
                               request.secondLevel};
  if (!x) return 0;
  const std::vector<MarkerRun> runs = ScanMarkerRuns(*x, first, request.useSecond ? &second : nullptr, progress);

  Prompter& prompter = doc.Prompts();
  CTavlinMarker marker;
  marker.Label = request.label;
  marker.RegionColor = ColorFromName(request.regionColor, prompter);
  marker.LineColor = ColorFromName(request.lineColor, prompter);
  marker.LineStyle = request.lineStyle;
  marker.DrawCaps = 1;
  marker.IsTime = x->Type == 0 ? 1 : 0;
  int made = 0;
  for (const MarkerRun& run : runs) {
    // The span must exceed the minimum: with 5, a run exactly 5 wide is dropped.
    if (!(std::fabs(run.end - run.start) > request.minimumSpan)) continue;
    marker.Start = run.start;
    marker.End = run.end;
    if (request.allPanels) {
      // Only the first panel's marker is added with keepLabel true.
      bool keepLabel = true;
      for (const auto& panel : doc.Page.Panels) {
        doc.AddMarker(panel.get(), marker, keepLabel);
        keepLabel = false;
      }
    } else if (current) {
      doc.AddMarker(current, marker, true);
    }
    ++made;
  }
  if (made > 0) doc.SetModifiedFlag(true);
  return made;
}

}  // namespace tavlin
