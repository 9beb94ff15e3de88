// Spectra traces (a coloured cell per record and element) and the colour bar.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/axis_labels.h"
#include "plot/draw/fitted_text.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"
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
  if (IsNoMeasurement(value)) return false;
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

// The room along a bar that its texts take beyond its ends: a label at each end (G high,
// H from the bar) and, below a vertical bar, the title's lines under the low label (H
// below it), so that bar, labels and title stay within the frame's height and stacked
// panels never overprint each other's bars.
int64_t TextRoom(int place, int titleHeight, int g, int h) {
  const bool vertical = place == 2 || place == 3;
  return 2 * h + 2 * g + (vertical ? titleHeight : 0);
}

Rect BarRect(const CTavlinPanel& panel, const ColorBarSpec& bar, const DrawScale& scale, int g, int h,
             int titleHeight) {
  const int64_t t = DeviceUnits(scale.pointFactor * bar.widthPoints);
  const int64_t n = DeviceUnits(scale.pointFactor * bar.lengthPoints);
  if (n <= 0) return {};
  const int64_t k = TextRoom(bar.place, titleHeight, g, h);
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
      // The high label and its gap above the bar, the rest of the text room below it.
      r.bottom = f.bottom - static_cast<int>(k - h - g);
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

// The exponent of a value that is a power of the logarithmic bar's base (10, or e).
std::optional<int> DecadeExponent(double value, int scaling) {
  if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
  const double exponent = std::log(value) / std::log(scaling == 2 ? kNaturalLogBase : 10.0);
  const double decade = std::round(exponent);
  if (std::fabs(exponent - decade) >= 1e-9 || std::fabs(decade) > 999) return std::nullopt;
  return static_cast<int>(decade);
}

// The style that writes the value to a hundredth of itself, starting from `style`.
int StyleStating(int style, double value) {
  const double alone[] = {value};
  return LegibleAnnotationStyle(style, alone, value);
}

// Exponent form in the fewest digits, for the ends of a logarithmic bar that its own style
// cannot state.
constexpr int kFewestExponentDigits = 15;  // "e0"

// The label of a bar's end. A logarithmic bar labels a decade as its axis would, the base
// raised to the exponent, and its other ends to a hundredth of themselves: in the bar's
// style when it states them all, else in exponent form. A linear bar's ends are written in
// the digits that state both to a hundredth of the range.
std::string EndLabel(const ColorBarSpec& bar, double value) {
  const double ends[] = {bar.low, bar.high};
  if (bar.scaling != 0 && bar.low > 0 && std::isfinite(bar.high)) {
    if (const std::optional<int> exponent = DecadeExponent(value, bar.scaling)) {
      return format_text(bar.scaling == 2 ? "e\\U%d" : "10\\U%d", *exponent);
    }
    const bool ownStyleStates = std::all_of(std::begin(ends), std::end(ends), [&](double end) {
      return DecadeExponent(end, bar.scaling) || StyleStating(bar.annotateStyle, end) == bar.annotateStyle;
    });
    return FormatAnnotation(value, ownStyleStates ? bar.annotateStyle : StyleStating(kFewestExponentDigits, value));
  }
  return FormatAnnotation(value, LegibleAnnotationStyle(bar.annotateStyle, ends, bar.high - bar.low));
}

// The left edge of a text `width` wide centred on `middle`, moved to lie within [low, high]
// as far as it fits.
int CentredWithin(int middle, int width, int low, int high) {
  return std::max(low, std::min(middle - width / 2, high - width));
}

// Bar texts are drawn whole; only those with markup (a decade's raised exponent, a title's
// codes) go through the markup drawing, which places them piece by piece.
bool HasMarkup(std::string_view text) { return text.find('\\') != std::string_view::npos; }

int TextWidth(DeviceContext& dc, std::string_view text) {
  return HasMarkup(text) ? MeasureRichText(dc, text).cx : dc.GetTextExtent(text).cx;
}

void DrawBarText(DeviceContext& dc, int x, int y, std::string_view text, bool monochrome) {
  if (HasMarkup(text)) {
    DrawRichText(dc, x, y, text, monochrome);
  } else {
    dc.TextOut({x, y}, text);
  }
}

struct BarTextLayout {
  const CTavlinOptions& options;
  const DrawScale& scale;
  int g, h;

  // A decade's exponent stands half a font height (H) above its line: such a label is
  // moved down by as much, so that it keeps within its room above or below the bar.
  int LabelDrop(std::string_view text) const { return HasMarkup(text) ? h : 0; }
};

// The bar's title in the label font (selected), the size of the bar's labels, within
// `width` and `height`; nothing when not even its first name, shortened, fits.
std::optional<FittedText> FitBarTitle(DeviceContext& dc, const ColorBarSpec& bar, int width, int height) {
  if (bar.title.empty()) return std::nullopt;
  return FitRichText(dc, bar.title, dc.CurrentFont(), {width, height});
}

// The room across a bar beside the frame, between the frame and the page's edge (or the
// page's left edge and the frame) less the gap to the frame.
std::pair<int, int> VerticalBarTextRoom(const CTavlinPanel& panel, const ColorBarSpec& bar, int h) {
  const Rect& f = panel.FrameRect;
  const int edge = panel.PageRect.IsEmpty() ? std::numeric_limits<int>::max() / 2 : panel.PageRect.right;
  const int low = bar.place == 2 ? (panel.PageRect.IsEmpty() ? 0 : panel.PageRect.left) : f.right + h;
  const int high = bar.place == 2 ? f.left - h : edge;
  return {low, high};
}

// The title below a bar beside the frame: as wide as the room beside the frame, in as
// many lines as BarTitleHeight holds.
std::optional<FittedText> FitVerticalBarTitle(const CTavlinPanel& panel, DeviceContext& dc, const ColorBarSpec& bar,
                                              int h) {
  const auto [low, high] = VerticalBarTextRoom(panel, bar, h);
  return FitBarTitle(dc, bar, high - low, BarTitleHeight(panel));
}

// The texts of a bar beside the frame: the labels centred on the bar but never reaching
// into the frame, and the title below the low label, fitted to the room between the frame
// and the page's edge.
void DrawVerticalBarTexts(const CTavlinPanel& panel, DeviceContext& dc, const ColorBarSpec& bar, const Rect& r,
                          const BarTextLayout& layout, const std::optional<FittedText>& title) {
  int low = 0;
  int high = 0;
  std::tie(low, high) = VerticalBarTextRoom(panel, bar, layout.h);  // captured below: not a binding
  const int middle = (r.left + r.right) / 2;
  const auto label = [&](const std::string& text, int y) {
    DrawBarText(dc, CentredWithin(middle, TextWidth(dc, text), low, high), y + layout.LabelDrop(text), text,
                layout.scale.monochrome);
  };
  const std::string lowText = EndLabel(bar, bar.low);
  if (title) {
    DrawFittedText(dc, *title, CentredWithin(middle, title->size.cx, low, high),
                   r.bottom + layout.LabelDrop(lowText) + layout.h + layout.g, layout.scale.monochrome);
  }
  label(lowText, r.bottom);
  label(EndLabel(bar, bar.high), r.top - layout.h - layout.g);
}

// The texts of a bar above or below the frame, in a line over the bar: the labels centred
// on its ends, the title in the middle, fitted between them.
void DrawHorizontalBarTexts(DeviceContext& dc, const ColorBarSpec& bar, const Rect& r, const BarTextLayout& layout) {
  const int y = r.top - layout.h - layout.g;
  const std::string lowText = EndLabel(bar, bar.low), highText = EndLabel(bar, bar.high);
  const int lowWidth = TextWidth(dc, lowText), highWidth = TextWidth(dc, highText);
  DrawBarText(dc, r.left - lowWidth / 2, y + layout.LabelDrop(lowText), lowText, layout.scale.monochrome);
  const int low = r.left + (lowWidth + 1) / 2 + layout.h, high = r.right - (highWidth + 1) / 2 - layout.h;
  if (const auto title = FitBarTitle(dc, bar, high - low, dc.GetTextExtent("A").cy)) {
    DrawFittedText(dc, *title, CentredWithin((r.left + r.right) / 2, title->size.cx, low, high), y,
                   layout.scale.monochrome);
  }
  DrawBarText(dc, r.right - highWidth / 2, y + layout.LabelDrop(highText), highText, layout.scale.monochrome);
}

}  // namespace

