// Data to device and back, segment clipping, record stepping and hit tests of a panel.
// See docs/plot-mapping.md.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/tavlin_data.h"
#include "plot/axis_range.h"
#include "plot/draw/draw_support.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Clamps before the cast, because converting a double beyond the int range is undefined;
// infinities land on the limit and NaN becomes 0.
int ToDevice(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kLimit = kDeviceCoordinateLimit;
  return static_cast<int>(RoundHalfUp(std::clamp(v, -kLimit, kLimit)));
}

// The fraction 0..1 of the way from Min to Max; NaN when the value cannot be placed.
double AxisFraction(const CTavlinAxis& axis, double v) {
  if (axis.Scaling == 1 || axis.Scaling == 2) {
    // Written as a negated comparison so that NaN is rejected together with zero and negative
    // values.
    if (!(v > 0)) return NAN;
    // The base of the logarithm cancels out: with Min 1 and Max 100, the value 10 gives 0.5.
    return std::log(v / axis.Min) / std::log(axis.Max / axis.Min);
  }
  return (v - axis.Min) / (axis.Max - axis.Min);
}

// Inverse of AxisFraction. On a logarithmic axis from 1 to 100, t = 0.5 gives 10 to the power 2 *
// 0.5 + 0, which is 10. A Min of 0 has no logarithm and yields 1e99, the mark for no value.
double FromFraction(const CTavlinAxis& axis, double t) {
  if (axis.Scaling == 1 || axis.Scaling == 2) {
    if (axis.Min == 0) return 1e99;
    return std::pow(10.0, std::log10(axis.Max / axis.Min) * t + std::log10(axis.Min));
  }
  return t * (axis.Max - axis.Min) + axis.Min;
}

bool PtInRectOf(const Rect& rect, Point p) { return rect.Normalized().Contains(p); }

}  // namespace

// Starts at the lower left frame corner, and each coordinate keeps that default when its axis has
// no extent or its value is NaN, at least 1e99, or not positive on a logarithmic axis. Values
// outside the axis range are extrapolated: with a frame from 100 to 300 and an axis from 0 to 10,
// 2.5 maps to 150 and 12 to 340.
Point CTavlinPanel::DataToDevice(double x, double y, bool clamp) const {
  const Rect& f = FrameRect;
  Point p{f.left, f.bottom};
  if (XAxis.Max != XAxis.Min && x < 1e99) {
    const double t = AxisFraction(XAxis, x);
    if (!std::isnan(t)) p.x = ToDevice(f.left + t * (f.right - f.left));
  }
  if (YAxis.Max != YAxis.Min && y < 1e99) {
    const double t = AxisFraction(YAxis, y);
    if (!std::isnan(t)) p.y = ToDevice(f.bottom + t * (f.top - f.bottom));
  }
  if (clamp) {
    // The page edges may come in either order, and std::clamp needs its lower bound first.
    p.x = std::clamp(p.x, std::min(PageRect.left, PageRect.right), std::max(PageRect.left, PageRect.right));
    p.y = std::clamp(p.y, std::min(PageRect.top, PageRect.bottom), std::max(PageRect.top, PageRect.bottom));
  }
  return p;
}

void CTavlinPanel::DeviceToData(Point p, double& x, double& y) const {
  const Rect& f = FrameRect;
  x = f.right == f.left ? 1e99 : FromFraction(XAxis, static_cast<double>(p.x - f.left) / (f.right - f.left));
  y = f.bottom == f.top ? 1e99 : FromFraction(YAxis, static_cast<double>(f.bottom - p.y) / (f.bottom - f.top));
}

