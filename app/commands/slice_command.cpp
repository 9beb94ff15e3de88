/*
 * Cuts spectra matrices along one coordinate and lays the result out as line panels in a second
 * document. FillSliceDocument walks the chosen panels and hands spectra traces to SliceTrace,
 * which finds the index of the cut, lets Cut copy the values there and has AddSlicePanel store
 * them as two fields with a panel and a trace. A false result on this path means short memory
 * alone; a trace with nothing to cut counts as success. The text of the cut travels back by
 * reference and ends up in the title.
 */
#include "app/commands/slice_command.h"

#include <algorithm>
#include <memory>
#include <optional>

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
    // A point between two values takes the next one: for 10, 20, 30 and `at` 12 the index is 1. A
    // point below the first value gives 0, a point above them all -1.
    if (values[i] >= at) return i;
  }
  return -1;
}

struct SliceValues {
  std::vector<double> x, y;
};

// Along the cut coordinate's own field: the other coordinate's values and the matrix
// values at index `at` of the cut; nothing when memory is short.
std::optional<SliceValues> Cut(const CTavlinField& other, const CTavlinField& matrix, int64_t bins, int64_t at,
                               SliceDirection direction) {
  const double* z = matrix.Values();
  const bool vertical = direction == SliceDirection::Vertical;
  // The matrix holds `bins` values per record, one record after another. With 4 bins and `at` 2, a
  // vertical cut reads the run 8 to 11, a horizontal cut elements 2, 6, 10 and so on.
  const int64_t start = at * bins;
  const int64_t available = vertical ? std::clamp<int64_t>(matrix.ValueCount() - start, 0, bins)
                                     : matrix.ValueCount() / std::max<int64_t>(bins, 1);
  // A matrix shorter than its coordinates shortens the slice, so no read leaves the array; the
  // lower bound of 0 keeps the cast to size_t from wrapping.
  const auto count = static_cast<size_t>(std::max<int64_t>(std::min(other.ValueCount(), available), 0));
  SliceValues slice;
  if (!TryAllocate(slice.x, count) || !TryAllocate(slice.y, count)) return std::nullopt;
  std::copy_n(other.Values(), count, slice.x.begin());
  for (size_t i = 0; i < count; ++i) {
    const auto k = static_cast<int64_t>(i);
    slice.y[i] = vertical ? z[start + k] : z[k * bins + at];
  }
  return slice;
}

// Returns the name as stored, which can differ from the model's; the trace must be built with this
// one. The type is copied because it tells times (0) from other values.
std::string AddSliceField(CTavlinDoc& target, const CTavlinField& model, int64_t count,
                          std::unique_ptr<double[]> values) {
  const std::string name = target.Data.MakeUniqueFieldName(CTavlinDataset::StripDataIndex(model.Name));
  CTavlinField* field = target.Data.AddField(name, model.Units, count, std::move(values), 1);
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
  // Needs at least one value; SliceTrace stops before this for an empty slice.
  axis.Min = values.front();
  axis.Max = values.back();
}

// False, with nothing added, when memory is short for the slice's fields.
bool AddSlicePanel(CTavlinDoc& target, const CTavlinAxis& cutAxis, const CTavlinTrace& source,
                   const CTavlinField& xModel, const CTavlinField& yModel, const SliceValues& slice) {
  // Both arrays are made before the target is touched, so a shortage leaves no lone field behind.
  std::unique_ptr<double[]> xValues = TryValueArray(slice.x), yValues = TryValueArray(slice.y);
  if (!xValues || !yValues) return false;
  const auto count = static_cast<int64_t>(slice.x.size());
  const std::string xName = AddSliceField(target, xModel, count, std::move(xValues));
  const std::string yName = AddSliceField(target, yModel, count, std::move(yValues));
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
  return true;
}

// The slice of one spectra trace as a panel of the target; `sliceText` becomes its
// "name = value". False when memory is short (nothing added).
bool SliceTrace(const CTavlinDoc& source, const CTavlinPanel& panel, const CTavlinTrace& trace, double x, double y,
                SliceDirection direction, CTavlinDoc& target, std::string& sliceText) {
  const CTavlinField* xField = source.Data.FindField(trace.DataNameX);
  const CTavlinField* yField = source.Data.FindField(trace.DataNameY);
  const CTavlinField* zField = source.Data.FindField(trace.DataNameZ);
  // Fields that are missing or hold no values are skipped and not treated as a shortage, so the
  // other traces are still sliced.
  if (xField == nullptr || yField == nullptr || zField == nullptr || xField->Values() == nullptr ||
      yField->Values() == nullptr || zField->Values() == nullptr)
    return true;
  const bool vertical = direction == SliceDirection::Vertical;
  const CTavlinField& cut = vertical ? *xField : *yField;
  const double at = vertical ? x : y;
  const int style = vertical ? panel.XAxis.AnnotateStyle : panel.YAxis.AnnotateStyle;
  const std::string value = cut.Type != 0 ? FormatAnnotation(at, style) : time_to_text(at, 0);
  // Set before the search for the index, so the title tells the cut even if this trace yields no
  // panel.
  sliceText = CTavlinDataset::StripDataIndex(cut.Name) + " = " + value;
  const int64_t index = FirstAtOrAbove(cut, at);
  if (index < 0) return true;
  const CTavlinField& other = vertical ? *yField : *xField;
  const std::optional<SliceValues> slice = Cut(other, *zField, yField->ValueCount(), index, direction);
  if (!slice) return false;
  // The slice runs along the coordinate that was not cut, so its X axis takes the settings of that
  // coordinate's axis: the Y axis for a vertical slice.
  return slice->x.empty() || AddSlicePanel(target, vertical ? panel.YAxis : panel.XAxis, trace, other, *zField, *slice);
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
  std::string sliceText;
  bool memoryShort = false;
  for (int p = std::max(firstPanel, 0); p <= lastPanel && !memoryShort; ++p) {
    const CTavlinPanel& panel = *panels[static_cast<size_t>(p)];
    for (const auto& trace : panel.Traces) {
      if (trace->PlotStyle != kSpectraStyle) continue;
      if (!SliceTrace(source, panel, *trace, x, y, direction, target, sliceText)) {
        source.Prompts().Warn(OutOfMemoryMessage("slice"));
        // The flag ends the outer loop and the break the inner one, so the warning is given once.
        memoryShort = true;
        break;
      }
    }
  }
  target.Page.Options.TitleString = source.Page.Options.TitleString + "(" + sliceText + ")";
  target.UpdateAllPanels();
  for (const auto& panel : target.Page.Panels) {
    if (panel->Traces.empty()) continue;
    const bool timeX = panel->Traces.back()->DataTypeX == 0;
    // The style and ticks follow from the axis limits, so they are chosen after the first update,
    // and the second one lets the panels take them in.
    panel->XAxis.AnnotateStyle = CTavlinDoc::GetTimeFormatForSpan(panel->XAxis.Min, panel->XAxis.Max, !timeX);
    if (timeX) panel->XAxis.Tick.SetTimeIntervalsForSpan(panel->XAxis.Max - panel->XAxis.Min);
  }
  target.UpdateAllPanels();
}

}  // namespace tavlin
