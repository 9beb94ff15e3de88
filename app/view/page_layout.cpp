#include "app/view/page_layout.h"

#include <algorithm>
#include <cmath>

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

// The bounds given by the grid, adjusted by the panel's fixed sizes, then its frame.
void PlacePanel(CTavlinPanel& panel, Rect bounds, const LayoutScale& k) {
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
    if (side == 3) frame.right -= room;
    break;
  }
  panel.BoundsRect = bounds;
  panel.FrameRect = frame;
}

// Overlaid panels take their host's rectangles, aligned panels their partner's width.
void ApplyLinks(CTavlinPage& page) {
  for (const auto& panel : page.Panels) {
    if (const CTavlinPanel* align = panel->AlignPanel) {
      panel->BoundsRect.left = panel->FrameRect.left = align->FrameRect.left;
      panel->BoundsRect.right = panel->FrameRect.right = align->FrameRect.right;
    }
    if (StandsAlone(*panel)) continue;
    if (const CTavlinPanel* host = page.FindPanelById(panel->OverlayOnPanel); host && host != panel.get()) {
      panel->BoundsRect = host->BoundsRect;
      panel->FrameRect = host->FrameRect;
    }
  }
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

void LayoutPage(CTavlinPage& page, const DeviceContext& dc, const ViewGeometry& view, bool forOutput,
                const CTavlinDataset& data, Prompter& prompter) {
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

  int rows = 1, columns = 1;
  for (const auto& panel : page.Panels) {
    rows = std::max(rows, RowOf(*panel));
    columns = std::max(columns, ColumnOf(*panel));
  }
  std::vector<int> labelSums(static_cast<size_t>(columns) + 1, 0);
  for (const auto& panel : page.Panels) {
    panel->XLabelHeight = panel->XAxis.AnnotationOn ? numberHeight + labelHeight : 0;
    if (StandsAlone(*panel)) labelSums[static_cast<size_t>(ColumnOf(*panel))] += panel->XLabelHeight;
  }
  const int labelSum = *std::max_element(labelSums.begin(), labelSums.end());
  const std::vector<double> weights = LayoutWeights(page);

  const int gap = k.screen ? 0 : CeilUnits(k.f * 60 * k.s);
  const int labelRoom = CeilUnits(k.f * 50 * k.s);
  const int rightRoom = k.screen && !forOutput && !view.exporting ? CeilUnits(k.f * 80 * k.s) : 0;
  const PageMeasures measures = MeasurePage(dc, o, view);
  const int areaHeight = view.pageExtent.cy - labelSum - tableHeight;
  const int columnWidth =
      (view.pageExtent.cx - (columns - 1) * gap - labelRoom - rightRoom - measures.Horizontal()) / columns;
  const int top0 = measures.topGutter + measures.title + measures.marginTop;

  for (int column = 1; column <= columns; ++column) {
    int labelWidth = DeviceUnits(k.f * o.LabeLeftMargin * k.s);
    double weightSum = 0;
    for (size_t i = 0; i < page.Panels.size(); ++i) {
      const CTavlinPanel& panel = *page.Panels[i];
      if (!StandsAlone(panel) || ColumnOf(panel) != column) continue;
      labelWidth = std::max(labelWidth, panel.LeftMarginWidth(k.f, k.text, pageUp));
      weightSum += weights[i];
    }
    int runningTop = top0;
    int labelsAbove = 0;
    for (size_t i = 0; i < page.Panels.size(); ++i) {
      CTavlinPanel& panel = *page.Panels[i];
      if (!StandsAlone(panel) || ColumnOf(panel) != column) continue;
      Rect bounds;
      if (o.Proportional) {
        bounds.top = runningTop;
        bounds.bottom = weightSum > 0 ? DeviceUnits(areaHeight * weights[i] / weightSum + runningTop) : runningTop;
        runningTop = bounds.bottom + panel.XLabelHeight;
      } else {
        bounds.top = top0 + DeviceUnits(static_cast<double>(RowOf(panel) - 1) / rows * areaHeight) + labelsAbove;
        const int spanHeight = DeviceUnits(static_cast<double>(areaHeight) * std::max(panel.RowSpan, 1));
        bounds.bottom = DeviceUnits(static_cast<double>(spanHeight) * weights[i] / rows + bounds.top);
        labelsAbove += panel.XLabelHeight;
      }
      const int left = measures.marginLeft + labelWidth + (gap + columnWidth) * (column - 1);
      bounds.left = left + labelRoom;
      bounds.right = columnWidth * std::max(panel.ColumnSpan, 1) + left - labelWidth;
      PlacePanel(panel, bounds, k);
    }
  }
  UpdateAllPanels(page, data, prompter);
  ApplyLinks(page);
}

}  // namespace tavlin
