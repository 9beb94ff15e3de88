#include "app/view/page_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/recording_dc.h"
#include "plot/axis_range.h"
#include "plot/draw/draw_support.h"
#include "plot/tavlin_page.h"

namespace tavlin {

namespace {

// Rounded up, but a product that misses a whole number by rounding error (600 / 72 x 60)
// stays that number.
int CeilUnits(double v) { return DeviceUnits(std::ceil(v - 1e-9 * std::max(1.0, std::fabs(v)))); }

// A height over the device's VERTRES, or 1 where that means nothing.
double OverVertRes(const DeviceContext& dc, int height) {
  const int vertRes = dc.GetDeviceCaps(VERTRES);
  return vertRes > 0 && height > 0 ? static_cast<double>(height) / vertRes : 1.0;
}

double ReadabilityFactor(const CTavlinOptions& options) {
  return options.MaintainReadability ? PagesPerView(options) : 1;
}

// Whether a printed page's gutter lies at the bottom edge (only with AltGutter).
bool GutterAtBottom(const CTavlinOptions& options, int page) {
  if (!options.AltGutter) return false;
  return options.EvenPage == 0 ? page % 2 == 0 : (page + options.EvenPage) % 2 != 0;
}

// The panel's row and column; 0 (unset in older documents) counts as the first.
int RowOf(const CTavlinPanel& panel) { return std::max(panel.Row, 1); }
int ColumnOf(const CTavlinPanel& panel) { return std::max(panel.Column, 1); }
bool StandsAlone(const CTavlinPanel& panel) { return panel.OverlayOnPanel == -1; }

struct LayoutScale {
  double ppp = 1;     // device units per point
  double f = 1;       // the same divided by PageUp
  double s = 1;       // screen scale of the layout
  double text = 1;    // the scale of text heights: s, and PageUp with MaintainReadability on paper too
  double sPanel = 1;  // screen scale of fixed sizes: page height over VERTRES unless printing
  bool screen = true;
  bool output = false;  // printing, laid out for output or exporting
  int sp = 0;           // intra-panel spacing
};

// The bounds given by the grid, adjusted by the panel's fixed sizes, then its frame; a
// frame with a colour bar on its right leaves `barTitleRoom` right of it for the bar's
// title, as far as that keeps half the panel's width.
void PlacePanel(CTavlinPanel& panel, Rect bounds, const LayoutScale& k, int barTitleRoom) {
  const double m = k.f * k.sPanel;
  if (panel.UseFixedTop) {
    const int height = bounds.Height();
    bounds.top = DeviceUnits(panel.FixedTop * m);
    bounds.bottom = bounds.top + height;
  }
  if (panel.UseFixedLeft) {
    const int width = bounds.Width();
    bounds.left = DeviceUnits(panel.FixedLeft * m);
    bounds.right = bounds.left + width;
  }
  if (panel.UseFixedWidth) bounds.right = bounds.left + DeviceUnits(panel.FixedWidth * m);
  if (panel.UseFixedHeight) bounds.bottom = bounds.top + DeviceUnits(panel.FixedHeight * m);

  Rect frame = bounds;
  const int halfSpacing = DeviceUnits(k.sp * 0.5);
  frame.top += halfSpacing;
  frame.bottom -= halfSpacing;
  if (!k.output) bounds.right += DeviceUnits(m * 80);
  if (panel.XLabelHeight > 0 && panel.XAxis.DefaultSide == 0) {
    frame.top += panel.XLabelHeight;
    frame.bottom += panel.XLabelHeight;
  }
  for (const auto& trace : panel.Traces) {
    const int side = trace->ColorBarPlace;
    if (side < 0 || side > 3) continue;
    const int room = DeviceUnits((20 + trace->ColorBarWidth) * m);
    if (side == 0) frame.top += room;
    if (side == 1) frame.bottom -= room;
    if (side == 2) frame.left += room;
    if (side == 3) {
      const int clearOfTitle = std::max(bounds.right - barTitleRoom, bounds.left + bounds.Width() / 2);
      frame.right = std::min(frame.right - room, clearOfTitle);
    }
    break;
  }
  panel.BoundsRect = bounds;
  panel.FrameRect = frame;
}

// The panel an overlaid panel is drawn in; none for a panel standing alone.
const CTavlinPanel* HostOf(const CTavlinPage& page, const CTavlinPanel& panel) {
  if (StandsAlone(panel)) return nullptr;
  const CTavlinPanel* host = page.FindPanelById(panel.OverlayOnPanel);
  return host != &panel ? host : nullptr;
}

// Overlaid panels take their host's rectangles, aligned panels their partner's width.
void ApplyLinks(CTavlinPage& page) {
  for (const auto& panel : page.Panels) {
    if (const CTavlinPanel* align = panel->AlignPanel) {
      panel->BoundsRect.left = panel->FrameRect.left = align->FrameRect.left;
      panel->BoundsRect.right = panel->FrameRect.right = align->FrameRect.right;
      panel->YLabelRoomLeft = align->YLabelRoomLeft;
    }
    if (const CTavlinPanel* host = HostOf(page, *panel)) {
      panel->BoundsRect = host->BoundsRect;
      panel->FrameRect = host->FrameRect;
      panel->YLabelRoomLeft = host->YLabelRoomLeft;
    }
  }
}

// What the columns of a page share: the scale, the rows and the room around the frames.
struct PageGrid {
  LayoutScale k;
  int pageUp = 1;
  int rows = 1;
  int columns = 1;
  int top0 = 0;
  int areaHeight = 0;
  int gap = 0;          // between columns
  int labelRoom = 0;    // kept left of every frame, besides the column's label width
  int columnWidth = 0;  // label room and frame
  int marginLeft = 0;
  std::vector<double> weights;
  std::vector<int> barTitleRooms;  // by panel: what the title of a bar right of its frame takes

