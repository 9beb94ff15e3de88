// Axis drawing: grid lines, ticks, labels, annotation, title, zero lines, nudge notes and
// the frame.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plot/annotation.h"
#include "plot/axis_labels.h"
#include "plot/axis_range.h"
#include "plot/draw/fitted_text.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"
#include "plot/tavlin_options.h"
#include "plot/time_units.h"
#include "plot/trace_names.h"

namespace tavlin {
namespace {

// No axis draws more lines than this, whatever its step (a step from a file may be tiny).
constexpr int kMaxPositions = 10000;

// Room without a limit (half the int range, so that sums of it do not overflow).
constexpr int kUnbounded = std::numeric_limits<int>::max() / 2;

// Calls visit(v) for the multiples of step counted from origin that lie in [min, max].
template <typename Visit>
void ForEachLinearPosition(double min, double max, double origin, double step, Visit visit) {
  if (!UsableStep(step) || !std::isfinite(min) || !std::isfinite(max)) return;
  if ((max - min) / step > kMaxPositions) return;
  double v = min - std::fmod(min - origin, step);
  if (v < min) v += step;
  for (int i = 0; v <= max && i <= kMaxPositions; ++i, v += step) visit(v);
}

// The values a linear axis labels, in order: from the first annotation (the first one
// left out unless AnnotateFirst is set) by the annotation step up to a hundredth of the
// range past Max. A value within a billionth of a step of zero is zero, so that a label
// never reads 1e-17 for the tick at 0.
std::vector<double> LinearAnnotationValues(const CTavlinAxis& a) {
  const double slack = (a.Max - a.Min) * 0.01;
  double v = a.FirstAnnotation + a.Min;
  if (a.Tick.AutoscaleAnnotate) {
    if (!UsableStep(a.Tick.IncMajor)) return {};
    double k = std::floor((a.Min - a.FirstAnnotation + slack) / a.Tick.IncMajor);
    if (a.Min - slack > a.FirstAnnotation + k * a.Tick.IncMajor) k += 1;
    v = a.FirstAnnotation + k * a.Tick.IncMajor;
  }
  if (!UsableStep(a.Annotate) || (a.Max + slack - v) / a.Annotate > kMaxPositions) return {};
  std::vector<double> values;
  for (bool first = true; v <= a.Max + slack; v += a.Annotate, first = false) {
    if (first && !a.AnnotateFirst) continue;
    values.push_back(std::fabs(v) < std::fabs(a.Annotate) * 1e-9 ? 0.0 : v);
  }
  return values;
}

// The label of a logarithmic axis's decade: the base with the exponent raised.
std::string DecadeLabel(bool natural, int exponent) { return format_text(natural ? "e\\U%d" : "10\\U%d", exponent); }

// Lines and ticks closer than this many device units merge into a bar; they are left out.
constexpr double kMinSpacing = 2;

// The step of a linear axis, or 0 when its marks would lie closer than kMinSpacing.
double VisibleStep(const CTavlinPanel& panel, int axis, double step) {
  const CTavlinAxis& a = panel.Axis(axis);
  const double extent = axis == 0 ? panel.FrameRect.Width() : panel.FrameRect.Height();
  const double spacing = std::fabs(extent * step / (a.Max - a.Min));
  return spacing >= kMinSpacing ? step : 0;
}

// The line across the frame at an axis value.
void LineAcross(const CTavlinPanel& panel, DeviceContext& dc, int axis, double v) {
  const Point a = axis == 0 ? panel.DataToDevice(v, panel.YAxis.Min) : panel.DataToDevice(panel.XAxis.Min, v);
  const Point b = axis == 0 ? panel.DataToDevice(v, panel.YAxis.Max) : panel.DataToDevice(panel.XAxis.Max, v);
  dc.MoveTo(a);
  dc.LineTo(b);
}

}  // namespace

void DrawGrid(const CTavlinPanel& panel, DeviceContext& dc, int axis) {
  const CTavlinAxis& a = panel.Axis(axis);
  if (a.Tick.Placement == 0 || a.Min == a.Max) return;
  const CTavlinGrid& g = a.Grid;
  const Pen major{PenStyleOf(g.StyleX), g.WidthX, g.ColorX};
  const Pen minor{PenStyleOf(g.StyleY), g.WidthY, g.ColorY};
  if (a.Scaling == 0) {
    if (g.ShowY) {
      ScopedPen pen(dc, minor);
      ForEachLinearPosition(a.Min, a.Max, a.Tick.FirstTick, VisibleStep(panel, axis, a.Tick.IncMinor),
                            [&](double v) { LineAcross(panel, dc, axis, v); });
    }
    if (g.ShowX) {
      ScopedPen pen(dc, major);
      ForEachLinearPosition(a.Min, a.Max, a.Tick.FirstTick, VisibleStep(panel, axis, a.Tick.IncMajor),
                            [&](double v) { LineAcross(panel, dc, axis, v); });
    }
    return;
  }
  ForEachLogPosition(a, [&](double v, bool isMajor) {
    if (!(isMajor ? g.ShowX : g.ShowY)) return;
    dc.BeginPath();
    ScopedPen pen(dc, isMajor ? major : minor);
    LineAcross(panel, dc, axis, v);
    dc.EndPath();
    dc.StrokePath();
  });
}

void DrawTicks(const CTavlinPanel& panel, DeviceContext& dc, int axis) {
  const CTavlinAxis& a = panel.Axis(axis);
  const CTavlinTick& t = a.Tick;
  if (t.Placement == 0 || a.Min == a.Max || !std::isfinite(a.Min) || !std::isfinite(a.Max)) return;
  const double perPoint = dc.GetDeviceCaps(LOGPIXELSY) / 72.0;
  const int majorLength = DeviceUnits(t.LenMajor * perPoint);
  const int minorLength = DeviceUnits(t.LenMinor * perPoint);
  const auto offsetOf = [axis](int length) { return axis == 0 ? Point{0, -length} : Point{length, 0}; };
  const auto tick = [&](double v, bool lowSide, bool isMajor) {
    const Point p = axis == 0 ? panel.DataToDevice(v, lowSide ? panel.YAxis.Min : panel.YAxis.Max)
                              : panel.DataToDevice(lowSide ? panel.XAxis.Min : panel.XAxis.Max, v);
    const Point d = offsetOf(isMajor ? majorLength : minorLength);
    const Point plus{p.x + d.x, p.y + d.y}, minus{p.x - d.x, p.y - d.y};
    Point from = p, to = plus;
    if (lowSide && isMajor && a.Scaling == 0) {
      from = (t.Placement & 2) ? minus : p;
      to = (t.Placement & 1) ? plus : p;
    } else if (lowSide) {
      if (t.Placement == 2) from = minus, to = p;
    } else {
      from = t.Placement == 2 ? p : minus;
      to = t.Placement == 2 ? plus : p;
    }
    dc.MoveTo(from);
    dc.LineTo(to);
  };
  const auto side = [&](bool lowSide) {
    if (a.Scaling == 0) {
      ForEachLinearPosition(a.Min, a.Max, t.FirstTick, VisibleStep(panel, axis, t.IncMinor),
                            [&](double v) { tick(v, lowSide, false); });
      ForEachLinearPosition(a.Min, a.Max, t.FirstTick, VisibleStep(panel, axis, t.IncMajor),
                            [&](double v) { tick(v, lowSide, true); });
    } else {
      ForEachLogPosition(a, [&](double v, bool isMajor) { tick(v, lowSide, isMajor); });
    }
  };
  // All of an axis's ticks are one path: stroked at once, they cost a fraction of as many
  // strokes.
  dc.BeginPath();
  if (t.ShowLeft) side(true);
  if (t.ShowRight) side(false);
  dc.EndPath();
  dc.StrokePath();
}

void DrawZeroLine(const CTavlinPanel& panel, DeviceContext& dc, int axis) {
  const CTavlinAxis& a = panel.Axis(axis);
  if (a.Min < 0 && 0 < a.Max) LineAcross(panel, dc, axis, 0.0);
}

namespace {

struct AxisDrawing {
  const CTavlinPanel& panel;
  DeviceContext& dc;
  const CTavlinOptions& options;
  DrawScale scale;

