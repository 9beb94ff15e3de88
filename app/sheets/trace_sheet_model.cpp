/*
 * Supplies the trace sheet and the colour bar dialog with field lists, checks and copies between
 * traces. A name typed for an axis is looked up in the collected list, and the field found gives
 * the trace its units. Colour bar values go from the trace to editable text and back through a
 * matching load and store. Nothing is kept between calls, and the lists hand out plain pointers
 * whose objects stay owned by the data set or the panel.
 */
#include "app/sheets/trace_sheet_model.h"

#include <algorithm>

#include "core/strutil/strutil.h"
#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

std::vector<CTavlinField*> CollectFields(const CTavlinDataset& data) {
  std::vector<CTavlinField*> fields;
  for (const auto& set : data.Data) {
    for (const auto& field : set->Fields) fields.push_back(field.get());
  }
  return fields;
}

// Names may repeat across data sets; the first match in list order wins.
CTavlinField* FindListedField(const std::vector<CTavlinField*>& fields, const std::string& name) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const CTavlinField* f) { return f->Name == name; });
  return found == fields.end() ? nullptr : *found;
}

const char* MissingFieldMessage(int axis) {
  switch (axis) {
    case 0: return "You must specify a field name for the X-Axis.";
    case 1: return "You must specify a field name for the Y-Axis.";
    default: return "You must specify a field name for the Z-Axis.";
  }
}

void SetTraceField(CTavlinTrace& trace, int axis, const std::string& name, const CTavlinField* field) {
  std::string* const names[] = {&trace.DataNameX, &trace.DataNameY, &trace.DataNameZ};
  std::string* const units[] = {&trace.DataUnitsX, &trace.DataUnitsY, &trace.DataUnitsZ};
  // Leaves before the arrays are indexed, so an axis outside 0 to 2 changes nothing.
  if (axis < 0 || axis > 2) return;
  *names[axis] = name;
  // Without a listed field the name is still stored and the old units stay.
  if (field) *units[axis] = field->Units;
}

void CopyGapSettingsToPage(const CTavlinTrace& from, const std::vector<CTavlinPanel*>& panels) {
  for (CTavlinPanel* panel : panels) {
    for (auto& trace : panel->Traces) {
      trace->GapTolerance = from.GapTolerance;
      trace->GapUnits = from.GapUnits;
      trace->GapSpan = from.GapSpan;
    }
  }
}

int AddTraceToPanels(const CTavlinTrace& trace, const std::vector<CTavlinPanel*>& panels) {
  int copies = 0;
  for (CTavlinPanel* panel : panels) {
    // Compares addresses, not contents: a panel with an equal copy still gets another. With three
    // panels, one holding the trace itself, the result is 2.
    const bool holds =
        std::any_of(panel->Traces.begin(), panel->Traces.end(), [&](const auto& each) { return each.get() == &trace; });
    if (holds) continue;
    auto copy = std::make_unique<CTavlinTrace>();
    copy->CopyTrace(&trace);
    panel->Traces.push_back(std::move(copy));
    ++copies;
  }
  return copies;
}

std::vector<CTavlinTrace*> SpectraTraces(const CTavlinPanel& panel) {
  std::vector<CTavlinTrace*> traces;
  for (const auto& trace : panel.Traces) {
    if (trace->PlotStyle == 1) traces.push_back(trace.get());
  }
  return traces;
}

// "%g" keeps six significant digits: 0.5 gives "0.5", 1234567 gives "1.23457e+06".
std::string GText(double value) { return format_text("%g", value); }

ColorBarFields LoadColorBar(const CTavlinTrace& trace, Prompter& prompter) {
  ColorBarFields fields;
  fields.minText = GText(trace.MinVal);
  fields.maxText = GText(trace.MaxVal);
  fields.colorTable = trace.ColorTableID;
  fields.scaling = trace.DataScale;
  fields.placement = trace.ColorBarPlace;
  fields.styleText = AnnotationStyleKeyword(trace.BarAnnotateStyle, prompter);
  fields.label = trace.BarLabel;
  return fields;
}

void StoreColorBar(const ColorBarFields& fields, CTavlinTrace& trace, Prompter& prompter) {
  trace.MaxVal = parse_leading_double(fields.maxText);
  trace.MinVal = parse_leading_double(fields.minText);
  trace.ColorTableID = fields.colorTable;
  // A choice of -1 keeps the trace's value; the colour table above has no such guard and is stored
  // as given.
  if (fields.placement >= 0) trace.ColorBarPlace = fields.placement;
  if (fields.scaling >= 0) trace.DataScale = fields.scaling;
  trace.BarAnnotateStyle = ParseAnnotationStyle(fields.styleText, prompter);
  trace.BarLabel = fields.label;
}

}  // namespace tavlin