  // Where a column begins: the left edge of the room for its panels' Y labels.
  int ColumnLeft(int column) const { return marginLeft + (gap + columnWidth) * (column - 1); }
};

bool InColumn(const CTavlinPanel& panel, int column) { return StandsAlone(panel) && ColumnOf(panel) == column; }

// The label width a column starts from: the page's label margin or the widest the
// panels' own margins ask for.
int MarginLabelWidth(const CTavlinPage& page, const PageGrid& g, int column) {
  int width = DeviceUnits(g.k.f * page.Options.LabeLeftMargin * g.k.s);
  for (const auto& panel : page.Panels) {
    if (InColumn(*panel, column)) width = std::max(width, panel->LeftMarginWidth(g.k.f, g.k.text, g.pageUp));
  }
  return width;
}

// Places the column's stand-alone panels with `labelWidth` beside the label room left of
// their frames.
void PlaceColumn(CTavlinPage& page, const PageGrid& g, int column, int labelWidth) {
  double weightSum = 0;
  for (size_t i = 0; i < page.Panels.size(); ++i) {
    if (InColumn(*page.Panels[i], column)) weightSum += g.weights[i];
  }
  int runningTop = g.top0;
  int labelsAbove = 0;
  for (size_t i = 0; i < page.Panels.size(); ++i) {
    CTavlinPanel& panel = *page.Panels[i];
    if (!InColumn(panel, column)) continue;
    Rect bounds;
    if (page.Options.Proportional) {
      bounds.top = runningTop;
      bounds.bottom = weightSum > 0 ? DeviceUnits(g.areaHeight * g.weights[i] / weightSum + runningTop) : runningTop;
      runningTop = bounds.bottom + panel.XLabelHeight;
    } else {
      bounds.top = g.top0 + DeviceUnits(static_cast<double>(RowOf(panel) - 1) / g.rows * g.areaHeight) + labelsAbove;
      const int spanHeight = DeviceUnits(static_cast<double>(g.areaHeight) * std::max(panel.RowSpan, 1));
      bounds.bottom = DeviceUnits(static_cast<double>(spanHeight) * g.weights[i] / g.rows + bounds.top);
      labelsAbove += panel.XLabelHeight;
    }
    const int left = g.ColumnLeft(column) + labelWidth;
    bounds.left = left + g.labelRoom;
    bounds.right = g.columnWidth * std::max(panel.ColumnSpan, 1) + left - labelWidth;
    PlacePanel(panel, bounds, g.k, g.barTitleRooms[i]);
    // A panel placed by hand has whatever the page leaves left of it.
    panel.YLabelRoomLeft = panel.UseFixedLeft ? 0 : g.ColumnLeft(column);
  }
}

// A context that measures text for a layout made before anything is drawn: the device's
// capabilities with the recording context's fixed metric, which is wider than the digits
// of the usual faces. The drawing fits the labels to what the device really measures.
RecordingDC MeasuringContext(const DeviceContext& dc) {
  DeviceCaps caps;
  caps.technology = dc.GetDeviceCaps(TECHNOLOGY);
  caps.horzRes = dc.GetDeviceCaps(HORZRES);
  caps.vertRes = dc.GetDeviceCaps(VERTRES);
  caps.horzSize = dc.GetDeviceCaps(HORZSIZE);
  caps.vertSize = dc.GetDeviceCaps(VERTSIZE);
  caps.logPixelsX = dc.GetDeviceCaps(LOGPIXELSX);
  caps.logPixelsY = dc.GetDeviceCaps(LOGPIXELSY);
  caps.bitsPixel = dc.GetDeviceCaps(BITSPIXEL);
  caps.planes = dc.GetDeviceCaps(PLANES);
  caps.printing = dc.IsPrinting();
  return RecordingDC(caps);
}

// Widens the label width of every column whose panels' Y numbers and titles would not fit
// left of the frames, as far as leaves the frames half their column. True when a column
// changed.
bool WidenForYLabels(const CTavlinPage& page, const PageGrid& g, DeviceContext& measure, Size pageExtent,
                     std::vector<int>& labelWidths) {
  std::vector<int> needed(labelWidths.size(), 0);
  for (const auto& panel : page.Panels) {
    const CTavlinPanel* host = HostOf(page, *panel);
    const size_t column = static_cast<size_t>(ColumnOf(host ? *host : *panel));
    if (column >= needed.size()) continue;
    needed[column] = std::max(needed[column], panel->LeftLabelsWidth(measure, page.Options, pageExtent) - g.labelRoom);
  }
  const int widest = g.columnWidth / 2 - g.labelRoom;
  bool widened = false;
  for (size_t column = 1; column < labelWidths.size(); ++column) {
    const int width = std::min(needed[column], widest);
    if (width <= labelWidths[column]) continue;
    labelWidths[column] = width;
    widened = true;
  }
  return widened;
}

// The room each panel's colour bar right of its frame needs for its title, beyond the
// room kept for the bar. True when a panel needs any.
bool KeepRoomForBarTitles(const CTavlinPage& page, DeviceContext& measure, Size pageExtent, const CTavlinDataset& data,
                          std::vector<int>& rooms) {
  bool needed = false;
  for (size_t i = 0; i < page.Panels.size(); ++i) {
    const CTavlinPanel& panel = *page.Panels[i];
    rooms[i] = panel.RightBarTitleWidth(measure, page.Options, pageExtent, data);
    needed = needed || panel.BoundsRect.right - rooms[i] < panel.FrameRect.right;
  }
  return needed;
}

}  // namespace

int PagesPerView(const CTavlinOptions& options) {
  return options.PageUp == 2 || options.PageUp == 4 ? options.PageUp : 1;
}

bool IsScreenDC(const DeviceContext& dc) { return !IsPrinterDC(dc); }

double PointFactor(const DeviceContext& dc, const CTavlinOptions& options) {
  return dc.GetDeviceCaps(LOGPIXELSY) / 72.0 / PagesPerView(options);
}

double ScreenScale(const DeviceContext& dc, const CTavlinOptions& options, const ViewGeometry& view) {
  if (!IsScreenDC(dc)) return 1.0;
  return OverVertRes(dc, view.pageExtent.cy) * ReadabilityFactor(options);
}

PageMeasures MeasurePage(const DeviceContext& dc, const CTavlinOptions& options, const ViewGeometry& view) {
  PageMeasures m;
  const double ppp = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  const bool screen = IsScreenDC(dc);
  const double clientScale = screen ? OverVertRes(dc, view.client.cy) : 1.0;
  if (options.ShowTitle) {
    m.title = CeilUnits(ppp * (options.TitleFontHeight + options.NumberFontHeight) * ScreenScale(dc, options, view));
  }
  if (options.ShowFooter) m.footer = 2 * CeilUnits(ppp * options.FooterFontHeight * clientScale);
  if (dc.IsPrinting()) {
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX);
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    m.marginTop = DeviceUnits(dpiY * options.PageMarginTop);
    m.marginBottom = DeviceUnits(dpiY * options.PageMarginBottom);
    m.marginLeft = DeviceUnits(dpiX * options.PageMarginLeft);
    m.marginRight = DeviceUnits(dpiX * options.PageMarginRight);
  }
  if (screen) {
    if (options.DisplayGutter) {
      m.topGutter = DeviceUnits(options.GutterWidth * ppp * clientScale * ReadabilityFactor(options));
    }
  } else {
    const int gutter = DeviceUnits(options.GutterWidth * ppp);
    const bool bottom = GutterAtBottom(options, view.currentPage);
    (bottom ? m.bottomGutter : m.topGutter) = gutter;
    if (bottom && dc.IsPrinting()) m.printedGutterShift = gutter;
  }
  return m;
}

