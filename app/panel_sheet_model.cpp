/*
 * Converts between a panel's stored values and what its sheet shows: lengths to points, grid lines
 * to names and check marks, clip bits to flags. Loading reads the shared look of the grid lines
 * from the X axis alone, and committing writes it to both axes, so the two agree after a commit.
 * The prompter receives the warnings when a line style has no match.
 */
#include "app/panel_sheet_model.h"

#include <array>
#include <cmath>

#include "platform/prompts.h"
#include "plot/named_colors.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

// The position in this array is the style code stored in the grid, so reordering the names would
// change the look of existing panels.
constexpr std::array<const char*, 5> kGridStyleNames = {"solid", "dashed", "dotted", "dot-dash", "dot-dot-dash"};

std::string StyleName(int style, const char* message, Prompter& prompter) {
  if (style >= 0 && style < static_cast<int>(kGridStyleNames.size()))
    return kGridStyleNames[static_cast<size_t>(style)];
  prompter.Warn(message);
  return kGridStyleNames[0];
}

// The comparison is exact, including case; a name that is not listed warns and gives code 0,
// solid.
int StyleCode(const std::string& name, const char* message, Prompter& prompter) {
  for (size_t code = 0; code < kGridStyleNames.size(); ++code) {
    if (name == kGridStyleNames[code]) return static_cast<int>(code);
  }
  prompter.Warn(message);
  return 0;
}

}  // namespace

// The cast drops the fraction: 1.5 in. gives 108, 10 mm gives 28.35 and so 28. A unit outside the
// enum counts as points.
int LengthToPoints(double value, int unit) {
  static constexpr std::array<double, 4> kPointsPerUnit = {72.0, 72.0 / 2.54, 72.0 / 25.4, 1.0};
  const double factor = unit >= 0 && unit <= kPoints ? kPointsPerUnit[static_cast<size_t>(unit)] : 1.0;
  return static_cast<int>(value * factor);
}

// At 96 pixels per inch, 100 pixels give 75 points and 101 give 75.75, rounded up to 76. Without a
// positive resolution the pixel count is returned as it is.
int PixelsToPoints(int pixels, int pixelsPerInch) {
  if (pixelsPerInch <= 0) return pixels;
  return static_cast<int>(std::ceil(pixels * 72.0 / pixelsPerInch));
}

// In a grid, the members ending in X describe the major lines and those ending in Y the minor
// ones; the axis that owns the grid decides between vertical and horizontal. So y.ShowX means
// major horizontal lines.
PanelGridFields LoadPanelGrid(const CTavlinPanel& panel, Prompter& prompter) {
  const CTavlinGrid& x = panel.XAxis.Grid;
  const CTavlinGrid& y = panel.YAxis.Grid;
  PanelGridFields fields;
  fields.major = {ColorName(x.ColorX, prompter),
                  StyleName(x.StyleX, "No match for major grid line styles - choosing solid", prompter),
                  static_cast<double>(x.WidthX), x.ShowX != 0, y.ShowX != 0};
  fields.minor = {ColorName(x.ColorY, prompter),
                  StyleName(x.StyleY, "No match for minor grid line styles - choosing solid", prompter),
                  static_cast<double>(x.WidthY), x.ShowY != 0, y.ShowY != 0};
  fields.outline = panel.PanelThickness;
  return fields;
}

void CommitPanelGrid(const PanelGridFields& fields, CTavlinPanel& panel, Prompter& prompter) {
  panel.PanelThickness = fields.outline;
  const COLORREF majorColor = ColorFromName(fields.major.color, prompter);
  const COLORREF minorColor = ColorFromName(fields.minor.color, prompter);
  const int majorStyle = StyleCode(fields.major.style, "No match for major grid line style - choosing solid", prompter);
  const int minorStyle = StyleCode(fields.minor.style, "No match for MINOR grid line style - choosing solid", prompter);
  panel.XAxis.Grid.ShowX = fields.major.vertical ? 1 : 0;
  panel.XAxis.Grid.ShowY = fields.minor.vertical ? 1 : 0;
  panel.YAxis.Grid.ShowX = fields.major.horizontal ? 1 : 0;
  panel.YAxis.Grid.ShowY = fields.minor.horizontal ? 1 : 0;
  // Visibility was set for each axis above, while the look is the same for both. Thickness is
  // stored whole, so 1.9 becomes 1.
  for (CTavlinGrid* grid : {&panel.XAxis.Grid, &panel.YAxis.Grid}) {
    grid->ColorX = majorColor;
    grid->ColorY = minorColor;
    grid->WidthX = static_cast<int>(fields.major.thickness);
    grid->WidthY = static_cast<int>(fields.minor.thickness);
    grid->StyleX = majorStyle;
    grid->StyleY = minorStyle;
  }
}

// Bit 1 is top and bit 2 is bottom, so 3 sets both flags. Other bits are lost on the way back: 7
// returns as 3.
ClipFlags ClipFlagsOf(int clip) { return {(clip & 1) != 0, (clip & 2) != 0}; }
int ClipValue(ClipFlags flags) { return (flags.top ? 1 : 0) + (flags.bottom ? 2 : 0); }

}  // namespace tavlin
