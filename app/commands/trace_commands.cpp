/*
 * Derives new fields from the traces of one panel, either derivatives or copies with the mean
 * taken out, and tabulates trace statistics without changing the document. The two deriving
 * commands follow one pattern: a DocumentAdditions is opened before the first field is added, then
 * a helper adds a field and a trace plotting it for one trace at a time. A helper returns false
 * just for lack of memory, and TakeBack then undoes the additions of the whole run; a trace it
 * cannot use counts as true and is passed over. FinishTraceCommand follows once the loop is
 * through.
 */
#include "app/commands/trace_commands.h"

#include <algorithm>

#include "analysis/filters.h"
#include "analysis/statistics.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

// A trace of this style has its values in its Z field instead of Y, so the style is tested before
// a field is looked up.
constexpr int kSpectraStyle = 1;
constexpr const char* kSelectPanel = "Select a panel.";

void FinishTraceCommand(CTavlinDoc& doc) {
  doc.UpdateAllPanels();
  doc.SetModifiedFlag();
  doc.Host().UpdateAllViews();
}

// False, with nothing added, when memory is short.
bool AddDerivative(CTavlinDoc& doc, CTavlinPanel& panel, const CTavlinTrace& trace) {
  const CTavlinField* yField = doc.Data.FindField(trace.DataNameY);
  const CTavlinField* xField = doc.Data.FindField(trace.DataNameX);
  // True keeps the caller's loop going; false here would undo the derivatives already made for
  // other traces.
  if (yField == nullptr || xField == nullptr || yField->Values() == nullptr || xField->Values() == nullptr) return true;
  // Y and X can differ in length, and pairs exist up to the shorter one: 100 Y values against 98 X
  // values give 98.
  const int64_t count = std::min(yField->ValueCount(), xField->ValueCount());
  std::unique_ptr<double[]> values =
      TryKernelValueArray([&] { return Derivative(xField->Values(), yField->Values(), count); });
  if (!values) return false;
  const std::string name =
      doc.Data.MakeUniqueFieldName(DataSetPrefixOf(trace.DataNameY) + CTavlinDataset::StripDataIndex(trace.DataNameY) +
                                   "_d" + CTavlinDataset::StripDataIndex(trace.DataNameX));
  // One value per record whatever the source holds, so the array and its count agree.
  CTavlinField model;
  model.CopyAttributes(yField);
  model.DataElements = 1;
  // The field takes over the array, and it is added before the trace that refers to it by name.
  doc.Data.AddFieldLike(name, model, count, std::move(values), 1);
  AddTraceLike(panel, trace, name);
  return true;
}

// False, with nothing added, when memory is short.
bool AddCentredCopy(CTavlinDoc& doc, CTavlinPanel& panel, const CTavlinTrace& trace) {
  const CTavlinField* source = doc.Data.FindField(trace.PlotStyle == kSpectraStyle ? trace.DataNameZ : trace.DataNameY);
  if (source == nullptr || source->Values() == nullptr) return true;
  const auto count = static_cast<size_t>(source->ValueCount());
  std::unique_ptr<double[]> values = TryAllocateArray<double>(count);
  if (!values) return false;
  std::copy(source->Values(), source->Values() + count, values.get());
  // Without a usable value there is no mean. Returning before a name is made leaves the document
  // as it was, and the array frees itself.
  if (!SubtractMean(values.get(), static_cast<int64_t>(count))) return true;
  const std::string name = doc.Data.MakeUniqueFieldName(source->Name + "_SubAvg");
  // The copy above covers every element, while the new field is sized in records: 12 values of 3
  // elements each are 4 records.
  const int64_t records = source->ValueCount() / std::max<int64_t>(source->DataElements, 1);
  doc.Data.AddFieldLike(name, *source, records, std::move(values), 1);
  AddTraceLike(panel, trace, name);
  return true;
}

// Memory ran short for a trace: what the command added goes, and the user is told.
CommandOutcome TakeBack(CTavlinDoc& doc, DocumentAdditions& additions, std::string_view what) {
  additions.Undo();
  doc.Prompts().Warn(OutOfMemoryMessage(what));
  return CommandOutcome::Failed;
}