  Font LabelFont(int escapement = 0) const {
    return scale.MakeFont(options.LabelFont, options.LabelFontHeight, escapement);
  }

  void XLabel() {
    ScopedFont font(dc, LabelFont(panel.LabelOrientationX));
    const COLORREF color = dc.SetTextColor(panel.LabelColor);
    double digitsHeight = dc.GetTextExtent("12345").cy;
    if (panel.XAxis.Scaling == 1 || panel.XAxis.Scaling == 2) digitsHeight *= 1.3;
    const Size size = MeasureRichText(dc, panel.LabelTextX);
    const Rect& f = panel.FrameRect;
    const int x = (f.left + f.right - size.cx) / 2;
    const int y = panel.XAxis.DefaultSide ? f.bottom + static_cast<int>(digitsHeight) + size.cy / 2
                                          : f.top - size.cy * 3 / 2 - static_cast<int>(digitsHeight);
    DrawRichText(dc, x, y, panel.LabelTextX, scale.monochrome);
    dc.SetTextColor(color);
  }

  // The Y title's font: the tick numbers' face and size, turned as the title is. The
  // numbers are the smallest text of the panel; a title smaller still would be the hardest
  // text of the page to read, so a long title takes more lines or fewer names instead.
  Font YLabelFont() const { return LabelFont(panel.LabelOrientationY); }

