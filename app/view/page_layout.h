#pragma once
// The view's page layout: turns the page options and the panel grid into device
// rectangles for every panel, for whatever device the page is about to be drawn on (the
// window, a printer page or a metafile). Point sizes are converted with the device's own
// resolution; on the screen heights are scaled so that the window shows the page as the
// printer would, shrunk to the window. See docs/view-drawing.md.
#include <vector>

#include "platform/device_context.h"
#include "platform/prompts.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinOptions;
class CTavlinPage;

// The sizes of the view that every measure reads, in device units.
struct ViewGeometry {
  Size client{600, 400};      // the window's client area
  Size pageExtent{600, 400};  // one drawn page (half or a quarter of a sheet with 2 or 4 up)
  int currentPage = 0;        // the printed page number; 0 outside printing
  bool exporting = false;     // a metafile is being rendered
};

// PageUp as a number of pages: 2 or 4, else 1.
int PagesPerView(const CTavlinOptions& options);

// Neither printing nor a printer or plotter by its technology.
bool IsScreenDC(const DeviceContext& dc);

// Device units per point on the page: LOGPIXELSY / 72 / PageUp.
double PointFactor(const DeviceContext& dc, const CTavlinOptions& options);
// The screen scale of the layout: the page extent height over VERTRES on the screen
// (times PageUp with MaintainReadability), 1 elsewhere.
double ScreenScale(const DeviceContext& dc, const CTavlinOptions& options, const ViewGeometry& view);

// The strips around the pages of a sheet, each 0 when absent.
struct PageMeasures {
  int topGutter = 0;
  int bottomGutter = 0;
  int title = 0;
  int footer = 0;
  int marginTop = 0;
  int marginBottom = 0;
  int marginLeft = 0;
  int marginRight = 0;
  // How far a printed page moves its panels up when its gutter lies at the bottom.
  int printedGutterShift = 0;

  int Vertical() const { return topGutter + title + footer + marginTop + marginBottom; }
  int Horizontal() const { return marginLeft + marginRight; }
};
PageMeasures MeasurePage(const DeviceContext& dc, const CTavlinOptions& options, const ViewGeometry& view);

// The extent of one page of a sheet drawn on an area: the area less the overheads,
// halved in width for 2 pages and in both dimensions for 4.
Size PageExtentFor(Size area, int pagesPerView, const PageMeasures& measures);

// The height weights of the panels, in list order: Y spans in proportion with
// Proportional, else equal. They never touch PanelThickness, which is also a line width.
std::vector<double> LayoutWeights(const CTavlinPage& page);

// Places every panel of the page for the device (bounds, frame, X-label height), then
// updates the panels' ranges. forOutput: laid out for an output device other than the
// screen. The room left of the frames for the tick numbers and Y titles is measured with
// a stand-in metric, for a page laid out before there is anything to draw on (the
// window's). A page without panels is left as it is.
void LayoutPage(CTavlinPage& page, const DeviceContext& dc, const ViewGeometry& view, bool forOutput,
                const CTavlinDataset& data, Prompter& prompter);
// The layout of a printed or exported page: as LayoutPage for output, with that room
// measured by `device`, the context that draws the page (or one measuring as it does),
// so that the numbers and titles are fitted on paper to the room they were given.
void LayoutPageForOutput(CTavlinPage& page, DeviceContext& device, const ViewGeometry& view, const CTavlinDataset& data,
                         Prompter& prompter);

}  // namespace tavlin