// Turns an inclusive record range into a half-open range of values, clamped to what the field
// holds. With 3 elements per record, records 2 to 4 become values 6 up to but not including 15,
// and Points is 9 / 3 = 3.
StatisticsRow RowOf(const CTavlinField& field, int64_t firstRecord, int64_t lastRecord) {
  const int64_t elements = std::max<int64_t>(field.DataElements, 1);
  const int64_t start = std::clamp<int64_t>(firstRecord * elements, 0, field.ValueCount());
  const int64_t stop = std::clamp<int64_t>((lastRecord + 1) * elements, start, field.ValueCount());
  // These figures are shown when nothing could be computed: zeros, with the minimum above the
  // maximum.
  SeriesStatistics s{0, 0, 0, 1e99, -1e99};
  if (field.Values() != nullptr) {
    if (auto computed = ComputeStatistics(field.Values() + start, stop - start)) s = *computed;
  }
  // Points is the number of records in the range, fill values or not: it tells how much of
  // the trace the row covers, while the other figures leave fill values out.
  return {field.Name,
          std::to_string((stop - start) / elements),
          format_text("%g", s.mean),
          format_text("%g", s.standardDeviation),
          format_text("%g", s.minimum),
          format_text("%g", s.maximum),
          elements == 1 ? std::string("Array") : std::to_string(elements) + " element vector"};
}

}  // namespace

CommandOutcome DifferentiateTraces(CTavlinDoc& doc, CTavlinPanel* currentPanel) {
  if (currentPanel == nullptr) {
    doc.Prompts().Warn(kSelectPanel);
    return CommandOutcome::Failed;
  }
  DocumentAdditions additions(doc);
  // The index starts from the count before any addition, and the reference is to the trace itself,
  // not to its slot in the list, so it holds while the list grows.
  for (size_t i = currentPanel->Traces.size(); i-- > 0;) {
    const CTavlinTrace& trace = *currentPanel->Traces[i];
    if (trace.PlotStyle == kSpectraStyle) {
      doc.Prompts().Warn("Cannot do derivatives of Spectra.");
      continue;
    }
    if (!AddDerivative(doc, *currentPanel, trace)) return TakeBack(doc, additions, "derivative");
  }
  FinishTraceCommand(doc);
  return CommandOutcome::Done;
}

CommandOutcome SubtractAverages(CTavlinDoc& doc, CTavlinPanel* currentPanel) {
  if (currentPanel == nullptr) {
    doc.Prompts().Warn(kSelectPanel);
    return CommandOutcome::Failed;
  }
  DocumentAdditions additions(doc);
  // The count is fixed before the loop because each copy adds a trace to the same panel; a live
  // count could take the new copies as sources too.
  const size_t traceCount = currentPanel->Traces.size();
  for (size_t i = 0; i < traceCount; ++i) {
    const int style = currentPanel->Traces[i]->PlotStyle;
    if (style >= 0 && style <= 2 && !AddCentredCopy(doc, *currentPanel, *currentPanel->Traces[i])) {
      return TakeBack(doc, additions, "average subtraction");
    }
  }
  FinishTraceCommand(doc);
  return CommandOutcome::Done;
}

std::optional<std::vector<StatisticsRow>> TraceStatistics(const CTavlinDoc& doc, const CTavlinPanel* currentPanel) {
  if (currentPanel == nullptr) {
    doc.Prompts().Warn(kSelectPanel);
    return std::nullopt;
  }
  std::vector<StatisticsRow> rows;
  for (const auto& trace : currentPanel->Traces) {
    const bool spectra = trace->PlotStyle == kSpectraStyle;
    const CTavlinField* field = doc.Data.FindField(spectra ? trace->DataNameZ : trace->DataNameY);
    if (field == nullptr) continue;
    const int64_t recordsHeld = field->ValueCount() / std::max<int64_t>(field->DataElements, 1);
    // An empty spectra field gives a last record of -1, which RowOf turns into an empty range and
    // 0 points.
    rows.push_back(spectra ? RowOf(*field, 0, recordsHeld - 1) : RowOf(*field, trace->FirstPoint, trace->LastPoint));
  }
  return rows;
}

}  // namespace tavlin