  // The gap between the Y numbers and the title: a quarter of the title's font height.
  static int TitleGap(const Font& font) { return std::abs(font.height) / 4; }

  bool UprightYLabel() const { return panel.LabelOrientationY == 900; }

  // What a Y title may take along its lines and across them: an upright title the frame's
  // height along and `breadth` across less its gap; a level one `breadth` less its gap
  // along and the frame's height across. Running past the frame it would overprint the
  // panels above and below, their titles and the date line; wider than `breadth` (the room
  // beside the tick numbers) it would overprint the numbers.
  Size YLabelRoom(const Font& font, int breadth) const {
    const int room = breadth - TitleGap(font);
    const int height = std::abs(panel.FrameRect.bottom - panel.FrameRect.top);
    return UprightYLabel() ? Size{height, room} : Size{room, height};
  }

  // The Y title fitted to its room; nothing when not even its first name, shortened, fits.
  std::optional<FittedText> FitYLabel(int breadth) {
    const Font font = YLabelFont();
    return FitRichText(dc, panel.LabelTextY, font, YLabelRoom(font, breadth));
  }

  // How far the Y annotation reaches out from the frame: the gap before its labels and
  // the widest of them.
  int YAnnotationReach() {
    const CTavlinAxis& a = panel.YAxis;
    if (!a.AnnotationOn || a.Min == a.Max) return 0;
    ScopedFont font(dc, LabelFont());
    int widest = 0;
    if (a.Scaling != 0) {
      const bool natural = a.Scaling == 2;
      for (const double end : {a.Min, a.Max}) {
        if (!(end > 0) || !std::isfinite(end)) continue;
        const double exponent = std::round(std::log(end) / std::log(natural ? kNaturalLogBase : 10.0));
        widest = std::max(widest, MeasureRichText(dc, DecadeLabel(natural, static_cast<int>(exponent))).cx);
      }
      return LogAnnotationGap(a) + widest;
    }
    const std::vector<double> values = LinearAnnotationValues(a);
    const int style = LegibleAnnotationStyle(a.AnnotateStyle, values, a.Annotate);
    for (const double v : values) widest = std::max(widest, dc.GetTextExtent(FormatAnnotation(v, style)).cx);
    return LinearYAnnotationGap() + widest;
  }

