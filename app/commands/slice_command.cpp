#include "app/commands/slice_command.h"

#include <algorithm>

#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/time/time_lib.h"
#include "plot/annotation.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

constexpr int kSpectraStyle = 1;

// The first index whose value is at least `at`, or -1.
int64_t FirstAtOrAbove(const CTavlinField& field, double at) {
  const double* values = field.Values();
  for (int64_t i = 0; i < field.ValueCount(); ++i) {
    if (values[i] >= at) return i;
  }
  return -1;
}

struct SliceValues {
  std::vector<double> x, y;
};

// Along the cut coordinate's own field: the other coordinate's values and the matrix
// values at index `at` of the cut.
SliceValues Cut(const CTavlinField& other, const CTavlinField& matrix, int64_t bins, int64_t at,
                SliceDirection direction) {
  SliceValues slice;
  slice.x.assign(other.Values(), other.Values() + other.ValueCount());
  const double* z = matrix.Values();
  const int64_t records = matrix.ValueCount() / std::max<int64_t>(bins, 1);
  if (direction == SliceDirection::Vertical) {
    const int64_t start = at * bins;
    slice.y.assign(z + start, z + std::min(start + bins, matrix.ValueCount()));
  } else {
    for (int64_t r = 0; r < records; ++r) slice.y.push_back(z[r * bins + at]);
  }
  const size_t count = std::min(slice.x.size(), slice.y.size());
  slice.x.resize(count);
  slice.y.resize(count);
  return slice;
}

std::string AddSliceField(CTavlinDoc& target, const CTavlinField& model, const std::vector<double>& values) {
  const std::string name = target.Data.MakeUniqueFieldName(CTavlinDataset::StripDataIndex(model.Name));
  CTavlinField* field =
      target.Data.AddField(name, model.Units, static_cast<int64_t>(values.size()), ToValueArray(values), 1);
  field->Type = model.Type;
  return name;
}

// An axis from the first to the last value, annotated in the style given and with the
// date settings of `dates`.
void SetSliceAxis(CTavlinAxis& axis, const CTavlinAxis& dates, int annotateStyle, const std::vector<double>& values) {
  axis.AnnotateStyle = annotateStyle;
  axis.DateFormat = dates.DateFormat;
  axis.ShowDate = dates.ShowDate;
  axis.Autorange = 0;
  axis.Min = values.front();
  axis.Max = values.back();
}

void AddSlicePanel(CTavlinDoc& target, const CTavlinAxis& cutAxis, const CTavlinTrace& source,
                   const CTavlinField& xModel, const CTavlinField& yModel, const SliceValues& slice) {
  const std::string xName = AddSliceField(target, xModel, slice.x);
  const std::string yName = AddSliceField(target, yModel, slice.y);
  CTavlinPanel& panel = *target.Page.AddPanel();
  SetSliceAxis(panel.XAxis, cutAxis, cutAxis.AnnotateStyle, slice.x);
  SetSliceAxis(panel.YAxis, CTavlinAxis(), source.BarAnnotateStyle, slice.y);
  CTavlinTrace& trace = *panel.AddTraceByNames(xName, yName, "", "");
  trace.FirstPoint = 0;
  trace.LastPoint = static_cast<int>(slice.x.size() - 1);
  trace.DataTypeX = xModel.Type;
  trace.DataTypeY = yModel.Type;
  panel.LabelTextY = panel.YDataNames();
  panel.LabelTextX = panel.XDataNames();
}

}  // namespace

void FillSliceDocument(const CTavlinDoc& source, int firstPanel, int lastPanel, double x, double y,
                       SliceDirection direction, CTavlinDoc& target) {
  target.Page.CopyVariablesAndOptions(&source.Page);
  const auto& panels = source.Page.Panels;
  if (firstPanel < 0) {
    firstPanel = 0;
    lastPanel = static_cast<int>(panels.size()) - 1;
  }
  lastPanel = std::min(lastPanel, static_cast<int>(panels.size()) - 1);
  const bool vertical = direction == SliceDirection::Vertical;
  std::string sliceText;
  for (int p = std::max(firstPanel, 0); p <= lastPanel; ++p) {
    const CTavlinPanel& panel = *panels[static_cast<size_t>(p)];
    for (const auto& trace : panel.Traces) {
      if (trace->PlotStyle != kSpectraStyle) continue;
      const CTavlinField* xField = source.Data.FindField(trace->DataNameX);
      const CTavlinField* yField = source.Data.FindField(trace->DataNameY);
      const CTavlinField* zField = source.Data.FindField(trace->DataNameZ);
      if (xField == nullptr || yField == nullptr || zField == nullptr || xField->Values() == nullptr ||
          yField->Values() == nullptr || zField->Values() == nullptr)
        continue;
      const CTavlinField& cut = vertical ? *xField : *yField;
      const double at = vertical ? x : y;
      const int style = vertical ? panel.XAxis.AnnotateStyle : panel.YAxis.AnnotateStyle;
      const std::string value = cut.Type != 0 ? FormatAnnotation(at, style) : time_to_text(at, 0);
      sliceText = CTavlinDataset::StripDataIndex(cut.Name) + " = " + value;
      const int64_t index = FirstAtOrAbove(cut, at);
      if (index < 0) continue;
      const CTavlinField& other = vertical ? *yField : *xField;
      const SliceValues slice = Cut(other, *zField, yField->ValueCount(), index, direction);
      if (slice.x.empty()) continue;
      AddSlicePanel(target, vertical ? panel.YAxis : panel.XAxis, *trace, other, *zField, slice);
    }
  }
  target.Page.Options.TitleString = source.Page.Options.TitleString + "(" + sliceText + ")";
  target.UpdateAllPanels();
  for (const auto& panel : target.Page.Panels) {
    if (panel->Traces.empty()) continue;
    const bool timeX = panel->Traces.back()->DataTypeX == 0;
    panel->XAxis.AnnotateStyle = CTavlinDoc::GetTimeFormatForSpan(panel->XAxis.Min, panel->XAxis.Max, !timeX);
    if (timeX) panel->XAxis.Tick.SetTimeIntervalsForSpan(panel->XAxis.Max - panel->XAxis.Min);
  }
  target.UpdateAllPanels();
}

}  // namespace tavlin
