#pragma once
// What the analysis commands share: handing computed values to new fields, naming them in
// the data set of their source, and the extremes of a panel's traces.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/try_allocate.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinDoc;
class CTavlinField;
class CTavlinPanel;
class CTavlinTrace;

// A fresh array holding the values (for a new field to own).
std::unique_ptr<double[]> ToValueArray(const std::vector<double>& values);

// ToValueArray for values as large as the data: null when memory is short.
std::unique_ptr<double[]> TryValueArray(const std::vector<double>& values);

// The values `kernel` returns, as a field array: null when memory ran out in the kernel or
// for the array.
template <class Kernel>
std::unique_ptr<double[]> TryKernelValueArray(Kernel&& kernel) {
  std::unique_ptr<double[]> array;
  if (!TryAllocating([&] { array = TryValueArray(kernel()); })) return {};
  return array;
}

// "Unable to allocate enough memory to perform " + what + ".", the message of a command
// whose working arrays could not be had.
std::string OutOfMemoryMessage(std::string_view what);

// What a command adds to a document's existing data sets and page, taken back on Cancel or
// failure: the fields, panels and traces appended since it was made, and the traces a panel
// gave up for the new ones; the modified flag as it was.
class DocumentAdditions {
 public:
  explicit DocumentAdditions(CTavlinDoc& doc);
  DocumentAdditions(const DocumentAdditions&) = delete;
  DocumentAdditions& operator=(const DocumentAdditions&) = delete;
  ~DocumentAdditions();

  // Empties the panel; Undo gives its traces back.
  void SetAsideTraces(CTavlinPanel& panel);
  void Undo();

 private:
  struct PanelBefore;
  CTavlinDoc& doc_;
  bool modified_;
  size_t panelCount_;
  std::vector<size_t> fieldCounts_;
  std::vector<PanelBefore> panels_;
};

// "%d:" of the data set a qualified name addresses, empty for data set 1.
std::string DataSetPrefixOf(std::string_view qualifiedName);

// The name of a field derived from a source field: the source's data-set prefix, the
// label, a counter ("", 2, 3, ... until the name is free) and the source name.
std::string UniqueLabelledName(const CTavlinDataset& data, std::string_view label, std::string_view sourceName);

// The loaded X (time) and Y fields of a trace and the records both hold within the X
// field's data set; nothing when a field or its values are missing.
struct TraceSeries {
  const CTavlinField* time;
  const CTavlinField* values;
  int64_t count;
};
std::optional<TraceSeries> SeriesOfTrace(const CTavlinDataset& data, const CTavlinTrace& trace);

// Appends to the panel a trace of the field against the source trace's X over the same
// records (the source may be a trace of the same panel).
CTavlinTrace& AddTraceLike(CTavlinPanel& panel, const CTavlinTrace& source, const std::string& yName);

// Every field of every data set, by the name it holds, in data-set order.
std::vector<std::string> DocumentFieldNames(const CTavlinDoc& doc);

// The texts with the separator between them.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator);

// Sets the panel's X and Y axis ranges to the smallest and largest values of its traces
// over records FirstPoint .. LastPoint; an axis without any value keeps its range.
void FitPanelToTraceValues(CTavlinPanel& panel, const CTavlinDataset& data);

}  // namespace tavlin