// Slides end along the line towards other until it meets the frame edge named by code: 1 top, 2
// bottom, 8 left, 4 right. For end (10, -10), other (30, 30) and top 0, x becomes 10 + 10 * 20 /
// 40 = 15. The x step must precede the assignment to end.y, which it still reads. The left or
// right step then works from the point already moved.
void CTavlinPanel::MoveToEdge(Point& end, Point other, int code) const {
  // 64-bit products: coordinates are bounded by DataToDevice.
  const auto along = [](int64_t from, int64_t delta, int64_t num, int64_t den) {
    return static_cast<int>(from + delta * num / den);
  };
  if (code & 1) {
    if (other.y != end.y) end.x = along(end.x, FrameRect.top - end.y, other.x - end.x, other.y - end.y);
    end.y = FrameRect.top;
  } else if (code & 2) {
    if (other.y != end.y) end.x = along(end.x, FrameRect.bottom - end.y, other.x - end.x, other.y - end.y);
    end.y = FrameRect.bottom;
  }
  if (code & 8) {
    if (other.x != end.x) end.y = along(end.y, other.y - end.y, FrameRect.left - end.x, other.x - end.x);
    end.x = FrameRect.left;
  } else if (code & 4) {
    if (other.x != end.x) end.y = along(end.y, other.y - end.y, FrameRect.right - end.x, other.x - end.x);
    end.x = FrameRect.right;
  }
}

int CTavlinPanel::ClipSegment(Point& a, Point& b) const {
  const int codeA = OutCode(a);
  const int codeB = OutCode(b);
  if ((codeA | codeB) == 0) return 1;
  // A shared bit means both ends lie beyond the same edge, so nothing of the segment can cross the
  // frame.
  if (codeA & codeB) return 0;
  // The second move needs the unmoved point, so that b is computed from the original line rather
  // than from a rounded one.
  const Point originalA = a;
  if (codeA) MoveToEdge(a, b, codeA);
  if (codeB) MoveToEdge(b, originalA, codeB);
  return 1;
}

// Finds the record a given interval away. A positive amount goes back to earlier records and a
// negative one forward. Unusable input returns index unchanged.
int64_t CTavlinPanel::StepIndex(const CTavlinField* times, int64_t index, double amount, int unit) {
  if (times == nullptr || times->Values() == nullptr || index < 0) return index;
  const int64_t n = times->ValueCount();
  if (index >= n || amount == 0 || !std::isfinite(amount)) return index;
  const double s = IntervalToSeconds(times, index, amount, unit);
  // Other units count records: amount 3 from index 10 gives 7. The clamp keeps the cast within 64
  // bits.
  if (unit < 0 || unit > 3) return index - static_cast<int64_t>(std::clamp(std::trunc(amount), -9e15, 9e15));
  const double* t = times->Values();
  if (s < 0) {
    for (int64_t j = index + 1; j < n; ++j) {
      if (std::fabs(s) <= t[j] - t[index]) return j;
    }
    return n - 1;
  }
  // With times 0, 10, 20, 30, index 3 and s = 15, record 2 is only 10 away and record 1 is 20
  // away, so 1 is returned. When no record is far enough, the first one is the answer.
  for (int64_t j = index - 1; j >= 1; --j) {
    if (s <= t[index] - t[j]) return j;
  }
  return 0;
}

int CTavlinPanel::ColorIndex(const CTavlinTrace* trace, double value) {
  if (trace == nullptr) return 0;
  double lo = trace->MinVal, hi = trace->MaxVal, w = value;
  if (trace->DataScale == 1 || trace->DataScale == 2) {
    const auto logOf = [&](double v) {
      // A limit of zero is replaced by a tiny positive number to keep its logarithm finite.
      if (v == 0) v = 1e-20;
      return trace->DataScale == 1 ? std::log10(v) : std::log(v);
    };
    // A value without a logarithm takes the lowest colour.
    if (!(value > 0)) return 0;
    lo = logOf(lo);
    hi = logOf(hi);
    w = logOf(w);
  }
  // Also catches negative limits on a logarithmic scale, whose logarithms are NaN.
  if (hi - lo == 0 || !std::isfinite(hi - lo) || std::isnan(w)) return 0;
  const double k = std::min(hi, std::max(lo, w));
  if (k == lo) return 0;
  // The fraction is truncated: 5 between 0 and 10 gives 127.5 and so index 127.
  return std::clamp(static_cast<int>((k - lo) * 255 / (hi - lo)), 0, 255);
}