  void YLabel() {
    const int reach = YAnnotationReach();
    const Rect& f = panel.FrameRect;
    const bool leftSide = panel.YAxis.DefaultSide != 0;
    const int breadth = leftSide ? f.left - reach - panel.YLabelRoomLeft : kUnbounded;
    const std::optional<FittedText> label = FitYLabel(breadth);
    if (!label) return;
    const COLORREF color = dc.SetTextColor(panel.LabelColor);
    const int across = UprightYLabel() ? label->size.cy : label->size.cx;
    const int along = UprightYLabel() ? label->size.cx : -label->size.cy;
    const double k = scale.printer ? 1 : scale.pageUp;
    const int margin = DeviceUnits(static_cast<double>(panel.LabelMarginY) * dc.GetDeviceCaps(LOGPIXELSY) / 72.0 /
                                   scale.pageUp * k * scale.fontViewFactor);
    // Where the label margin puts the title, but never nearer the frame than clear of the
    // tick numbers, nor out of the room the layout keeps for it.
    const int clearOfNumbers = reach + TitleGap(label->font);
    int x = f.right + std::max(margin, clearOfNumbers);
    if (leftSide) {
      x = std::max(std::min(f.left - 2 * across - margin, f.left - clearOfNumbers - across), panel.YLabelRoomLeft);
    }
    const int y = (f.bottom + f.top + along) / 2;
    DrawFittedText(dc, *label, x, y, scale.monochrome);
    dc.SetTextColor(color);
  }

  // The width the Y numbers and title take left of the frame: the title in as many lines
  // as the frame's height asks for (a level title on one line).
  int LeftLabelsWidth() {
    if (!panel.YAxis.DefaultSide || !panel.YAxis.AnnotationOn) return 0;
    const std::optional<FittedText> label = FitYLabel(kUnbounded);
    const int across = !label ? 0 : UprightYLabel() ? label->size.cy : label->size.cx;
    return YAnnotationReach() + TitleGap(YLabelFont()) + across;
  }

  // The date line names the day of the first labelled tick: the range itself may start on
  // the day before the data, widened to a whole step.
  void DateLine(double t) {
    const CTavlinAxis& x = panel.XAxis;
    const Point anchor = panel.DataToDevice(x.Min, x.DefaultSide ? panel.YAxis.Min : panel.YAxis.Max);
    const size_t newline = x.DateFormat.find('\n');
    if (newline == std::string::npos) {
      const std::string text = FormatTimeText(x.DateFormat, t);
      const Size size = dc.GetTextExtent(text);
      const int left = std::max(
          panel.FrameRect.left - DeviceUnits(panel.LabelMarginX * scale.pointFactor * scale.fontViewFactor) - size.cx,
          2);
      dc.TextOut({left, anchor.y + size.cy / 2}, text);
      return;
    }
    const std::string first = FormatTimeText(x.DateFormat.substr(0, newline), t);
    const std::string second = FormatTimeText(x.DateFormat.substr(newline + 1), t);
    const Size size = dc.GetTextExtent(first);
    const int left =
        std::max(panel.BoundsRect.left - panel.LeftMarginWidth(scale.pointFactor, scale.fontViewFactor, size.cx), 0);
    dc.TextOut({left, anchor.y + size.cy / 2}, first);
    dc.TextOut({left, anchor.y + size.cy / 2 + size.cy}, second);
  }

  // Where the text of an annotation at the axis value goes, by axis side and tick placement.
  Point LinearAnnotationAt(int axis, double v, Size size) const {
    const CTavlinAxis& a = panel.Axis(axis);
    if (axis == 0) {
      if (a.DefaultSide) {
        const Point p = panel.DataToDevice(v, panel.YAxis.Min);
        return {p.x - size.cx / 2, p.y + size.cy / 2};
      }
      const Point p = panel.DataToDevice(v, panel.YAxis.Max);
      return {p.x - size.cx / 2, p.y - size.cy};
    }
    const Point p = panel.DataToDevice(a.DefaultSide ? panel.XAxis.Min : panel.XAxis.Max, v);
    const int gap = LinearYAnnotationGap();
    // A label wider than the room left of the frame starts at the page's edge rather than
    // losing its first digits past it.
    return {a.DefaultSide ? std::max(p.x - gap - size.cx, 0) : p.x + gap, p.y - size.cy / 2};
  }

