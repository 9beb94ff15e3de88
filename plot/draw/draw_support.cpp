/*
 * Works out how points, fonts and line styles map to a device: DrawScale::For reads the device and
 * options into factors, and MakeFontScaled turns points into font heights with them.
 */
#include "plot/draw/draw_support.h"

#include <cmath>

#include "plot/tavlin_options.h"

namespace tavlin {

bool IsPrinterDC(const DeviceContext& dc) {
  const int technology = dc.GetDeviceCaps(TECHNOLOGY);
  return dc.IsPrinting() || technology == DT_PLOTTER || technology == DT_RASPRINTER;
}

std::uint32_t PenStyleOf(int lineStyle) {
  switch (lineStyle) {
    case 0: return PS_SOLID;
    case 1: return PS_DASH;
    case 2: return PS_DOT;
    case 3: return PS_DASHDOT;
    default: return PS_DASHDOTDOT;
  }
}

DrawScale DrawScale::For(const DeviceContext& dc, const CTavlinOptions& options, Size pageSize) {
  DrawScale scale;
  // Keeps the division in pointFactor from meeting zero or a negative count.
  scale.pageUp = std::max(options.PageUp, 1);
  scale.printer = IsPrinterDC(dc);
  scale.monochrome = dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES) < 2;
  scale.pointFactor = dc.GetDeviceCaps(LOGPIXELSY) / 72.0 / scale.pageUp;
  const int vertRes = dc.GetDeviceCaps(VERTRES);
  scale.viewFactor = scale.printer || vertRes <= 0 || pageSize.cy <= 0 ? 1.0 : double(pageSize.cy) / vertRes;
  // Multiplying by pageUp cancels the division by it in pointFactor.
  scale.fontViewFactor = scale.viewFactor * (options.MaintainReadability ? scale.pageUp : 1);
  return scale;
}

Font DrawScale::MakeFontScaled(std::string_view face, double points, double factor, int escapement) const {
  Font font;
  // Rounded up before negation: 10 points at 96 dpi, with factor and pageUp 1, are 13.33 units and
  // give -14.
  font.height = -DeviceUnits(std::ceil(pointFactor * points * factor));
  font.escapement = escapement;
  font.orientation = escapement;
  font.faceName = std::string(face);
  return font;
}

}  // namespace tavlin