// Returns 0 for the X axis, 1 for the Y axis and -1 for neither. The bands lie outside the frame,
// 10 units high for X and 30 wide for Y; a DefaultSide of 0 adds the band on the opposite side.
int CTavlinPanel::HitTestAxis(Point p) const {
  const Rect& f = FrameRect;
  if (PtInRectOf({f.left, f.bottom, f.right, f.bottom + 10}, p)) return 0;
  if (XAxis.DefaultSide == 0 && PtInRectOf({f.left, f.top - 10, f.right, f.top}, p)) return 0;
  if (PtInRectOf({f.left - 30, f.top, f.left, f.bottom}, p)) return 1;
  if (YAxis.DefaultSide == 0 && PtInRectOf({f.right, f.top, f.right + 30, f.bottom}, p)) return 1;
  return -1;
}

bool CTavlinPanel::PtInFrame(Point p) const { return FrameRect.Contains(p); }
bool CTavlinPanel::PtInColorBar(Point p) const { return ColorBarRect.Contains(p); }
bool CTavlinPanel::PtInStripBelowFrame(Point p) const {
  // Delta comes from the document: the strip's lower edge is bounded like a coordinate.
  const int64_t below = std::min<int64_t>(static_cast<int64_t>(FrameRect.bottom) + Delta, kDeviceCoordinateLimit);
  return Rect{FrameRect.left, FrameRect.bottom, FrameRect.right, static_cast<int>(below)}.Contains(p);
}

bool CTavlinPanel::PtInClipRegion(Point p) const { return OutCode(p) == 0; }

bool CTavlinPanel::PtInPageRect(Point p) const {
  return p.x >= PageRect.left && p.x <= PageRect.right && p.y >= PageRect.top && p.y <= PageRect.bottom;
}

void CTavlinPanel::EraseXBand(DeviceContext& dc, int x1, int x2) const {
  const Brush white = Brush::Solid(0xFFFFFF);
  ScopedBkMode mode(dc, TRANSPARENT);
  ScopedBrush brush(dc, white);
  // The band may be given in either order, and the fill starts one row down to spare the frame's
  // top line.
  dc.FillRect({std::min(x1, x2), FrameRect.top + 1, std::max(x1, x2), FrameRect.bottom}, white);
}

int CTavlinPanel::LeftMarginWidth(double sx, double sy, int size) const {
  // The margin comes from the document: the products are bounded like device sizes.
  int d = DeviceUnits(LabelMarginY * sx * sy);
  if (YAxis.DefaultSide == 0) d *= 2;
  int w = std::max(DeviceUnits(static_cast<double>(d) * size * 0.5), 0);
  // Date labels need a minimum width, whatever the document's margin says.
  if (!Traces.empty() && Traces.front()->DataTypeX == 0 && XAxis.ShowDate) {
    w = std::max(w, DeviceUnits(sx * 60 * sy));
  }
  return w;
}

// Gives both axes the same data units per device unit by changing one range around its centre.
// Mode 0 adjusts Y, mode 1 adjusts X, and other modes widen the axis with the smaller ratio. For a
// 200 by 100 frame with X 0..100 and Y 0..10 in mode 0, fx is 0.5 and g is (50 - 10) / 2 = 20, so
// Y becomes -20..30.
void CTavlinPanel::ApplyEqualScaling(int mode) {
  const double width = FrameRect.right - FrameRect.left;
  const double height = std::fabs(static_cast<double>(FrameRect.bottom - FrameRect.top));
  if (width == 0 || height == 0) return;
  const double fx = (XAxis.Max - XAxis.Min) / width;
  const double fy = (YAxis.Max - YAxis.Min) / height;
  // Ratios within one percent count as equal, so repeated calls do not keep shifting the axis.
  if (fx == 0 || std::fabs((fx - fy) / fx) < 0.01) return;
  const auto takeTicks = [](CTavlinAxis& to, const CTavlinAxis& from) {
    to.Tick.IncMajor = from.Tick.IncMajor;
    to.Tick.IncMinor = from.Tick.IncMinor;
    to.Annotate = from.Annotate;
  };
  if (mode == 0 || (fx > fy && mode != 1)) {
    takeTicks(YAxis, XAxis);
    const double g = (height * fx - (YAxis.Max - YAxis.Min)) / 2;
    YAxis.Min -= g;
    YAxis.Max += g;
  } else {
    takeTicks(XAxis, YAxis);
    const double g = (width * fy - (XAxis.Max - XAxis.Min)) / 2;
    XAxis.Min -= g;
    XAxis.Max += g;
  }
}

}  // namespace tavlin
