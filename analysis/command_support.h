#pragma once
// What the analysis commands share: handing computed values to new fields, naming them in
// the data set of their source, and the extremes of a panel's traces.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CTavlinDataset;
class CTavlinPanel;

// A fresh array holding the values (for a new field to own).
std::unique_ptr<double[]> ToValueArray(const std::vector<double>& values);

// "%d:" of the data set a qualified name addresses, empty for data set 1.
std::string DataSetPrefixOf(std::string_view qualifiedName);

// Sets the panel's X and Y axis ranges to the smallest and largest values of its traces
// over records FirstPoint .. LastPoint; an axis without any value keeps its range.
void FitPanelToTraceValues(CTavlinPanel& panel, const CTavlinDataset& data);

}  // namespace tavlin
