// Spectra traces (a coloured cell per record and element) and the colour bar.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/axis_labels.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_trace.h"

namespace tavlin {
namespace {

// Neighbours further apart than this many typical record spacings lie across a gap in
// the data: a cell never stretches over one.
constexpr double kGapSpacings = 3;

// The typical step between the records [first, last]: the median of the steps forward;
// 0 when there are none.
double TypicalSpacing(const double* x, int64_t first, int64_t last) {
  std::vector<double> steps;
  for (int64_t j = first + 1; j <= last; ++j) {
    if (x[j] > x[j - 1]) steps.push_back(x[j] - x[j - 1]);
  }
  if (steps.empty()) return 0;
  const auto middle = steps.begin() + static_cast<ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

// The X extent of record j's column: halfway to each neighbour (the axis end before the
// first record, a step as long as the one before it after the last), but only half a
// typical spacing towards a neighbour across a gap.
std::pair<double, double> ColumnOf(const double* x, int64_t j, int64_t n, const CTavlinAxis& axis, double spacing) {
  const double previous = j > 0 ? x[j - 1] : axis.Min;
  double next = axis.Max;
  if (j + 1 < n) {
    next = x[j + 1];
  } else if (j > 0) {
    next = x[j] + (x[j] - x[j - 1]);
  }
  const auto halfway = [&](double neighbour) {
    const double distance = std::fabs(neighbour - x[j]);
    return spacing > 0 && distance > kGapSpacings * spacing ? spacing / 2 : distance / 2;
  };
  return {std::max(axis.Min, x[j] - halfway(previous)), std::min(axis.Max, x[j] + halfway(next))};
}

// Whether a cell has a colour: a value that is defined, and positive on a logarithmic
// scale (where zero and negative values have no place).
bool HasColour(double value, int dataScale) {
  if (IsUndefinedValue(value) || std::isnan(value)) return false;
  return dataScale == 0 || value > 0;
}

// A range around a single value, so that a colour bar never reads "v to v": half the value
// (or 0.5 about 0) either side on a linear scale, a decade either side on a logarithmic one.
std::pair<double, double> RangeAround(double value, int dataScale) {
  if (dataScale != 0) {
    const double centre = value > 0 ? value : 1;
    return {centre / 10, centre * 10};
  }
  const double half = value != 0 ? std::fabs(value) / 2 : 0.5;
  return {value - half, value + half};
}

// The colour range of the trace; a trace whose range is empty (its minimum equal to its
// maximum, which would paint every cell one colour) takes the range of the cells drawn, and
// a range around their value when they all hold one.
std::pair<double, double> ColourRange(const CTavlinTrace& trace, const double* z, int64_t begin, int64_t end) {
  if (trace.MinVal != trace.MaxVal) return {trace.MinVal, trace.MaxVal};
  double low = trace.MinVal, high = trace.MaxVal;
  bool found = false;
  for (int64_t i = begin; i < end; ++i) {
    if (!HasColour(z[i], trace.DataScale) || !std::isfinite(z[i])) continue;
    low = found ? std::min(low, z[i]) : z[i];
    high = found ? std::max(high, z[i]) : z[i];
    found = true;
  }
  if (low == high) return RangeAround(low, trace.DataScale);
  return {low, high};
}

Rect BarRect(const CTavlinPanel& panel, const ColorBarSpec& bar, const DrawScale& scale, int g, int h) {
  const int64_t t = DeviceUnits(scale.pointFactor * bar.widthPoints);
  const int64_t n = DeviceUnits(scale.pointFactor * bar.lengthPoints);
  if (n <= 0) return {};
  const int64_t k = 2 * h + 2 * g;
  const Rect& f = panel.FrameRect;
  const Rect& b = panel.BoundsRect;
  const int64_t a = std::min<int64_t>(f.Width(), n);
  const int64_t v = std::min<int64_t>(std::abs(f.Height()), n) - k;
  Rect r;
  switch (bar.place) {
    case 0:
      r.left = f.left, r.right = r.left + static_cast<int>(a), r.top = b.top + g + h;
      r.bottom = r.top + static_cast<int>(std::max<int64_t>(6, a * (t - k) / n));
      break;
    case 1:
      r.left = f.left, r.right = r.left + static_cast<int>(a), r.bottom = b.bottom;
      r.top = r.bottom - static_cast<int>(std::max<int64_t>(6, a * (t - k) / n));
      break;
    case 2:
    case 3:
      r.left = bar.place == 2 ? b.left : f.right + DeviceUnits(scale.pointFactor * 20);
      r.right = r.left + static_cast<int>(std::clamp<int64_t>(v * t / n, 6, 1 << 20));
      r.bottom = f.bottom - h - g;
      r.top = r.bottom - static_cast<int>(v);
      break;
    default: return {};
  }
  return r;
}

void FillStrips(DeviceContext& dc, const Rect& r, bool horizontal, const ColorTable& table) {
  const int length = horizontal ? r.right - r.left : r.bottom - r.top;
  int previous = 0;
  for (int j = 0; j < kColorTableSize; ++j) {
    const int boundary = static_cast<int>(static_cast<int64_t>(length) * j / kColorTableSize);
    if (boundary == previous) continue;
    const Brush brush = Brush::Solid(table[static_cast<size_t>(j)]);
    if (horizontal) {
      dc.FillRect({r.left + previous, r.top, r.left + boundary, r.bottom}, brush);
    } else {
      dc.FillRect({r.left, r.bottom - boundary, r.right, r.bottom - previous}, brush);
    }
    previous = boundary;
  }
  const Brush last = Brush::Solid(table[kColorTableSize - 1]);
  if (horizontal) {
    dc.FillRect({r.left + previous, r.top, r.right, r.bottom}, last);
  } else {
    dc.FillRect({r.left, r.top, r.right, r.bottom - previous}, last);
  }
}

}  // namespace

const ColorTable& TraceColorTable(const CTavlinPanel& panel, const CTavlinTrace& trace) {
  return panel.ColorTables[static_cast<size_t>(std::clamp(trace.ColorTableID, 0, kColorTableCount - 1))];
}

ColorBarSpec TraceColorBar(const CTavlinPanel& panel, const CTavlinTrace& trace) {
  ColorBarSpec bar;
  bar.place = trace.ColorBarPlace;
  bar.widthPoints = trace.ColorBarWidth;
  bar.lengthPoints = trace.ColorBarHeight;
  bar.table = &TraceColorTable(panel, trace);
  bar.annotateStyle = trace.BarAnnotateStyle;
  return bar;
}

void DrawColorBar(CTavlinPanel& panel, DeviceContext& dc, const ColorBarSpec& bar, const CTavlinOptions& options,
                  const DrawScale& scale) {
  if (bar.table == nullptr) return;
  ScopedFont font(dc, scale.MakeFontScaled(options.LabelFont, options.LabelFontHeight, bar.fontViewFactor));
  const int g = std::abs(dc.CurrentFont().height);
  const int h = static_cast<int>(g * 0.5);
  const Rect r = BarRect(panel, bar, scale, g, h);
  if (r.IsEmpty()) return;
  panel.ColorBarRect = r;
  const bool horizontal = bar.place == 0 || bar.place == 1;
  FillStrips(dc, r, horizontal, *bar.table);

  ScopedBkMode mode(dc, TRANSPARENT);
  const unsigned align = dc.SetTextAlign(TA_CENTER);
  // The end labels in a style that states both ends: to a hundredth of the range on a
  // linear bar, of the lower end on a logarithmic one.
  const double ends[] = {bar.low, bar.high};
  const double closeness = bar.scaling == 0 ? bar.high - bar.low : std::min(std::fabs(bar.low), std::fabs(bar.high));
  const int style = LegibleAnnotationStyle(bar.annotateStyle, ends, closeness);
  const std::string low = FormatAnnotation(bar.low, style);
  const std::string high = FormatAnnotation(bar.high, style);
  const int middleX = (r.left + r.right) / 2;
  if (horizontal) {
    dc.TextOut({r.left, r.top - h - g}, low);
    dc.TextOut({middleX, r.top - h - g}, bar.title);
    dc.TextOut({r.right, r.top - h - g}, high);
  } else {
    dc.TextOut({middleX, r.bottom + h + g}, bar.title);
    dc.TextOut({middleX, r.bottom}, low);
    dc.TextOut({middleX, r.top - h - g}, high);
  }
  dc.SetTextAlign(align);

  // The ticks come from a scratch panel whose frame is the bar.
  CTavlinPanel scratch;
  scratch.FrameRect = scratch.PageRect = r;
  const int axis = horizontal ? 0 : 1;
  CTavlinAxis& a = scratch.Axis(axis);
  a.Min = bar.low;
  a.Max = bar.high;
  a.AutoscaleTicks(8, 2, bar.low, bar.high, 0, 0, true);
  a.AnnotationOn = 0;
  a.Scaling = bar.scaling;
  DrawTicks(scratch, dc, axis);
  DrawZeroLine(scratch, dc, axis);
  ScopedBrush none(dc, Brush::Stock(NULL_BRUSH));
  dc.Rectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}

void DrawSpectra(CTavlinPanel& panel, DeviceContext& dc, const CTavlinTrace& trace, const CTavlinDataset& data,
                 const CTavlinOptions& options, const DrawScale& scale) {
  const CTavlinField* xs = data.FindField(trace.DataNameX);
  const CTavlinField* ys = data.FindField(trace.DataNameY);
  const CTavlinField* zs = data.FindField(trace.DataNameZ);
  if (!xs || !ys || !zs || !xs->Values() || !ys->Values() || !zs->Values()) return;
  const int64_t elements = zs->DataElements;
  if (elements != ys->ValueCount()) return;
  if (zs->DataPoints != xs->DataPoints && (xs->DataPoints == 0 || elements != zs->DataPoints / xs->DataPoints)) {
    return;
  }
  const ColorTable& table = TraceColorTable(panel, trace);
  const double* x = xs->Values();
  const double* y = ys->Values();
  const double* z = zs->Values();
  const int64_t n = std::min(xs->ValueCount(), elements > 0 ? zs->ValueCount() / elements : 0);
  const CTavlinAxis& ax = panel.XAxis;
  const CTavlinAxis& ay = panel.YAxis;
  // Time is ascending: only the records inside the X range are visited.
  const int64_t first = std::lower_bound(x, x + n, ax.Min) - x;
  const int64_t end = std::upper_bound(x + first, x + n, ax.Max) - x;
  const double spacing = TypicalSpacing(x, std::max<int64_t>(first - 1, 0), std::min(end, n - 1));
  CTavlinTrace colours;
  colours.DataScale = trace.DataScale;
  std::tie(colours.MinVal, colours.MaxVal) = ColourRange(trace, z, first * elements, end * elements);
  for (int64_t j = first; j < end; ++j) {
    const auto [left, right] = ColumnOf(x, j, n, ax, spacing);
    const int deviceLeft = panel.DataToDevice(left, ay.Min).x;
    const int deviceRight = panel.DataToDevice(right, ay.Min).x;
    for (int64_t l = 0; l < elements; ++l) {
      if (y[l] < ay.Min || y[l] > ay.Max) continue;
      const double value = z[j * elements + l];
      if (!HasColour(value, trace.DataScale)) continue;
      const double below = l > 0 ? y[l - 1] : ay.Min;
      const int lower = panel.DataToDevice(ax.Min, std::max(ay.Min, below)).y;
      const int upper = panel.DataToDevice(ax.Min, std::min(y[l], ay.Max)).y;
      const Brush brush = Brush::Solid(table[static_cast<size_t>(CTavlinPanel::ColorIndex(&colours, value))]);
      dc.FillRect({deviceLeft, upper, deviceRight, lower}, brush);
    }
  }
  if (trace.ColorBarPlace == -1) return;
  ColorBarSpec bar = TraceColorBar(panel, trace);
  bar.low = colours.MinVal;
  bar.high = colours.MaxVal;
  bar.title = trace.BarLabel;
  bar.scaling = trace.DataScale;
  bar.fontViewFactor = scale.fontViewFactor;
  DrawColorBar(panel, dc, bar, options, scale);
}

}  // namespace tavlin
