#pragma once
// What every drawing step of a panel shares: the scale of points and fonts on the device,
// scoped selection of pens, brushes and fonts, and the tests of plottable values.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/device_context.h"

namespace tavlin {

class CTavlinOptions;

// A printer (or plotter) by its printing flag or its technology.
bool IsPrinterDC(const DeviceContext& dc);
// Finite with a magnitude of at least 1e30: fill values, the undefined value 1e99 and the
// not-found value -2e99, which never count as data.
inline bool IsUndefinedValue(double v) { return std::isfinite(v) && (v >= 1e30 || v <= -1e30); }
// No measurement: the undefined value or not a number.
inline bool IsNoMeasurement(double v) { return std::isnan(v) || IsUndefinedValue(v); }
// Device coordinates stay within this bound, so that a difference or a sum of two of them,
// or a product of two in 64 bits, never overflows whatever a document holds.
constexpr int kDeviceCoordinateLimit = 1 << 28;
// A rectangle read from a file, each coordinate brought within the bound.
inline Rect BoundedDeviceRect(const Rect& r) {
  const auto bounded = [](int v) { return std::clamp(v, -kDeviceCoordinateLimit, kDeviceCoordinateLimit); };
  return {bounded(r.left), bounded(r.top), bounded(r.right), bounded(r.bottom)};
}
// A size or distance in device units from a value that may come from a file: truncated,
// NaN as 0, and bounded so that no conversion or product of two overflows.
inline int DeviceUnits(double v) {
  constexpr double kLimit = 1 << 20;
  if (!(v > -kLimit)) return v != v ? 0 : -static_cast<int>(kLimit);
  return v < kLimit ? static_cast<int>(v) : static_cast<int>(kLimit);
}
// The pen style of a line style index: 0 solid, 1 dash, 2 dot, 3 dash-dot, else dash-dot-dot.
std::uint32_t PenStyleOf(int lineStyle);

struct DrawScale {
  double pointFactor = 1;     // device units per point
  double viewFactor = 1;      // drawn page height over the device height; 1 on printers
  double fontViewFactor = 1;  // the same, times PageUp when MaintainReadability is set
  bool printer = false;
  bool monochrome = false;
  int pageUp = 1;

  static DrawScale For(const DeviceContext& dc, const CTavlinOptions& options, Size pageSize);
  // A font of the given point height by the page's font rule (character height).
  Font MakeFont(std::string_view face, double points, int escapement = 0) const {
    return MakeFontScaled(face, points, fontViewFactor, escapement);
  }
  // The same with another view factor in place of fontViewFactor.
  Font MakeFontScaled(std::string_view face, double points, double factor, int escapement = 0) const;
  // The width of a pen of the given points, at least one device unit.
  int PenWidth(double points) const { return std::max(1, DeviceUnits(pointFactor * points)); }
  // The size of a symbol of the given points as the view shows it, at least two units.
  int SymbolSize(double points) const { return std::max(2, DeviceUnits(pointFactor * points * viewFactor)); }
};

// Selects an object or sets a mode for the life of the scope and puts the previous one back.
template <typename T, typename Arg, T (DeviceContext::*Set)(Arg)>
class ScopedSetting {
 public:
  ScopedSetting(DeviceContext& dc, Arg value) : dc_(dc), previous_((dc.*Set)(value)) {}
  ~ScopedSetting() { (dc_.*Set)(previous_); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  DeviceContext& dc_;
  T previous_;
};

using ScopedPen = ScopedSetting<Pen, const Pen&, &DeviceContext::SelectPen>;
using ScopedBrush = ScopedSetting<Brush, const Brush&, &DeviceContext::SelectBrush>;
using ScopedFont = ScopedSetting<Font, const Font&, &DeviceContext::SelectFont>;
using ScopedBkMode = ScopedSetting<int, int, &DeviceContext::SetBkMode>;

}  // namespace tavlin
