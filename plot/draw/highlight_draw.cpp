// Highlight traces: background areas where Y meets a threshold, and marks where Y crosses
// a value or passes multiples of a step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/axis_range.h"
#include "plot/draw/page_draw.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_page.h"

namespace tavlin {
namespace {

// Areas and marks are counted separately for a trace, each against this bound. The question in
// AskHighlightLimits spells the number out, so the two must change together.
constexpr int kAreaLimit = 100;
// At most this many marks come from one pair of records, whatever MarkEvery says.
constexpr int kMarksPerPair = 10000;

bool Defined(double v) { return !IsNoMeasurement(v); }

// The X where the line through two records reaches the value.
double CrossingX(double x0, double y0, double x1, double y1, double value) {
  // A flat pair would divide by zero below, so it yields its first record. Otherwise the value's
  // share of the Y step is applied to the X step: for (10, 2) and (20, 6), value 3 lies a quarter
  // of the way, at 12.5.
  if (y1 == y0) return x0;
  return x0 + (value - y0) / (y1 - y0) * (x1 - x0);
}

// An undefined Y meets no relation, so it ends a run of met records. An unknown code gives an
// empty function, which Areas tests for before calling.
std::function<bool(double)> Relation(int relat, double k) {
  switch (relat) {
    case 0: return [k](double y) { return Defined(y) && y > k; };
    case 1: return [k](double y) { return Defined(y) && y >= k; };
    case 2: return [k](double y) { return Defined(y) && y < k; };
    case 3: return [k](double y) { return Defined(y) && y <= k; };
    default: return nullptr;
  }
}

struct Highlight {
  const CTavlinPanel& panel;
  DeviceContext& dc;
  CTavlinTrace& trace;
  const double* x;
  const double* y;
  // Record last itself is read as the second half of the final pair, so it must be a valid index
  // in both fields.
  int64_t first, last;  // records whose pair (D, D + 1) is examined: D in [first, last)
  // Added to X only when a position or label is made; crossings are found on the raw record
  // values.
  double nudge;
  const DrawScale& scale;

  // Whether one more area or mark beyond the limit may be drawn; notes the limit for the
  // question asked after the paint.
  bool Allowed(int count) {
    // Only answer 1 lifts the limit. Unasked (0) and refused (2) both stop here.
    if (count <= kAreaLimit || trace.HighlightLimitAnswer == 1) return true;
    trace.HighlightLimitHit = 1;
    return false;
  }

  // Each run of records meeting a threshold becomes one full-height rectangle, its ends
  // interpolated to where Y reaches the threshold. For y > 3 and records (0, 1), (1, 5), (2, 6),
  // (3, 2), the area runs from 0.5 to 2.75.
  void Areas() {
    int count = 0;
    for (const auto& threshold : trace.Thresholds) {
      const auto meets = Relation(threshold->Relat, threshold->Value);
      if (!meets) continue;
      ScopedBrush brush(dc, Brush::Solid(threshold->Color));
      ScopedPen pen(dc, Pen::Stock(NULL_PEN));
      for (int64_t j = first; j < last;) {
        if (!Defined(x[j]) || !Defined(x[j + 1]) || !(meets(y[j]) || meets(y[j + 1]))) {
          ++j;
          continue;
        }
        double start = panel.XAxis.Min;
        // A run already under way at the first record has no crossing to start from, so it begins
        // at the axis minimum. After an undefined Y it begins at the first record that meets the
        // threshold.
        if (!(j == first && meets(y[j]))) {
          start = Defined(y[j]) ? CrossingX(x[j], y[j], x[j + 1], y[j + 1], threshold->Value) : x[j + 1];
        }
        int64_t e = j + 1;
        if (meets(y[e])) {
          while (e <= last && meets(y[e]) && Defined(x[e])) ++e;
        }
        double end = panel.XAxis.Max;
        // If e has passed last, the run never ended and the area reaches the axis maximum. If it
        // ended at an undefined record, the area stops at the last record that met the threshold.
        if (e <= last) {
          end = Defined(y[e]) && Defined(x[e]) ? CrossingX(x[e - 1], y[e - 1], x[e], y[e], threshold->Value) : x[e - 1];
        }
        // The count carries over between thresholds and break leaves only this one's loop, so once
        // the limit is refused each later threshold stops at its first area.
        if (!Allowed(++count)) break;
        const Point a = panel.DataToDevice(std::max(start + nudge, panel.XAxis.Min), panel.YAxis.Min);
        const Point b = panel.DataToDevice(std::min(end + nudge, panel.XAxis.Max), panel.YAxis.Max);
        dc.Rectangle({a.x, b.y, b.x + 1, a.y + 1});
        // The record that ended the run also opens the next pair, so a rise straight after it is
        // still found. As e is at least j + 1, the loop always advances.
        j = e;
      }
    }
  }

