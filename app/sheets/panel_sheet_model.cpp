/*
 * Carries a panel's grid, layout and overlay settings between the panel and dialog fields, and
 * provides the style copying, backups and trace moves that go with them. Loading turns codes into
 * names and committing looks the codes up again; an unmatched line style brings a warning and
 * falls back to solid. Overlay changes also alter rows and tick sides of other panels in the list
 * and may reorder it. PanelBackups copies at construction, so it has to be built before the edits
 * it should undo.
 */
#include "app/sheets/panel_sheet_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/prompts.h"
#include "plot/draw/named_colors.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

constexpr std::array<const char*, 5> kGridStyleNames = {"solid", "dashed", "dotted", "dot-dash", "dot-dot-dash"};

std::string StyleName(int style, const char* message, Prompter& prompter) {
  if (style >= 0 && style < static_cast<int>(kGridStyleNames.size()))
    return kGridStyleNames[static_cast<size_t>(style)];
  prompter.Warn(message);
  return kGridStyleNames[0];
}

int StyleCode(const std::string& name, const char* message, Prompter& prompter) {
  for (size_t code = 0; code < kGridStyleNames.size(); ++code) {
    if (name == kGridStyleNames[code]) return static_cast<int>(code);
  }
  prompter.Warn(message);
  return 0;
}

}  // namespace

// An unknown unit counts as points, and the fraction is dropped: 1 cm is 28.35 points and gives
// 28.
int LengthToPoints(double value, int unit) {
  static constexpr std::array<double, 4> kPointsPerUnit = {72.0, 72.0 / 2.54, 72.0 / 25.4, 1.0};
  const double factor = unit >= 0 && unit <= kPoints ? kPointsPerUnit[static_cast<size_t>(unit)] : 1.0;
  return static_cast<int>(value * factor);
}

int PixelsToPoints(int pixels, int pixelsPerInch) {
  if (pixelsPerInch <= 0) return pixels;
  // Rounded up: 101 pixels at 96 per inch are 75.75 points and give 76.
  return static_cast<int>(std::ceil(pixels * 72.0 / pixelsPerInch));
}

PanelGridFields LoadPanelGrid(const CTavlinPanel& panel, Prompter& prompter) {
  const CTavlinGrid& x = panel.XAxis.Grid;
  const CTavlinGrid& y = panel.YAxis.Grid;
  PanelGridFields fields;
  // In both grids the X members describe major lines and the Y members minor ones; the X axis's
  // grid carries the vertical lines, the Y axis's the horizontal. Colour, style and width are
  // taken from the X axis alone, as CommitPanelGrid writes the same ones to both.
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
  for (CTavlinGrid* grid : {&panel.XAxis.Grid, &panel.YAxis.Grid}) {
    grid->ColorX = majorColor;
    grid->ColorY = minorColor;
    grid->WidthX = static_cast<int>(fields.major.thickness);
    grid->WidthY = static_cast<int>(fields.minor.thickness);
    grid->StyleX = majorStyle;
    grid->StyleY = minorStyle;
  }
}

// Value 1 is the top and 2 the bottom, so 3 clips both; other bits are dropped and ClipValue
// cannot give them back.
ClipFlags ClipFlagsOf(int clip) { return {(clip & 1) != 0, (clip & 2) != 0}; }
int ClipValue(ClipFlags flags) { return (flags.top ? 1 : 0) + (flags.bottom ? 2 : 0); }

PanelLayoutFields LoadPanelLayout(const CTavlinPanel& panel, int pixelsPerInch, Prompter& prompter) {
  PanelLayoutFields fields;
  const Rect& bounds = panel.BoundsRect;
  // This array and the two below share one order (width, height, left, top), which
  // CommitPanelLayout repeats; the rows of the fields depend on it.
  const std::array<int, 4> useFixed = {panel.UseFixedWidth, panel.UseFixedHeight, panel.UseFixedLeft,
                                       panel.UseFixedTop};
  const std::array<int, 4> fixed = {panel.FixedWidth, panel.FixedHeight, panel.FixedLeft, panel.FixedTop};
  const std::array<int, 4> laidOut = {bounds.right - bounds.left, bounds.bottom - bounds.top, bounds.left, bounds.top};
  for (size_t row = 0; row < 4; ++row) {
    fields.useFixed[row] = useFixed[row] != 0;
    // Fixed lengths are already in points; a row that is not fixed shows its laid-out pixels
    // converted to points.
    fields.length[row] = useFixed[row] ? fixed[row] : PixelsToPoints(laidOut[row], pixelsPerInch);
  }
  fields.relativePercent = panel.RelativeScale * 100.0;
  fields.background = ColorName(panel.Background, prompter);
  fields.frame = ColorName(panel.FrameColor, prompter);
  fields.row = panel.Row;
  fields.column = panel.Column;
  fields.rowSpan = panel.RowSpan;
  fields.columnSpan = panel.ColumnSpan;
  fields.title = panel.Title;
  return fields;
}

void CommitPanelLayout(const PanelLayoutFields& fields, CTavlinPanel& panel, bool withGridPlace, Prompter& prompter) {
  panel.RelativeScale = fields.relativePercent / 100.0;
  const std::array<int*, 4> useFixed = {&panel.UseFixedWidth, &panel.UseFixedHeight, &panel.UseFixedLeft,
                                        &panel.UseFixedTop};
  const std::array<int*, 4> fixed = {&panel.FixedWidth, &panel.FixedHeight, &panel.FixedLeft, &panel.FixedTop};
  for (size_t row = 0; row < 4; ++row) {
    *useFixed[row] = fields.useFixed[row] ? 1 : 0;
    *fixed[row] = LengthToPoints(fields.length[row], fields.unit[row]);
  }
  panel.Background = ColorFromName(fields.background, prompter);
  panel.FrameColor = ColorFromName(fields.frame, prompter);
  if (withGridPlace) {
    panel.Row = fields.row;
    panel.Column = fields.column;
    panel.RowSpan = fields.rowSpan;
    panel.ColumnSpan = fields.columnSpan;
  }
  panel.Title = fields.title;
}

