#pragma once
// Engine side of the panel sheet's Layout and Grid pages: lengths typed in inches,
// centimetres, millimetres or points; the grid-line sets of a panel; the clip flags.
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class CTavlinPanel;
class CTavlinTrace;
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

// The Layout page's values. Sizes and positions are in the row's unit; the rows are
// width, height, left and top.
enum LayoutLength { kWidth = 0, kHeight = 1, kLeft = 2, kTop = 3 };
struct PanelLayoutFields {
  std::array<bool, 4> useFixed{};
  std::array<double, 4> length{};
  std::array<int, 4> unit{kPoints, kPoints, kPoints, kPoints};
  double relativePercent = 100.0;
  std::string background, frame;
  int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
  std::string title;
};

// Fixed lengths in points; the others are the panel's laid-out size and position, converted
// from device pixels.
PanelLayoutFields LoadPanelLayout(const CTavlinPanel& panel, int pixelsPerInch, Prompter& prompter);
// withGridPlace: also the row, column and spans ("Set All Panels" leaves them).
void CommitPanelLayout(const PanelLayoutFields& fields, CTavlinPanel& panel, bool withGridPlace, Prompter& prompter);

// Puts the panel over `target` (null: takes it off the panel it was over), moving the rows
// of its column and its place in the list. Choosing the panel's own overlay again changes
// nothing, so a second Apply does not move the rows twice. See docs/panel-sheets.md.
void ApplyOverlay(std::vector<CTavlinPanel*>& panels, CTavlinPanel& panel, CTavlinPanel* target);
// The panel of the list whose ID is the panel's overlay; null when none.
CTavlinPanel* OverlayTarget(const std::vector<CTavlinPanel*>& panels, const CTavlinPanel& panel);

// The traces of the panel take the style of the other panel's traces, paired in list order
// up to the shorter list.
void CopyTraceStyles(const CTavlinPanel& from, CTavlinPanel& to);

// Copies of panels (traces included, markers not) that can be put back into the panels they
// were taken from, whatever order the panels are in by then. The title is kept too, which
// CopyPanel leaves alone, so that Cancel also takes back an edited title.
class PanelBackups {
 public:
  explicit PanelBackups(const std::vector<CTavlinPanel*>& panels);
  ~PanelBackups();
  PanelBackups(const PanelBackups&) = delete;
  PanelBackups& operator=(const PanelBackups&) = delete;
  void Restore() const;
  // The panels in the order they had when the copies were taken.
  const std::vector<CTavlinPanel*>& originalOrder() const { return panels_; }

 private:
  std::vector<CTavlinPanel*> panels_;
  std::vector<std::unique_ptr<CTavlinPanel>> copies_;
  std::vector<std::string> titles_;
};

// Takes the trace out of the panel and hands it over; null when the panel does not hold it.
std::unique_ptr<CTavlinTrace> TakeTrace(CTavlinPanel& panel, const CTavlinTrace* trace);
// Puts the panel's traces in the given order; traces of the panel that the order leaves out
// are handed back.
std::vector<std::unique_ptr<CTavlinTrace>> OrderTraces(CTavlinPanel& panel, const std::vector<CTavlinTrace*>& order);

}  // namespace tavlin