  // The gap between the frame and the Y labels: by the tick length when the ticks stand
  // outside, else a fraction of the frame's width.
  int LinearYAnnotationGap() const {
    const Rect& f = panel.FrameRect;
    if (panel.YAxis.Tick.Placement & 2) {
      return DeviceUnits(std::abs(f.bottom - f.top) * static_cast<double>(panel.XAxis.Tick.LenMajor) / 100);
    }
    return static_cast<int>(f.Width() * 0.015);
  }

  // The gap between the frame and a logarithmic axis's labels.
  int LogAnnotationGap(const CTavlinAxis& a) const {
    return DeviceUnits(((a.Tick.Placement & 2) ? 2 : 1) * scale.pointFactor * a.Tick.LenMajor * scale.fontViewFactor);
  }

  void LinearAnnotation(int axis, std::span<const double> values) {
    const CTavlinAxis& a = panel.Axis(axis);
    const int style = LegibleAnnotationStyle(a.AnnotateStyle, values, a.Annotate);
    // A label that would overlap the one before it is left out: a week's step over
    // decades of time would otherwise print thousands of labels on top of each other.
    Rect previous;
    for (const double v : values) {
      const std::string text = FormatAnnotation(v, style);
      const Size size = dc.GetTextExtent(text);
      const Point at = LinearAnnotationAt(axis, v, size);
      const int room = size.cy / 4;  // keeps neighbours apart by half a line height
      const Rect box{at.x - room, at.y, at.x + size.cx + room, at.y + size.cy};
      if (box.Intersects(previous)) continue;
      dc.TextOut(at, text);
      previous = box;
    }
  }

  void LogAnnotation(int axis) {
    const CTavlinAxis& a = panel.Axis(axis);
    if (!(a.Min > 0) || !std::isfinite(a.Max)) return;
    const bool natural = a.Scaling == 2;
    const double base = natural ? kNaturalLogBase : 10.0;
    const int t = LogAnnotationGap(a);
    bool first = true;
    // Decades from the first one not below Min; the bound keeps a huge range finite.
    double decade = std::pow(base, std::ceil(std::log(a.Min) / std::log(base) - 1e-9));
    for (int i = 0; decade <= a.Max * (1 + 1e-12) && i < 400; ++i, decade *= base) {
      if (decade < a.Min * (1 - 1e-12)) continue;
      const double exponent = RoundHalfUp(std::log(decade) / std::log(base));
      if (!(first && !a.AnnotateFirst)) {
        const std::string text = DecadeLabel(natural, static_cast<int>(exponent));
        const Size size = MeasureRichText(dc, text);
        Point at;
        if (axis == 1) {
          const Point p = panel.DataToDevice(a.DefaultSide ? panel.XAxis.Min : panel.XAxis.Max, decade);
          at = {a.DefaultSide ? p.x - size.cx - t : p.x + t, p.y - size.cy / 2};
        } else {
          const Point p = panel.DataToDevice(decade, a.DefaultSide ? panel.YAxis.Min : panel.YAxis.Max);
          at = {p.x - size.cx / 2, a.DefaultSide ? p.y + t : p.y - size.cy - t};
        }
        DrawRichText(dc, at.x, at.y, text, false);
      }
      first = false;
    }
  }

  void Annotation(int axis) {
    const CTavlinAxis& a = panel.Axis(axis);
    if (a.Min == a.Max) return;
    ScopedFont font(dc, LabelFont());
    ScopedBkMode mode(dc, TRANSPARENT);
    const COLORREF color = dc.SetTextColor(a.AnnotateColor);
    const std::vector<double> values = a.Scaling == 0 ? LinearAnnotationValues(a) : std::vector<double>();
    if (axis == 0 && !panel.Traces.empty() && panel.Traces.front()->DataTypeX == 0 && a.ShowDate) {
      DateLine(values.empty() ? (a.Min + a.Max) / 2 : values.front());
    }
    if (a.Scaling == 0) {
      LinearAnnotation(axis, values);
    } else {
      LogAnnotation(axis);
    }
    dc.SetTextColor(color);
  }

