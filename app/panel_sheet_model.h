#pragma once
// Engine side of the panel sheet's Layout and Grid pages: lengths typed in inches,
// centimetres, millimetres or points; the grid-line sets of a panel; the clip flags.
#include <string>

namespace tavlin {

class CTavlinPanel;
class Prompter;

// Units of the fixed sizes: 0 "in.", 1 "cm.", 2 "mm", 3 "pt.".
enum LengthUnit { kInches = 0, kCentimetres = 1, kMillimetres = 2, kPoints = 3 };

// A length in whole points (truncated), the unit of a panel's fixed sizes.
int LengthToPoints(double value, int unit);
// Device pixels in points, rounded up.
int PixelsToPoints(int pixels, int pixelsPerInch);

struct GridSetFields {
  std::string color;
  std::string style;
  double thickness = 0.0;
  bool vertical = false;    // the X axis's lines of this set
  bool horizontal = false;  // the Y axis's lines of this set
};

struct PanelGridFields {
  GridSetFields major, minor;
  double outline = 1.0;  // the panel's line thickness
};

// Colour, style and thickness come from the X axis's grid; a style outside the list is
// reported and shown as "solid".
PanelGridFields LoadPanelGrid(const CTavlinPanel& panel, Prompter& prompter);
// Colour, style and thickness go into the grids of both X and Y; an unknown style name is
// reported and stored as solid.
void CommitPanelGrid(const PanelGridFields& fields, CTavlinPanel& panel, Prompter& prompter);

struct ClipFlags {
  bool top = false, bottom = false;
};
ClipFlags ClipFlagsOf(int clip);
int ClipValue(ClipFlags flags);

}  // namespace tavlin