  // Names the field whose values the labels show, by the same LabelWithAxis choice as in Mark,
  // just above the panel's top right corner.
  void Name() {
    const std::string& name = trace.LabelWithAxis ? trace.DataNameY : trace.DataNameX;
    const Size size = MeasureRichText(dc, name);
    const Point corner = panel.DataToDevice(panel.XAxis.Max, panel.YAxis.Max);
    DrawRichText(dc, corner.x, corner.y - size.cy, name, false);
  }

  void Label(Point at, double value) {
    const std::string text = FormatAnnotation(value, trace.MarkFormat);
    const Size size = dc.GetTextExtent(text);
    dc.TextOut({at.x - size.cx / 2, at.y - size.cy}, text);
  }

  void Mark(double h, int64_t d, int penWidth, int symbolSize) {
    const double at = CrossingX(x[d], y[d], x[d + 1], y[d + 1], h) + nudge;
    if (trace.MarkLine) {
      dc.MoveTo(panel.DataToDevice(at, panel.YAxis.Max));
      dc.LineTo(panel.DataToDevice(at, panel.YAxis.Min));
    }
    if (!trace.MarkSymbol) return;
    // An X label gives the pair's first record, while the mark itself stands at the interpolated
    // crossing.
    const double labelValue = trace.LabelWithAxis ? h : x[d] + nudge;
    const auto symbol = [&](double yValue, bool withLabel) {
      const Point p = panel.DataToDevice(at, yValue);
      DrawSymbol(dc, trace.TraceSymbol, p, symbolSize, penWidth, trace.SymbolColor, trace.SymbolFilled != 0,
                 scale.printer);
      if (withLabel) Label(p, labelValue);
    };
    // 0 puts the symbol at the top, 1 at the bottom and 2 at both, where only the top one is
    // labelled.
    if (trace.SymbolAxis == 0 || trace.SymbolAxis == 2) symbol(panel.YAxis.Max, trace.LabelWithValue != 0);
    if (trace.SymbolAxis == 1 || trace.SymbolAxis == 2) {
      symbol(panel.YAxis.Min, trace.LabelWithValue && trace.SymbolAxis != 2);
    }
  }

  // Calls mark(h) for the mark values of the pair; false when the caller should stop.
  template <typename MarkAt>
  bool MarkValues(double y0, double y1, MarkAt mark) {
    if (trace.MarkWhenY == 0) {
      const double h = trace.MarkValue;
      // The pair's starting value counts and its ending value does not, so a record exactly on the
      // value is marked once: with Y of 1, 3, 5 and value 3, only the second pair matches. A flat
      // pair never does.
      const bool between = y0 < y1 ? (y0 <= h && h < y1) : (y1 < h && h <= y0);
      return !between || mark(h);
    }
    if (trace.MarkWhenY != 1) return true;
    const double step = trace.MarkEvery;
    if (!UsableStep(step)) return true;
    const double lo = std::min(y0, y1), hi = std::max(y0, y1);
    // The first multiple at or above the lower Y: for a step of 5 and Y from 3 to 12 this is 5,
    // then 10 follows and 15 ends the loop.
    double h = std::ceil(lo / step) * step + 0.0;  // + 0.0: no "-0" label
    // The first multiple must lie strictly below the higher Y, so a flat pair resting on a
    // multiple gets no mark.
    for (int i = 0; i < kMarksPerPair && (i == 0 ? h < hi : h <= hi); ++i, h += step) {
      if (!mark(h)) return false;
    }
    return true;
  }