Size PageExtentFor(Size area, int pagesPerView, const PageMeasures& measures) {
  Size extent{area.cx - measures.Horizontal(), area.cy - measures.Vertical()};
  if (pagesPerView == 2 || pagesPerView == 4) extent.cx /= 2;
  if (pagesPerView == 4) extent.cy /= 2;
  return extent;
}

std::vector<double> LayoutWeights(const CTavlinPage& page) {
  std::vector<double> weights(page.Panels.size(), 1.0);
  if (!page.Options.Proportional) return weights;
  double totalSpan = 0;
  for (const auto& panel : page.Panels) totalSpan += std::fabs(panel->YAxis.Max - panel->YAxis.Min);
  if (!(totalSpan > 0) || !std::isfinite(totalSpan)) return weights;
  const double count = static_cast<double>(page.Panels.size());
  for (size_t i = 0; i < weights.size(); ++i) {
    const CTavlinPanel& panel = *page.Panels[i];
    weights[i] = std::fabs(panel.YAxis.Max - panel.YAxis.Min) / totalSpan * count;
  }
  return weights;
}

namespace {

// The layout on `dc`, its texts measured by `measure`.
void LayOut(CTavlinPage& page, const DeviceContext& dc, DeviceContext& measure, const ViewGeometry& view,
            bool forOutput, const CTavlinDataset& data, Prompter& prompter) {
  if (page.Panels.empty()) return;
  const CTavlinOptions& o = page.Options;
  const int pageUp = PagesPerView(o);
  LayoutScale k;
  k.screen = IsScreenDC(dc);
  k.ppp = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  k.f = k.ppp / pageUp;
  k.s = ScreenScale(dc, o, view);
  k.sPanel = dc.IsPrinting() ? 1.0 : OverVertRes(dc, view.pageExtent.cy);
  k.output = dc.IsPrinting() || forOutput || view.exporting;
  k.sp = CeilUnits(k.f * o.IntraPanelSpacing * k.s);
  // The panels draw their texts PageUp times larger with MaintainReadability on every
  // device; on paper the screen scale does not say so, so the room for them must.
  k.text = k.screen ? k.s : k.s * ReadabilityFactor(o);

  const int numberHeight = std::max(1, CeilUnits(k.f * o.NumberFontHeight * k.text));
  const int labelHeight = std::max(1, CeilUnits(o.LabelFontHeight * k.f * k.text));
  const int tableHeight = CeilUnits((static_cast<double>(page.Variables.size()) + 0.5) * 1.25 * numberHeight +
                                    o.LabelFontHeight * k.text * k.f);

  PageGrid g;
  g.k = k;
  g.pageUp = pageUp;
  for (const auto& panel : page.Panels) {
    g.rows = std::max(g.rows, RowOf(*panel));
    g.columns = std::max(g.columns, ColumnOf(*panel));
  }
  std::vector<int> labelSums(static_cast<size_t>(g.columns) + 1, 0);
  for (const auto& panel : page.Panels) {
    panel->XLabelHeight = panel->XAxis.AnnotationOn ? numberHeight + labelHeight : 0;
    if (StandsAlone(*panel)) labelSums[static_cast<size_t>(ColumnOf(*panel))] += panel->XLabelHeight;
  }
  const int labelSum = *std::max_element(labelSums.begin(), labelSums.end());
  g.weights = LayoutWeights(page);
  g.barTitleRooms.assign(page.Panels.size(), 0);

  g.gap = k.screen ? 0 : CeilUnits(k.f * 60 * k.s);
  g.labelRoom = CeilUnits(k.f * 50 * k.s);
  const int rightRoom = k.screen && !forOutput && !view.exporting ? CeilUnits(k.f * 80 * k.s) : 0;
  const PageMeasures measures = MeasurePage(dc, o, view);
  g.areaHeight = view.pageExtent.cy - labelSum - tableHeight;
  g.columnWidth =
      (view.pageExtent.cx - (g.columns - 1) * g.gap - g.labelRoom - rightRoom - measures.Horizontal()) / g.columns;
  g.top0 = measures.topGutter + measures.title + measures.marginTop;
  g.marginLeft = measures.marginLeft;

  std::vector<int> labelWidths(static_cast<size_t>(g.columns) + 1, 0);
  for (int column = 1; column <= g.columns; ++column) {
    labelWidths[static_cast<size_t>(column)] = MarginLabelWidth(page, g, column);
    PlaceColumn(page, g, column, labelWidths[static_cast<size_t>(column)]);
  }
  UpdateAllPanels(page, data, prompter);
  ApplyLinks(page);
  // The Y numbers are known once the ranges are, the lines of a colour bar's title once
  // the frame's height is: a column whose numbers and titles do not fit beside its frames
  // is laid out again with room for them.
  const bool barTitles = KeepRoomForBarTitles(page, measure, view.pageExtent, data, g.barTitleRooms);
  if (!WidenForYLabels(page, g, measure, view.pageExtent, labelWidths) && !barTitles) return;
  for (int column = 1; column <= g.columns; ++column)
    PlaceColumn(page, g, column, labelWidths[static_cast<size_t>(column)]);
  const bool frameShapesRanges =
      std::any_of(page.Panels.begin(), page.Panels.end(), [](const auto& panel) { return panel->EqualScaling != 0; });
  if (frameShapesRanges) UpdateAllPanels(page, data, prompter);
  ApplyLinks(page);
}

}  // namespace

void LayoutPage(CTavlinPage& page, const DeviceContext& dc, const ViewGeometry& view, bool forOutput,
                const CTavlinDataset& data, Prompter& prompter) {
  RecordingDC measure = MeasuringContext(dc);
  LayOut(page, dc, measure, view, forOutput, data, prompter);
}

void LayoutPageForOutput(CTavlinPage& page, DeviceContext& device, const ViewGeometry& view, const CTavlinDataset& data,
                         Prompter& prompter) {
  // The measuring selects fonts; the device is left with what it had.
  const int level = device.SaveDC();
  LayOut(page, device, device, view, true, data, prompter);
  device.RestoreDC(level);
}

}  // namespace tavlin
