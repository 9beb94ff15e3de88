/*
 * Holds the helpers that commands use to turn computed values into fields and traces, and the
 * record that takes such additions back. DocumentAdditions notes the sizes of the field, panel and
 * trace lists when it is made; Undo cuts the lists back to those sizes. It must therefore be made
 * before the first addition, and commands may only append in between, apart from traces given up
 * through SetAsideTraces.
 */
#include "app/commands/command_support.h"

#include <algorithm>
#include <limits>

#include "app/document/tavlin_doc.h"
#include "data/readers/text_discovery.h"
#include "data/tavlin_data.h"
#include "platform/try_allocate.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

std::unique_ptr<double[]> ToValueArray(const std::vector<double>& values) {
  auto array = std::make_unique<double[]>(values.size());
  std::copy(values.begin(), values.end(), array.get());
  return array;
}

std::unique_ptr<double[]> TryValueArray(const std::vector<double>& values) {
  std::unique_ptr<double[]> array = TryAllocateArray<double>(values.size());
  if (array) std::copy(values.begin(), values.end(), array.get());
  return array;
}

std::string OutOfMemoryMessage(std::string_view what) {
  return "Unable to allocate enough memory to perform " + std::string(what) + ".";
}

// The panel as it was at the start. The pointer is not owning, so the panel must still exist when
// Undo runs; setAside stays empty until the panel gives up its traces.
struct DocumentAdditions::PanelBefore {
  CTavlinPanel* panel;
  size_t traceCount;
  std::vector<std::unique_ptr<CTavlinTrace>> setAside;
};

DocumentAdditions::DocumentAdditions(CTavlinDoc& doc)
    : doc_(doc), modified_(doc.IsModified()), panelCount_(doc.Page.Panels.size()) {
  for (const auto& data : doc.Data.Data) fieldCounts_.push_back(data->Fields.size());
  for (const auto& panel : doc.Page.Panels) panels_.push_back({panel.get(), panel->Traces.size(), {}});
}

// Defined here because PanelBefore is complete only in this file, and destroying the vector needs
// the complete type.
DocumentAdditions::~DocumentAdditions() = default;

void DocumentAdditions::SetAsideTraces(CTavlinPanel& panel) {
  for (PanelBefore& before : panels_) {
    if (before.panel != &panel) continue;
    // Traces added since the start are dropped; only the first set-aside holds the originals.
    panel.Traces.resize(std::min(panel.Traces.size(), before.traceCount));
    if (before.setAside.empty()) before.setAside = std::move(panel.Traces);
  }
  // Also clears a panel that was added after the start: it has no entry above, and Undo removes it
  // whole.
  panel.DeleteAllTraces();
}

void DocumentAdditions::Undo() {
  for (size_t i = 0; i < fieldCounts_.size() && i < doc_.Data.Data.size(); ++i) {
    doc_.Data.Data[i]->Fields.resize(fieldCounts_[i]);
  }
  // Removes the panels added since; the entries below refer only to panels that stood before them.
  doc_.Page.Panels.resize(std::min(doc_.Page.Panels.size(), panelCount_));
  for (PanelBefore& before : panels_) {
    if (!before.setAside.empty()) {
      before.panel->Traces = std::move(before.setAside);
      before.setAside.clear();
    }
    // For a panel whose traces were never set aside this drops the appended ones: 3 at the start
    // and 5 now leaves the first 3. Restored traces are at most traceCount, so they all stay.
    before.panel->Traces.resize(std::min(before.panel->Traces.size(), before.traceCount));
  }
  doc_.SetModifiedFlag(modified_);
}

std::string DataSetPrefixOf(std::string_view qualifiedName) {
  return DataSetPrefix(CTavlinDataset::GetDataIndex(qualifiedName));
}

// The smallest of the three counts keeps an index valid in both arrays: a data set of 100 records
// with 100 times but 80 values held gives 80.
std::optional<TraceSeries> SeriesOfTrace(const CTavlinDataset& data, const CTavlinTrace& trace) {
  const CTavlinField* time = data.FindField(trace.DataNameX);
  const CTavlinField* values = data.FindField(trace.DataNameY);
  const CTavlinData* timeData = data.GetDataForName(trace.DataNameX);
  if (time == nullptr || values == nullptr || timeData == nullptr || time->Values() == nullptr ||
      values->Values() == nullptr)
    return std::nullopt;
  return TraceSeries{time, values, std::min({timeData->RecordCount, time->RecordsHeld(), values->RecordsHeld()})};
}

CTavlinTrace& AddTraceLike(CTavlinPanel& panel, const CTavlinTrace& source, const std::string& yName) {
  const std::string xName = source.DataNameX;  // copied: adding may move the source
  const int firstPoint = source.FirstPoint, lastPoint = source.LastPoint;
  CTavlinTrace& added = *panel.AddTraceByNames(xName, yName, "", "");
  added.FirstPoint = firstPoint;
  added.LastPoint = lastPoint;
  return added;
}

// With label "avg-" and source "2:Bx" the names tried are "2:avg-Bx", "2:avg-2Bx", "2:avg-3Bx" and
// so on. The name is not reserved, so add the field before asking for another.
std::string UniqueLabelledName(const CTavlinDataset& data, std::string_view label, std::string_view sourceName) {
  const std::string prefix = DataSetPrefixOf(sourceName) + std::string(label);
  const std::string base = CTavlinDataset::StripDataIndex(sourceName);
  std::string name = prefix + base;
  for (int k = 2; data.FindField(name) != nullptr; ++k) name = prefix + std::to_string(k) + base;
  return name;
}

std::vector<std::string> DocumentFieldNames(const CTavlinDoc& doc) {
  std::vector<std::string> names;
  for (const auto& data : doc.Data.Data) {
    for (const auto& field : data->Fields) names.push_back(field->Name);
  }
  return names;
}

std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string joined;
  for (const std::string& text : texts) {
    // Tests the text so far, not the position: empty texts at the front get no separator, while
    // later ones do, so "a", "", "b" joined by "," gives "a,,b".
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
}

namespace {

// Starts inverted, so Found is false until a value has been seen, and the first finite value
// becomes both low and high.
struct Extremes {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool Found() const { return low <= high; }
};

void Widen(Extremes& extremes, const CTavlinField* field, int64_t first, int64_t last) {
  if (field == nullptr || field->Values() == nullptr) return;
  // The records the field holds, not its whole array.
  last = std::min(last, field->RecordsHeld() - 1);
  // The range is clamped to the records held: -5 to 500 with 200 records reads 0 to 199. A range
  // wholly outside reads nothing.
  for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) {
    // The running extreme must stay the first argument: a NaN value then compares false and is
    // passed over, where the other order would let it in.
    extremes.low = std::min(extremes.low, field->Values()[i]);
    extremes.high = std::max(extremes.high, field->Values()[i]);
  }
}

}  // namespace

void FitPanelToTraceValues(CTavlinPanel& panel, const CTavlinDataset& data) {
  Extremes x, y;
  for (const auto& trace : panel.Traces) {
    Widen(x, data.FindField(trace->DataNameX), trace->FirstPoint, trace->LastPoint);
    Widen(y, data.FindField(trace->DataNameY), trace->FirstPoint, trace->LastPoint);
  }
  if (x.Found()) {
    panel.XAxis.Min = x.low;
    panel.XAxis.Max = x.high;
  }
  if (y.Found()) {
    panel.YAxis.Min = y.low;
    panel.YAxis.Max = y.high;
  }
}

}  // namespace tavlin