  void Marks() {
    const int penWidth = scale.PenWidth(trace.LineThickness);
    const int symbolSize = scale.SymbolSize(trace.SymbolSize);
    ScopedPen pen(dc, Pen{PenStyleOf(trace.LineStyle), penWidth, trace.TraceColor});
    int count = 0;
    for (int64_t d = first; d < last; ++d) {
      if (!Defined(x[d]) || !Defined(x[d + 1]) || !Defined(y[d]) || !Defined(y[d + 1])) continue;
      const bool goOn = MarkValues(y[d], y[d + 1], [&](double h) {
        // The name is drawn only once there is a mark to explain, and it takes one of the count.
        if (count == 0) {
          ++count;
          Name();
        }
        if (!Allowed(++count)) return false;
        Mark(h, d, penWidth, symbolSize);
        return true;
      });
      if (!goOn) return;
    }
  }
};

// The settings an answer to the limit question was given for: the fields, the marks and
// the thresholds.
std::string LimitKey(const CTavlinTrace& t) {
  // Seventeen digits tell any two different doubles apart, so the smallest change of a setting
  // asks again. Colours and line styles are left out, so changing them keeps the answer.
  std::string key = t.DataNameX + '\n' + t.DataNameY + '\n' +
                    format_text("%d %d %d %d %.17g %.17g", t.SetBackground, t.MarkLine, t.MarkSymbol, t.MarkWhenY,
                                t.MarkValue, t.MarkEvery);
  for (const auto& threshold : t.Thresholds) key += format_text(" %d %.17g", threshold->Relat, threshold->Value);
  return key;
}

}  // namespace

void DrawHighlights(const CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
                    const CTavlinOptions& options, const DrawScale& scale) {
  ScopedFont font(dc, scale.MakeFontScaled(options.MarkerFont, options.MarkerFontHeight, scale.viewFactor));
  ScopedBkMode mode(dc, TRANSPARENT);
  std::string key = LimitKey(trace);
  // This comes before any drawing, so an answer given for other settings cannot lift or keep the
  // limit in this paint.
  if (key != trace.HighlightLimitKey) {
    trace.HighlightLimitAnswer = 0;
    trace.HighlightLimitKey = std::move(key);
  }
  const CTavlinField* xs = data.FindField(trace.DataNameX);
  const CTavlinField* ys = data.FindField(trace.DataNameY);
  if (!xs || !ys || !xs->Values() || !ys->Values()) return;
  const int64_t nX = xs->ValueCount(), nY = ys->ValueCount();
  int64_t i0 = CTavlinPanel::StepIndex(xs, trace.FirstPoint, trace.Nudge, trace.NudgeUnits);
  int64_t i1 = CTavlinPanel::StepIndex(xs, trace.LastPoint, trace.Nudge, trace.NudgeUnits);
  i0 = std::max<int64_t>(0, std::min(i0, nY - 1));
  i1 = std::min({i1, nY - 1, nX - 1});
  const double* x = xs->Values();
  const double n = trace.NudgeSeconds;
  while (i0 >= 1 && i0 < nX && x[i0] > panel.XAxis.Min - n) --i0;
  while (i1 >= 0 && i1 < nX - 1 && x[i1] < panel.XAxis.Max - n) ++i1;
  trace.NudgeSeconds = CTavlinPanel::IntervalToSeconds(xs, trace.FirstPoint, trace.Nudge, trace.NudgeUnits);
  // Pairs (D, D + 1) need the following record.
  const int64_t last = std::min(i1 + 1, std::min(nX, nY) - 1);
  Highlight highlight{panel, dc, trace, x, ys->Values(), i0, last, trace.NudgeSeconds, scale};
  // Fewer than two usable records leave no pair to examine; this also covers fields without
  // values.
  if (i0 >= last) return;
  // Areas are filled first, as they would otherwise paint over the marks.
  if (trace.SetBackground) highlight.Areas();
  if (trace.MarkLine || trace.MarkSymbol) highlight.Marks();
}

bool AskHighlightLimits(CTavlinPage& page, Prompter& prompter) {
  bool redraw = false;
  for (const auto& panel : page.Panels) {
    for (const auto& trace : panel->Traces) {
      if (!trace->HighlightLimitHit) continue;
      trace->HighlightLimitHit = 0;
      // A refusal still sets the hit flag at each paint, so the flag is cleared above but the
      // question is not repeated until the settings change.
      if (trace->HighlightLimitAnswer != 0) continue;
      const PromptAnswer answer = prompter.Ask(
          "There are more than 100 highlighted areas.\nThis seems like a lot. Perhaps the intervalis too small\n\n"
          "Continue?",
          PromptButtons::YesNo, PromptIcon::Question);
      trace->HighlightLimitAnswer = answer == PromptAnswer::Yes ? 1 : 2;
      // Only a yes changes what would be drawn; one is enough for a redraw, whatever the later
      // answers.
      redraw = redraw || answer == PromptAnswer::Yes;
    }
  }
  return redraw;
}

}  // namespace tavlin
