#pragma once
// The variable table beneath the bottom panel of each column: one row per page
// variable, its value at every X label time of the column's bottom panel.
#include <vector>

#include "app/view/page_layout.h"
#include "platform/device_context.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinPage;
class CTavlinPanel;

// The label times of the table under a panel: the axis's computed annotation times when
// it has them, else from Min + FirstAnnotation, every Annotate seconds up to Max.
std::vector<double> VariableLabelTimes(const CTavlinPanel& host);

// The top of a variable's row (0 the first) in the table beneath a host panel.
int VariableRowTop(const DeviceContext& dc, const CTavlinPage& page, const ViewGeometry& view, const CTavlinPanel& host,
                   size_t row, int gutterShift);

// Draws the tables of the page; false when a variable could not be shown (no trace in
// its column's bottom panel, or a field that does not exist). Never prompts.
bool DrawVariableTable(DeviceContext& dc, const CTavlinPage& page, const CTavlinDataset& data, const ViewGeometry& view,
                       int gutterShift);

}  // namespace tavlin
