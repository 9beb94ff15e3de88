#pragma once
// What the axis label page edits: the label text beside the X or Y axis of a panel, its
// orientation and margin. The panel keeps no Z-axis label, so for the Z axis there is
// nothing to load or store.
#include <optional>
#include <string>

namespace tavlin {

class CTavlinPanel;

struct AxisLabelFields {
  std::string text;
  bool horizontal = true;
  int margin = 0;  // points
};

// Escapements of the label in tenths of a degree.
constexpr int kHorizontalLabel = 0;
constexpr int kVerticalLabel = 900;

bool AxisHasLabel(int axis);
// Nothing for the Z axis.
std::optional<AxisLabelFields> LoadAxisLabel(const CTavlinPanel& panel, int axis);
void CommitAxisLabel(const AxisLabelFields& fields, CTavlinPanel& panel, int axis);
// What "Set All Panels" copies: orientation and margin, never the text.
void CommitAxisLabelLayout(const AxisLabelFields& fields, CTavlinPanel& panel, int axis);
// The label built from the panel's traces: for Y the names (with units when asked), for X
// the X name of the last trace; nothing when the panel has no traces.
std::optional<std::string> DefaultAxisLabel(const CTavlinPanel& panel, int axis, bool withUnits);

}  // namespace tavlin
