#pragma once
// Axis ranges of a page's panels: autoscaling from the data, fixed widths centred on the
// data, a common Y step for the whole page, and the data range and mean searches they use.
// See docs/axis-ranges.md.
#include <cmath>

#include "platform/prompts.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinPage;
class CTavlinPanel;

// Floor of the value, or its ceiling when the fraction is 0.5 or more.
inline double RoundHalfUp(double value) {
  const double floor = std::floor(value);
  return value - floor >= 0.5 ? floor + 1 : floor;
}
// A step that moves on: positive and finite.
inline bool UsableStep(double step) { return std::isfinite(step) && step > 0; }
// 1, 2, 4, 5, 8 or 10 times a power of ten near s (a mantissa of 3 becomes 2).
double NiceStep(double s);

// The ranges of every panel of the page, then the common Y step when the page asks for it.
// The updates show their messages ("Data error: ...") once each after they are done,
// never halfway.
void UpdateAllPanels(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter);
void UpdatePanel(CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter);
// axis: 0 X, 1 Y.
void UpdateAxisRange(int axis, CTavlinPanel& panel, const CTavlinDataset& data, Prompter& prompter);
void EqualizeYScales(CTavlinPage& page, const CTavlinDataset& data, Prompter& prompter);

// The extremes of the panel's values along the axis, within [windowLow, windowHigh] when
// they differ, widened by the axis's RangeMargin; the axis's own range when nothing counts.
void GetPanelDataRange(const CTavlinPanel& panel, int axis, double windowLow, double windowHigh, double& minimum,
                       double& maximum, const CTavlinDataset& data, Prompter& prompter);
// The mean of the panel's values along the axis; the middle of the axis range when none.
void GetPanelDataMean(const CTavlinPanel& panel, int axis, double& mean, const CTavlinDataset& data);

}  // namespace tavlin