// The label the user wrote as it stands; the label the trace was made with (the Z field's
// name) with the field's units, so that the colours say what they measure.
std::string SpectraBarTitle(const CTavlinTrace& trace, const CTavlinField& z) {
  const bool named = !trace.BarLabel.empty() && (trace.BarLabel == z.Name || trace.BarLabel == trace.DataNameZ);
  if (!named) return trace.BarLabel;
  return NameWithUnits(trace.BarLabel, z.Units.empty() ? trace.DataUnitsZ : z.Units);
}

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
  const bool horizontal = bar.place == 0 || bar.place == 1;
  const BarTextLayout layout{options, scale, g, h};
  // A title below a bar beside the frame goes under the low label, dropped as it is.
  const std::optional<FittedText> title = horizontal ? std::nullopt : FitVerticalBarTitle(panel, dc, bar, h);
  const int titleRoom = title ? layout.LabelDrop(EndLabel(bar, bar.low)) + title->size.cy : 0;
  const Rect r = BarRect(panel, bar, scale, g, h, titleRoom);
  if (r.IsEmpty()) return;
  panel.ColorBarRect = r;
  FillStrips(dc, r, horizontal, *bar.table);

  ScopedBkMode mode(dc, TRANSPARENT);
  if (horizontal) {
    DrawHorizontalBarTexts(dc, bar, r, layout);
  } else {
    DrawVerticalBarTexts(panel, dc, bar, r, layout, title);
  }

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
  bar.title = SpectraBarTitle(trace, *zs);
  bar.scaling = trace.DataScale;
  bar.fontViewFactor = scale.fontViewFactor;
  DrawColorBar(panel, dc, bar, options, scale);
}

}  // namespace tavlin