// Null both when the panel lies on no other and when the panel it names is not in the list.
CTavlinPanel* OverlayTarget(const std::vector<CTavlinPanel*>& panels, const CTavlinPanel& panel) {
  if (panel.OverlayOnPanel == -1) return nullptr;
  const auto found =
      std::find_if(panels.begin(), panels.end(), [&](const CTavlinPanel* p) { return p->ID == panel.OverlayOnPanel; });
  return found == panels.end() ? nullptr : *found;
}

namespace {

void TakeOffOverlay(std::vector<CTavlinPanel*>& panels, CTavlinPanel& panel) {
  // The base is found through OverlayOnPanel, so this must come before the reset to -1.
  if (CTavlinPanel* base = OverlayTarget(panels, panel)) {
    base->YAxis.Tick.ShowLeft = 1;
    base->YAxis.Tick.ShowRight = 1;
  }
  panel.YAxis.DefaultSide = 1;
  panel.YAxis.Tick.ShowLeft = 1;
  panel.YAxis.Tick.ShowRight = 1;
  panel.OverlayOnPanel = -1;
  // The panel itself is among those moved, so the rows after it compare with its new row.
  for (CTavlinPanel* each : panels) {
    if (each->Column == panel.Column && each->Row >= panel.Row) ++each->Row;
  }
}

void PutOnOverlay(std::vector<CTavlinPanel*>& panels, CTavlinPanel& panel, CTavlinPanel& target) {
  // Done only for a target that is not an overlay itself: the target keeps the left ticks and the
  // panel takes the right. Otherwise sides and rows stay as they are.
  if (target.OverlayOnPanel == -1) {
    panel.YAxis.DefaultSide = 0;
    panel.YAxis.Tick.ShowLeft = 0;
    panel.YAxis.Tick.ShowRight = 1;
    target.YAxis.Tick.ShowLeft = 1;
    target.YAxis.Tick.ShowRight = 0;
    target.YAxis.DefaultSide = 1;
    for (CTavlinPanel* each : panels) {
      // Closes the gap the panel leaves in its column: with the panel in row 2, rows 3 and 4
      // become 2 and 3.
      if (each->Column == panel.Column && each->Row > panel.Row) --each->Row;
    }
  }
  panel.OverlayOnPanel = target.ID;
  panels.erase(std::remove(panels.begin(), panels.end(), &panel), panels.end());
  // The target is searched for after the erase, which may have shifted it, and the panel goes
  // right behind it. The target must be in the list, as there is no valid place one past the end.
  panels.insert(std::find(panels.begin(), panels.end(), &target) + 1, &panel);
}

}  // namespace

void ApplyOverlay(std::vector<CTavlinPanel*>& panels, CTavlinPanel& panel, CTavlinPanel* target) {
  if (!target) {
    if (panel.OverlayOnPanel != -1) TakeOffOverlay(panels, panel);
    return;
  }
  // Applying the same target twice would pull the rows below up a second time.
  if (target == &panel || OverlayTarget(panels, panel) == target) return;
  PutOnOverlay(panels, panel, *target);
}

void CopyTraceStyles(const CTavlinPanel& from, CTavlinPanel& to) {
  if (&from == &to) return;
  const size_t pairs = std::min(to.Traces.size(), from.Traces.size());
  for (size_t i = 0; i < pairs; ++i) to.Traces[i]->CopyStyle(from.Traces[i].get());
}

// The panels are held by pointer and must still exist at Restore. Titles are kept apart and set
// after CopyPanel, so they come back whatever it does with the title.
PanelBackups::PanelBackups(const std::vector<CTavlinPanel*>& panels) : panels_(panels) {
  for (const CTavlinPanel* panel : panels_) {
    copies_.push_back(std::make_unique<CTavlinPanel>());
    copies_.back()->CopyPanel(panel, false, true);
    titles_.push_back(panel->Title);
  }
}

// Stands where CTavlinPanel is a complete type, which deleting the copies requires.
PanelBackups::~PanelBackups() = default;

void PanelBackups::Restore() const {
  for (size_t index = 0; index < panels_.size(); ++index) {
    panels_[index]->CopyPanel(copies_[index].get(), false, true);
    panels_[index]->Title = titles_[index];
  }
}

std::unique_ptr<CTavlinTrace> TakeTrace(CTavlinPanel& panel, const CTavlinTrace* trace) {
  const auto found =
      std::find_if(panel.Traces.begin(), panel.Traces.end(), [&](const auto& each) { return each.get() == trace; });
  if (found == panel.Traces.end()) return nullptr;
  std::unique_ptr<CTavlinTrace> taken = std::move(*found);
  panel.Traces.erase(found);
  return taken;
}

// A pointer named twice or not on the panel finds nothing in TakeTrace and is skipped. Traces not
// named in the order come back to the caller, who then owns them: dropping the result destroys
// them.
std::vector<std::unique_ptr<CTavlinTrace>> OrderTraces(CTavlinPanel& panel, const std::vector<CTavlinTrace*>& order) {
  std::vector<std::unique_ptr<CTavlinTrace>> ordered;
  for (const CTavlinTrace* trace : order) {
    if (auto taken = TakeTrace(panel, trace)) ordered.push_back(std::move(taken));
  }
  std::vector<std::unique_ptr<CTavlinTrace>> left = std::move(panel.Traces);
  panel.Traces = std::move(ordered);
  return left;
}

}  // namespace tavlin