  void Title() {
    if (panel.Title.empty()) return;
    ScopedFont font(dc, LabelFont());
    ScopedBkMode mode(dc, TRANSPARENT);
    const COLORREF color = dc.SetTextColor(panel.LabelColor);
    // Placed by its measured width: centring each character on its own would pull the
    // characters of a proportional face apart.
    const Size size = MeasureRichText(dc, panel.Title);
    const Rect& f = panel.FrameRect;
    DrawRichText(dc, (f.right - f.left) / 2 + f.left - size.cx / 2, f.top - size.cy, panel.Title, scale.monochrome);
    dc.SetTextColor(color);
  }

  void NudgeNotes() {
    Font base;
    base.faceName = options.LabelFont;
    base.height =
        -DeviceUnits(std::ceil(options.LabelFontHeight * dc.GetDeviceCaps(LOGPIXELSY) / 72.0 * scale.viewFactor));
    ScopedFont font(dc, base);
    int remaining = static_cast<int>(
        std::count_if(panel.Traces.begin(), panel.Traces.end(), [](const auto& t) { return t->Nudge != 0; }));
    if (remaining == 0) return;
    const int blank = MeasureRichText(dc, "  ").cx;
    const COLORREF color = dc.State().textColor;
    for (const auto& trace : panel.Traces) {
      if (trace->Nudge == 0) continue;
      const int unit = trace->NudgeUnits >= 0 && trace->NudgeUnits <= 4 ? trace->NudgeUnits : 4;
      const std::string text = format_text("%+g %s", trace->Nudge, NudgeUnitName(unit).c_str());
      const int height = MeasureRichText(dc, text).cy;
      const int y = panel.FrameRect.bottom - remaining * height;
      const bool right = panel.YAxis.DefaultSide != 0;
      const unsigned align = dc.SetTextAlign(right ? TA_LEFT : TA_RIGHT);
      int x = right ? panel.FrameRect.right : panel.FrameRect.left;
      x = x >= 1 ? x + blank : blank;
      dc.SetTextColor(trace->TraceColor);
      dc.TextOut({x, y}, text);
      dc.SetTextAlign(align);
      --remaining;
    }
    dc.SetTextColor(color);
  }

  void Frame() {
    const Rect& f = panel.FrameRect;
    dc.BeginPath();
    dc.MoveTo({f.left, f.bottom});
    const auto side = [&](int show, Point to) {
      if (show) {
        dc.LineTo(to);
      } else {
        dc.MoveTo(to);
      }
    };
    side(panel.ShowFrameLeft, {f.left, f.top});
    side(panel.ShowFrameTop, {f.right, f.top});
    side(panel.ShowFrameRight, {f.right, f.bottom});
    side(panel.ShowFrameBottom, {f.left, f.bottom});
    dc.EndPath();
    dc.StrokePath();
  }
};

}  // namespace

int CTavlinPanel::LeftLabelsWidth(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const {
  AxisDrawing drawing{*this, dc, options, DrawScale::For(dc, options, pageSize)};
  return drawing.LeftLabelsWidth();
}

void CTavlinPanel::DrawAxes(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const {
  AxisDrawing drawing{*this, dc, options, DrawScale::For(dc, options, pageSize)};
  int width = DeviceUnits(drawing.scale.pointFactor * PanelThickness);
  if (width < 2) width = 1;
  ScopedPen pen(dc, Pen{PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID, width, FrameColor});
  DrawGrid(*this, dc, 0);
  DrawGrid(*this, dc, 1);
  DrawTicks(*this, dc, 0);
  DrawTicks(*this, dc, 1);
  if (XAxis.AnnotationOn) drawing.XLabel();
  if (YAxis.AnnotationOn) drawing.YLabel();
  if (XAxis.AnnotationOn) drawing.Annotation(0);
  if (YAxis.AnnotationOn) drawing.Annotation(1);
  drawing.Title();
  if (XAxis.DrawZero) DrawZeroLine(*this, dc, 0);
  if (YAxis.DrawZero) DrawZeroLine(*this, dc, 1);
  drawing.NudgeNotes();
  drawing.Frame();
}

}  // namespace tavlin
