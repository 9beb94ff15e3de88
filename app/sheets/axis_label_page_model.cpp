/*
 * Loads and commits the text, orientation and margin of an axis label, and proposes a default
 * text. Axis 1 uses the panel's Y members and axis 0 its X members; for other axes loading gives
 * nothing and committing changes nothing.
 */
#include "app/sheets/axis_label_page_model.h"

#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

struct LabelMembers {
  std::string* text;
  int* orientation;
  int* margin;
};

// Every axis but 1 falls through to the X label, so callers must check AxisHasLabel first. The
// pointers lead into the panel and are valid only as long as it is.
LabelMembers LabelOf(CTavlinPanel& panel, int axis) {
  if (axis == 1) return {&panel.LabelTextY, &panel.LabelOrientationY, &panel.LabelMarginY};
  return {&panel.LabelTextX, &panel.LabelOrientationX, &panel.LabelMarginX};
}

}  // namespace

bool AxisHasLabel(int axis) { return axis == 0 || axis == 1; }

std::optional<AxisLabelFields> LoadAxisLabel(const CTavlinPanel& panel, int axis) {
  if (!AxisHasLabel(axis)) return std::nullopt;
  if (axis == 1)
    return AxisLabelFields{panel.LabelTextY, panel.LabelOrientationY == kHorizontalLabel, panel.LabelMarginY};
  return AxisLabelFields{panel.LabelTextX, panel.LabelOrientationX == kHorizontalLabel, panel.LabelMarginX};
}

// Leaves the label's text untouched, so orientation and margin can be applied alone.
void CommitAxisLabelLayout(const AxisLabelFields& fields, CTavlinPanel& panel, int axis) {
  if (!AxisHasLabel(axis)) return;
  const LabelMembers label = LabelOf(panel, axis);
  *label.orientation = fields.horizontal ? kHorizontalLabel : kVerticalLabel;
  *label.margin = fields.margin;
}

void CommitAxisLabel(const AxisLabelFields& fields, CTavlinPanel& panel, int axis) {
  if (!AxisHasLabel(axis)) return;
  *LabelOf(panel, axis).text = fields.text;
  CommitAxisLabelLayout(fields, panel, axis);
}

std::optional<std::string> DefaultAxisLabel(const CTavlinPanel& panel, int axis, bool withUnits) {
  if (axis == 1) return panel.BuildYLabelText(withUnits);
  // Without this test, back() on an empty list would be undefined. The X default is the last
  // trace's name, and withUnits affects only the Y label.
  if (panel.Traces.empty()) return std::nullopt;
  return panel.Traces.back()->DataNameX;
}

}  // namespace tavlin
