// Line and symbol traces: the record window, the reduced polyline with its dashes and
// clipping, symbols, colour by field, end marks and error bars.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "data/tavlin_data.h"
#include "platform/worker_rounds.h"
#include "plot/axis_range.h"
#include "plot/cglobal.h"
#include "plot/draw/color_tables.h"
#include "plot/draw/field_summary.h"
#include "plot/draw/line_reduction.h"
#include "plot/draw/lines_ahead.h"
#include "plot/draw/panel_draw_internal.h"
#include "plot/draw/plot_text.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_page.h"
#include "plot/time_units.h"

namespace tavlin {
namespace {

constexpr double kDeviceLimit = kDeviceCoordinateLimit;

// DataToDevice of one axis, with its constants taken once for the hot loop.
class AxisMapper {
 public:
  AxisMapper(const CTavlinAxis& axis, int from, int to) : from_(from), log_(axis.Scaling == 1 || axis.Scaling == 2) {
    active_ = axis.Max != axis.Min;
    min_ = axis.Min;
    scale_ = log_ ? (to - from) / std::log(axis.Max / axis.Min) : (to - from) / (axis.Max - axis.Min);
  }
  // The data value that maps to the device coordinate d (unrounded).
  double Inverse(double d) const {
    if (!active_) return min_;
    return log_ ? min_ * std::exp((d - from_) / scale_) : min_ + (d - from_) / scale_;
  }
  int Map(double v) const {
    if (!active_ || !(v < 1e99)) return from_;
    double d;
    if (log_) {
      if (!(v > 0)) return from_;
      d = from_ + std::log(v / min_) * scale_;
    } else {
      d = from_ + (v - min_) * scale_;
    }
    if (!(d > -kDeviceLimit)) return d != d ? from_ : -static_cast<int>(kDeviceLimit);
    if (!(d < kDeviceLimit)) return static_cast<int>(kDeviceLimit);
    // RoundHalfUp without a library call: the bound above keeps d within int.
    // Written without branches: the fraction of noisy data is unpredictable.
    int whole = static_cast<int>(d);
    whole -= static_cast<int>(d < whole);
    return whole + static_cast<int>(d - whole >= 0.5);
  }

 private:
  int from_;
  bool log_;
  bool active_ = false;
  double min_ = 0, scale_ = 0;
};

// A value the line can show: defined, not NaN, and positive on a logarithmic axis.
inline bool Usable(double v, int scaling) {
  const double magnitude = std::fabs(v);
  if (!(magnitude < 1e30)) return std::isinf(v);
  return scaling == 0 || v != 0;
}

// The first index whose value is not below x in an ascending array.
int64_t LowerBound(const double* values, int64_t count, double x) {
  return std::lower_bound(values, values + count, x) - values;
}

struct RecordWindow {
  int64_t first = 0, last = -1;
};

// The records a line trace visits: its record window, moved by the nudge, narrowed to the
// records that can show in the X range (one beyond each side so the line reaches the edge).
RecordWindow LineWindow(const CTavlinPanel& panel, CTavlinTrace& trace, const CTavlinField& xs,
                        const CTavlinField& ys) {
  const int64_t nX = xs.ValueCount(), nY = ys.ValueCount();
  int64_t i0 = trace.FirstPoint, i1 = trace.LastPoint;
  if (xs.Type == 0) {
    i0 = CTavlinPanel::StepIndex(&xs, i0, trace.Nudge, trace.NudgeUnits);
    i1 = CTavlinPanel::StepIndex(&xs, i1, trace.Nudge, trace.NudgeUnits);
  }
  i0 = std::max<int64_t>(0, std::min(i0, nY - 1));
  i1 = std::min({i1, nY - 1, nX - 1});
  const double nudge = CTavlinPanel::IntervalToSeconds(&xs, trace.FirstPoint, trace.Nudge, trace.NudgeUnits);
  trace.NudgeSeconds = nudge;
  const double* x = xs.Values();
  if (nudge != 0) {
    while (i0 >= 1 && i0 < nX && x[i0] > panel.XAxis.Min - nudge) --i0;
    while (i1 >= 0 && i1 < nX - 1 && x[i1] < panel.XAxis.Max - nudge) ++i1;
  }
  if (xs.Type == 0 && nX > 0) {
    // Time is ascending: a binary search finds the visible records.
    i0 = std::max(i0, LowerBound(x, nX, panel.XAxis.Min - nudge) - 1);
    i1 = std::min(i1, LowerBound(x, nX, std::nextafter(panel.XAxis.Max - nudge, INFINITY)));
  }
  // The widening by the nudge walks the X field; Y may be shorter.
  return {i0, std::min(i1, std::min(nX, nY) - 1)};
}

// The polyline builder behind the reducer: buffers up to the device's point cap and
// strokes each buffer with the trace's dashes, clipped to the frame.
class PolylineSink {
 public:
  PolylineSink(const CTavlinPanel& panel, DeviceContext& dc, const CTavlinTrace& trace, int cap, int lonePointSize)
      : panel_(panel), dc_(dc), trace_(trace), cap_(static_cast<size_t>(cap)), lonePointSize_(lonePointSize) {
    points_.reserve(cap_);
  }

  void Add(Point p) {
    MakeRoom();
    points_.push_back(p);
  }
  // Add for each point of the run, a buffer at a time.
  void AddRun(std::span<const Point> run) {
    while (!run.empty()) {
      MakeRoom();
      const size_t taken = std::min(cap_ - points_.size(), run.size());
      points_.insert(points_.end(), run.begin(), run.begin() + static_cast<std::ptrdiff_t>(taken));
      run = run.subspan(taken);
    }
  }
  void EndLine() {
    Flush();
    points_.clear();
  }

 private:
  // A full buffer is stroked, and the next starts at its last point: the line stays joined.
  void MakeRoom() {
    if (points_.size() < cap_) return;
    const Point last = points_.back();
    Flush();
    points_.assign({last});
  }
  void Flush();
  void FlushSolidPath();
  // Whether every line of the buffer lies inside the frame and none has no length: most
  // buffers of a trace, which then go to the context as they stand.
  bool WholeInsideFrame() const;
  void FlushClippedPath();
  void ClippedLineTo(Point from, Point target);
  // A line to the target in the trace's pattern; the length it moves the pattern on.
  double PatternLineTo(Point target);
  // The part of the segment, as distances from its start, that lies where it can show.
  bool VisibleStretch(Point from, Point to, double& begin, double& end) const;

  const CTavlinPanel& panel_;
  DeviceContext& dc_;
  const CTavlinTrace& trace_;
  size_t cap_;
  int lonePointSize_;
  std::vector<Point> points_;
  std::vector<Point> inside_;  // the run of lines wholly inside the frame, not yet drawn
  double phase_ = 0;
  Point lastPen_;
};

void PolylineSink::Flush() {
  if (points_.empty()) return;
  if (points_.size() == 1) {
    if (panel_.PtInClipRegion(points_[0])) {
      DrawSymbol(dc_, 0, points_[0], lonePointSize_, 1, trace_.TraceColor, true, false);
    }
    points_.clear();
    return;
  }
  dc_.MoveTo(points_[0]);
  lastPen_ = points_[0];
  // A metafile or a printer gets paths of a thousand segments, unless the whole polyline
  // is asked for as one group; a screen or an image draws the same pixels from one path,
  // which it can spread over several processors.
  const bool wholePath = ApplicationGlobal().GroupAllPoints || dc_.GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY;
  if (wholePath && trace_.LineStyle == 0) return FlushSolidPath();
  const int segmentsPerPath = wholePath ? INT_MAX : 1000;
  int segments = 0;
  for (size_t i = 1; i < points_.size(); ++i) {
    if (segments == 0) {
      dc_.BeginPath();
      dc_.MoveTo(dc_.State().position);
    }
    phase_ += PatternLineTo(points_[i]);
    if (++segments == segmentsPerPath) {
      dc_.EndPath();
      dc_.StrokePath();
      segments = 0;
    }
  }
  if (segments > 0) {
    dc_.EndPath();
    dc_.StrokePath();
  }
  points_.clear();
}

// The part of the line from `from` (where the pen stands) to `target` inside the frame;
// the pen ends at the target.
void PolylineSink::ClippedLineTo(Point from, Point target) {
  Point a = from, b = target;
  if (panel_.ClipSegment(a, b)) {
    if (!(a == dc_.State().position)) dc_.MoveTo(a);
    dc_.LineTo(b);
    if (!(b == target)) dc_.MoveTo(target);
  } else {
    dc_.MoveTo(target);
  }
}

// A solid line as one path: what PatternLineTo does point by point, with the runs of
// lines that lie wholly inside the frame handed over in one go.
void PolylineSink::FlushSolidPath() {
  dc_.BeginPath();
  dc_.MoveTo(dc_.State().position);
  if (WholeInsideFrame()) {
    dc_.PolylineTo(std::span<const Point>(points_).subspan(1));
    lastPen_ = points_.back();
  } else {
    FlushClippedPath();
  }
  dc_.EndPath();
  dc_.StrokePath();
  points_.clear();
}

bool PolylineSink::WholeInsideFrame() const {
  // Without a branch per point: the frame is a rectangle, so the points' bounds lie in it
  // when every point does.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  size_t repeats = 0;
  for (size_t i = 0; i < points_.size(); ++i) {
    const Point p = points_[i];
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    repeats += i > 0 && p == points_[i - 1] ? 1 : 0;
  }
  return repeats == 0 && (panel_.OutCode({left, top}) | panel_.OutCode({right, bottom})) == 0;
}

// The lines one by one: those wholly inside the frame in runs, the others clipped.
void PolylineSink::FlushClippedPath() {
  Point position = points_[0];
  int positionCode = panel_.OutCode(position);
  inside_.clear();
  inside_.reserve(points_.size());
  for (size_t i = 1; i < points_.size(); ++i) {
    const Point target = points_[i];
    if (target == position) continue;
    const int targetCode = panel_.OutCode(target);
    // Both ends inside the frame (most of a trace): the clip keeps the segment whole.
    bool whole = (positionCode | targetCode) == 0;
    if (!whole) {
      Point a = position, b = target;
      whole = panel_.ClipSegment(a, b) && a == position && b == target;
    }
    if (whole) {
      inside_.push_back(target);
    } else {
      dc_.PolylineTo(inside_);
      inside_.clear();
      ClippedLineTo(position, target);
    }
    position = target;
    positionCode = targetCode;
  }
  dc_.PolylineTo(inside_);
  lastPen_ = position;
}

// Dash and gap lengths of the dashed styles, in pen widths (a length of 0 is one unit).
struct DashPattern {
  int count;
  double lengths[6];
};
DashPattern PatternOf(int style, double w) {
  switch (style) {
    case 1: return {2, {4 * w, 2 * w}};
    case 2: return {2, {1, 2 * w}};
    case 3: return {4, {3 * w, 2 * w, 1, 2 * w}};
    default: return {6, {10 * w, 2 * w, 1, 2 * w, 1, 2 * w}};
  }
}

double PolylineSink::PatternLineTo(Point target) {
  const Point from = dc_.State().position;
  const double dx = target.x - from.x, dy = target.y - from.y;
  if (dx == 0 && dy == 0) return 0;
  if (trace_.LineStyle == 0) {
    ClippedLineTo(lastPen_, target);
    lastPen_ = target;
    return 0;  // a solid line has no pattern to keep in step
  }
  const double length = std::hypot(dx, dy);
  if (length < 1) return length;
  const double w = std::max(dc_.CurrentPen().width, 1);
  const DashPattern pattern = PatternOf(trace_.LineStyle, w);
  double patternLength = 0;
  for (int i = 0; i < pattern.count; ++i) patternLength += pattern.lengths[i];
  const double angle = std::atan2(dy, dx);
  const double c = std::cos(angle), s = std::sin(angle);
  // Only the stretch that can show is walked (a segment to a far point may be hundreds of
  // millions of units long); the pieces before it only move the pattern on.
  double visibleFrom = 0, visibleTo = 0;
  if (!VisibleStretch(from, target, visibleFrom, visibleTo)) {
    dc_.MoveTo(target);
    lastPen_ = target;
    return length;
  }
  double walked = std::max(0.0, visibleFrom - patternLength);
  const double stop = std::min(length, visibleTo + patternLength);
  // Where in the pattern the walk starts.
  double offset = std::fmod(phase_ + walked, patternLength);
  int entry = 0;
  while (offset >= pattern.lengths[entry]) {
    offset -= pattern.lengths[entry];
    entry = (entry + 1) % pattern.count;
  }
  while (walked < stop) {
    const double piece = std::min(pattern.lengths[entry] - offset, length - walked);
    walked += piece;
    offset = 0;
    const Point end{from.x + static_cast<int>(walked * c), from.y + static_cast<int>(walked * s)};
    if (panel_.PtInClipRegion(end)) {
      if (entry % 2 == 0) {
        dc_.LineTo(end);
      } else {
        dc_.MoveTo(end);
      }
    }
    entry = (entry + 1) % pattern.count;
  }
  dc_.MoveTo(target);
  lastPen_ = target;
  return length;
}

bool PolylineSink::VisibleStretch(Point from, Point to, double& begin, double& end) const {
  // Liang-Barsky against the frame, and the device clip on the sides the panel leaves open.
  const Rect& f = panel_.FrameRect;
  const Rect clip = dc_.GetClipBox();
  const double top = (panel_.Clip & 1) ? f.top : std::min(clip.top, f.top);
  const double bottom = (panel_.Clip & 2) ? f.bottom : std::max(clip.bottom, f.bottom);
  const double dx = to.x - from.x, dy = to.y - from.y;
  double t0 = 0, t1 = 1;
  const auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    return t0 <= t1;
  };
  if (!edge(-dx, from.x - f.left) || !edge(dx, f.right - from.x) || !edge(-dy, from.y - top) ||
      !edge(dy, bottom - from.y)) {
    return false;
  }
  const double length = std::hypot(dx, dy);
  begin = t0 * length;
  end = t1 * length;
  return true;
}

// The colours of colour-by-field symbols.
class FieldColors {
 public:
  explicit FieldColors(const CTavlinField& field) : field_(field) {
    FillRainbowTriples(palette_, 255);
    const double* v = field.Values();
    for (int64_t i = 0; v && i < field.ValueCount(); ++i) {
      if (IsNoMeasurement(v[i])) continue;
      low_ = std::min(low_, v[i]);
      high_ = std::max(high_, v[i]);
    }
  }
  double Low() const { return low_; }
  double High() const { return high_; }
  // False when the record has no usable colour value.
  bool ColorOf(int64_t record, COLORREF& color) const {
    if (field_.Values() == nullptr || record < 0 || record >= field_.ValueCount()) return false;
    const double v = field_.Values()[record];
    if (IsNoMeasurement(v)) return false;
    const double span = std::fabs(low_) + high_;
    const double t = span > 0 ? (std::fabs(low_) + v) / span : 0;
    const int index = std::clamp(static_cast<int>(std::floor(t * 255)), 0, 255);
    color = MakeRGB(palette_[index].red, palette_[index].green, palette_[index].blue);
    return true;
  }

 private:
  const CTavlinField& field_;
  RgbTripleTable palette_{};
  double low_ = 0, high_ = 0;
};

// What feeding a line reads: the panel's mapping, the trace and its two fields.
struct LineSource {
  const CTavlinPanel& panel;
  const CTavlinTrace& trace;
  const CTavlinField& xs;
  const CTavlinField& ys;
  double sign;
  double nudge;
};

struct LineContext {
  CTavlinPanel& panel;
  DeviceContext& dc;
  CTavlinTrace& trace;
  const CTavlinField& xs;
  const CTavlinField& ys;
  double sign;
  double nudge;
  const DrawScale& scale;

  LineSource Source() const { return {panel, trace, xs, ys, sign, nudge}; }
};

bool UsableRecord(const LineSource& c, int64_t i) {
  return Usable(c.xs.Values()[i], c.panel.XAxis.Scaling) && Usable(c.ys.Values()[i], c.panel.YAxis.Scaling);
}
bool UsableRecord(const LineContext& c, int64_t i) { return UsableRecord(c.Source(), i); }

// The column summaries of a trace's X and Y fields, when the trace is drawn from them.
struct TraceSummaries {
  std::shared_ptr<const FieldSummary> x, y;
};

TraceSummaries SummariesFor(const LineSource& c, const RecordWindow& w) {
  const SummaryUse& use = ColumnSummaryUse();
  const int64_t columns = std::max(c.panel.FrameRect.right - c.panel.FrameRect.left, 1);
  const int64_t shortest = std::min(c.xs.ValueCount(), c.ys.ValueCount());
  if (!use.enabled || shortest < use.minimumValues || w.last - w.first + 1 < use.recordsPerColumn * columns) return {};
  return {SummaryOf(c.xs), SummaryOf(c.ys)};
}

// The widest step in time a GapSpan line goes over without a break, in seconds.
double GapToleranceOf(const CTavlinTrace& trace) {
  return ConvertTimeUnitsByName(trace.GapTolerance, trace.GapUnits, "seconds");
}

// The X values of the first and the last record a feeder put into the line (not skipped),
// when it put any: what decides whether a line fed in parts breaks where they meet.
struct FedEnds {
  bool any = false;
  double first = 0, last = 0;
};

// Feeds the records of a line trace, mapped to device points, into the column reducer.
template <typename Sink>
class LineFeeder {
 public:
  LineFeeder(const LineSource& c, ColumnReducer<Sink>& reducer, TraceSummaries summaries = {})
      : reducer_(reducer),
        summaries_(std::move(summaries)),
        mapX_(c.panel.XAxis, c.panel.FrameRect.left, c.panel.FrameRect.right),
        mapY_(c.panel.YAxis, c.panel.FrameRect.bottom, c.panel.FrameRect.top),
        x_(c.xs.Values()),
        y_(c.ys.Values()),
        sign_(c.sign),
        nudge_(c.nudge),
        scaleX_(c.panel.XAxis.Scaling),
        scaleY_(c.panel.YAxis.Scaling),
        gapSpan_(c.trace.GapSpan != 0),
        gap_(GapToleranceOf(c.trace)) {}

  FedEnds Ends() const { return {started_, firstX_, lastX_}; }

  // Every record of [first, last] on its own: unusable values break the line (or are
  // skipped with GapSpan), and with GapSpan a step in X beyond the tolerance breaks it.
  void PerRecord(int64_t first, int64_t last) {
    for (int64_t i = first; i <= last; ++i) {
      const double xv = x_[i], yv = sign_ * y_[i];
      if (!Usable(xv, scaleX_) || !Usable(yv, scaleY_)) {
        if (!gapSpan_) reducer_.Break();
        continue;
      }
      if (gapSpan_ && started_ && std::fabs(xv - lastX_) > gap_) reducer_.Break();
      reducer_.Add({mapX_.Map(xv + nudge_), mapY_.Map(yv)});
      Fed(xv, xv);
    }
  }

  // The same picture for ascending X, a device column at a time: the records of a column
  // are found by binary search, and only the column's first, lowest, highest and last
  // records are mapped. A column holding any unusable value goes record by record.
  void ByColumn(int64_t first, int64_t last) {
    int64_t width = 1;  // records of the column before
    for (int64_t a = first; a <= last;) {
      const int column = mapX_.Map(x_[a] + nudge_);
      const int64_t b = ColumnEnd(a, last, column, width);
      PrefetchColumnEnd(std::min(b + (b - a), last));
      if (!(gapSpan_ ? FeedColumnSpanningGaps(column, a, b) : FeedColumn(column, a, b))) PerRecord(a, b - 1);
      width = b - a;
      a = b;
    }
  }

 private:
  // With many records to a column, each column reads a few records from its end, far from
  // those of the column before: the memory is asked for one column ahead, while this
  // column's records are worked on. With summaries that is the block of Y values the end
  // falls in (the rest of the column comes from the summary), without them the X value.
  void PrefetchColumnEnd(int64_t end) const {
    __builtin_prefetch(x_ + end);
    if (!summaries_.y) return;
    const int64_t block = end & ~(FieldSummary::kBaseBlock - 1);
    for (int64_t k = 0; k < FieldSummary::kBaseBlock; k += 8) __builtin_prefetch(y_ + block + k);
  }

  // One past the last record of [a, last] that maps to the column, which is likely about
  // as wide as the one before it.
  int64_t ColumnEnd(int64_t a, int64_t last, int column, int64_t likelyWidth) const {
    const double boundary = mapX_.Inverse(column + 0.5) - nudge_;
    // Galloping from where the column before puts the end, forward or back: the probes
    // stay among the few records about the end (on evenly sampled data the first probe
    // is next to it) instead of jumping about the field, each a miss of the cache.
    int64_t low = a, high = std::min(a + std::max<int64_t>(likelyWidth, 1), last + 1);
    if (high <= last && x_[high] < boundary) {
      for (int64_t step = 1;; step *= 2) {
        low = high;
        high = low + step;
        if (high > last) {
          high = last + 1;
          break;
        }
        if (!(x_[high] < boundary)) break;
      }
    } else {
      for (int64_t step = 1; high - step > a; step *= 2) {
        if (x_[high - step] < boundary) {
          low = high - step;
          break;
        }
        high -= step;
      }
    }
    int64_t b = std::lower_bound(x_ + low, x_ + high, boundary) - x_;
    // The search works in data units; the mapping decides.
    while (b <= last && mapX_.Map(x_[b] + nudge_) <= column) ++b;
    while (b > a + 1 && mapX_.Map(x_[b - 1] + nudge_) > column) --b;
    return std::max(b, a + 1);
  }

  // The column's extremes from the summaries when there are both, else from its records:
  // the same either way.
  ColumnExtremes Extremes(int64_t a, int64_t b) const {
    if (!summaries_.x || !summaries_.y) return FindColumnExtremes(x_, y_, a, b);
    ColumnExtremes column = summaries_.y->Find(y_, a, b);
    column.drawable = column.drawable && summaries_.x->Drawable(x_, a, b);
    return column;
  }

  double WidestStep(int64_t a, int64_t b) const {
    return summaries_.x ? summaries_.x->WidestStep(x_, a, b) : WidestStepOf(x_, a, b);
  }

  // False when a value of the column cannot be shown. Every record of [a, b) maps to the
  // column, and the lowest and highest values are known: of the records between the ends
  // nothing is read again (with summaries they were never read, and each would be a miss
  // of the cache).
  bool FeedColumn(int column, int64_t a, int64_t b, bool breakBefore = false) {
    const ColumnExtremes extremes = Extremes(a, b);
    const auto holdsZero = [](int scale, double lowest, double highest) {
      return (scale == 1 || scale == 2) && lowest <= 0 && highest >= 0;
    };
    // Zero has no logarithm: such columns go record by record (ascending X has its
    // extremes at the ends).
    if (!extremes.drawable || holdsZero(scaleX_, x_[a], x_[b - 1]) || holdsZero(scaleY_, extremes.low, extremes.high)) {
      return false;
    }
    if (breakBefore) reducer_.Break();
    const bool lowFirst = extremes.lowAt <= extremes.highAt;
    for (const double y :
         {y_[a], lowFirst ? extremes.low : extremes.high, lowFirst ? extremes.high : extremes.low, y_[b - 1]}) {
      reducer_.Add({column, mapY_.Map(sign_ * y)});
    }
    return true;
  }

  // FeedColumn with GapSpan. A column none of whose steps in X is wider than the tolerance
  // (ascending X has none wider than the column's spread) can break only before its first
  // record, and goes whole; one holding a gap (or on a logarithmic axis, where a value
  // that cannot be shown is skipped, not drawn) goes record by record.
  bool FeedColumnSpanningGaps(int column, int64_t a, int64_t b) {
    if (scaleX_ != 0 || scaleY_ != 0) return false;
    if (x_[b - 1] - x_[a] > gap_ && WidestStep(a + 1, b) > gap_) return false;
    if (!FeedColumn(column, a, b, started_ && std::fabs(x_[a] - lastX_) > gap_)) return false;
    Fed(x_[a], x_[b - 1]);
    return true;
  }

  // Records from X `first` to X `last` went into the line.
  void Fed(double first, double last) {
    if (!started_) firstX_ = first;
    lastX_ = last;
    started_ = true;
  }

  ColumnReducer<Sink>& reducer_;
  TraceSummaries summaries_;
  AxisMapper mapX_, mapY_;
  const double* x_;
  const double* y_;
  double sign_, nudge_;
  int scaleX_, scaleY_;
  bool gapSpan_;
  double gap_;
  double firstX_ = 0, lastX_ = 0;
  bool started_ = false;
};

// A reduced line worked out ahead of its drawing: its points and where each break came.
class ReducedLine {
 public:
  // Beyond this many points (a window of mostly undefined values) the line is drawn the
  // ordinary way instead of being kept.
  static constexpr size_t kMaxPoints = size_t{1} << 22;

  void Add(Point p) {
    if (points_.size() >= kMaxPoints) complete_ = false;
    if (complete_) points_.push_back(p);
  }
  void EndLine() {
    if (complete_) breaks_.push_back(points_.size());
  }
  bool Complete() const { return complete_; }
  // The line of the records after those of this one.
  void Append(const ReducedLine& next) {
    complete_ = complete_ && next.complete_ && points_.size() + next.points_.size() <= kMaxPoints;
    if (!complete_) return;
    for (const size_t at : next.breaks_) breaks_.push_back(points_.size() + at);
    points_.insert(points_.end(), next.points_.begin(), next.points_.end());
  }
  // Gives the sink the same calls the reducer gave this line.
  template <typename Sink>
  void ReplayInto(Sink& sink) const {
    size_t from = 0;
    for (const size_t at : breaks_) {
      sink.AddRun(std::span<const Point>(points_).subspan(from, at - from));
      sink.EndLine();
      from = at;
    }
    sink.AddRun(std::span<const Point>(points_).subspan(from));
  }

 private:
  std::vector<Point> points_;
  std::vector<size_t> breaks_;  // the number of points before each break
  bool complete_ = true;
};

// Everything the reduction of a line depends on, so that a line reduced ahead is used
// only for the drawing it was reduced for.
struct LineKey {
  const CTavlinTrace* trace = nullptr;
  const CTavlinField* xs = nullptr;
  const CTavlinField* ys = nullptr;
  uint64_t xVersion = 0, yVersion = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int xScaling = 0, yScaling = 0;
  double sign = 1, nudge = 0;
  int64_t first = 0, last = -1;

  static LineKey Of(const LineSource& c, const RecordWindow& w) {
    const Rect& f = c.panel.FrameRect;
    const CTavlinAxis &x = c.panel.XAxis, &y = c.panel.YAxis;
    return {&c.trace,
            &c.xs,
            &c.ys,
            c.xs.ValuesVersion(),
            c.ys.ValuesVersion(),
            f.left,
            f.top,
            f.right,
            f.bottom,
            x.Min,
            x.Max,
            y.Min,
            y.Max,
            x.Scaling,
            y.Scaling,
            c.sign,
            c.nudge,
            w.first,
            w.last};
  }
  friend bool operator==(const LineKey&, const LineKey&) = default;
};

// A line trace of the page to reduce ahead of drawing.
struct PreparedLine {
  LineKey key;
  const CTavlinPanel* panel;
  const CTavlinTrace* trace;
  const CTavlinField* xs;
  const CTavlinField* ys;
  double sign;
  RecordWindow window;
  TraceSummaries summaries;
  ReducedLine line;

  // The line is reduced in parts of whole columns, each on its own: part k holds the
  // records [cuts[k], cuts[k + 1]), and the parts joined are the line reduced at once.
  std::vector<int64_t> cuts;
  std::vector<ReducedLine> parts;
  std::vector<FedEnds> partEnds;

  LineSource Source() const { return {*panel, *trace, *xs, *ys, sign, key.nudge}; }
  // Cuts the line into about `count` parts, at columns' starts. Only a line whose X values
  // are all drawable is cut: its columns are found the same way from any of them.
  void CutInto(size_t count) {
    cuts = {window.first};
    const bool cuttable = summaries.x && summaries.x->Drawable(xs->Values(), window.first, window.last + 1);
    const int64_t records = window.last - window.first + 1;
    if (cuttable) {
      for (size_t k = 1; k < count; ++k) {
        const int64_t at = window.first + records * static_cast<int64_t>(k) / static_cast<int64_t>(count);
        const int64_t start = NextColumnStart(std::max(at - 1, cuts.back()), window.last);
        if (start > window.last) break;
        if (start > cuts.back()) cuts.push_back(start);
      }
    }
    cuts.push_back(window.last + 1);
    parts.assign(cuts.size() - 1, ReducedLine());
    partEnds.assign(parts.size(), FedEnds());
  }
  // The first record of (from, last] that maps to another column than the record before
  // it: where a walk a column at a time starts a column. last + 1 when there is none.
  int64_t NextColumnStart(int64_t from, int64_t last) const {
    const AxisMapper mapX(panel->XAxis, panel->FrameRect.left, panel->FrameRect.right);
    const double* x = xs->Values();
    int64_t r = from + 1;
    while (r <= last && mapX.Map(x[r] + key.nudge) == mapX.Map(x[r - 1] + key.nudge)) ++r;
    return r;
  }
  void ReducePart(size_t k) {
    ColumnReducer<ReducedLine> reducer(parts[k]);
    LineFeeder<ReducedLine> feeder(Source(), reducer, summaries);
    feeder.ByColumn(cuts[k], cuts[k + 1] - 1);
    partEnds[k] = feeder.Ends();
    if (k + 1 == parts.size()) {
      reducer.Break();
    } else {
      reducer.EndColumn();
    }
  }
  // A part's feeder does not know the records before it: with GapSpan, the line breaks
  // between two parts where the step from the last record fed before to the first fed
  // after is a gap, as a feeder going on from one part into the next breaks it (before
  // any point of the part: the first column after a gap starts the new line).
  void JoinParts() {
    const bool gapSpan = trace->GapSpan != 0;
    const double gap = GapToleranceOf(*trace);
    bool fedBefore = false;
    double lastFed = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
      const FedEnds& ends = partEnds[k];
      if (gapSpan && fedBefore && ends.any && std::fabs(ends.first - lastFed) > gap) line.EndLine();
      line.Append(parts[k]);
      if (ends.any) fedBefore = true, lastFed = ends.last;
    }
    parts.clear();
    partEnds.clear();
  }
};

// The lines reduced ahead for the drawing under way on this thread.
thread_local const std::vector<PreparedLine>* preparedLines = nullptr;

const ReducedLine* PreparedLineFor(const LineKey& key) {
  if (preparedLines == nullptr) return nullptr;
  for (const PreparedLine& prepared : *preparedLines) {
    if (prepared.key == key) return prepared.line.Complete() ? &prepared.line : nullptr;
  }
  return nullptr;
}

// The records the line is drawn from: with GapSpan widened over unusable records at both
// ends, and starting at the first usable one.
void FitStrokeWindow(const LineSource& c, RecordWindow& w) {
  const int64_t lastRecord = std::min(c.xs.ValueCount(), c.ys.ValueCount()) - 1;
  if (c.trace.GapSpan) {
    while (w.first > 0 && !UsableRecord(c, w.first)) --w.first;
    while (w.last < lastRecord && w.last >= 0 && !UsableRecord(c, w.last)) ++w.last;
  }
  while (w.first < w.last && !UsableRecord(c, w.first)) ++w.first;
}

// Time is ascending, so the line goes a column at a time (with GapSpan too: a column
// narrower than the tolerance holds no gap).
bool FeedsByColumn(const LineSource& c) { return c.xs.Type == 0 && c.panel.XAxis.Max > c.panel.XAxis.Min; }

void StrokeLine(LineContext& c, RecordWindow& w) {
  const CTavlinTrace& t = c.trace;
  const int width = c.scale.PenWidth(t.LineThickness);
  ScopedPen pen(c.dc, Pen::Solid(t.TraceColor, width));
  const LineSource source = c.Source();
  FitStrokeWindow(source, w);

  PolylineSink sink(c.panel, c.dc, t, c.scale.printer ? 256 : 8192,
                    std::max(2, DeviceUnits(c.scale.pointFactor * t.LineThickness)));
  if (FeedsByColumn(source)) {
    if (const ReducedLine* ready = PreparedLineFor(LineKey::Of(source, w))) {
      ready->ReplayInto(sink);
      ++LinesReducedAhead().linesDrawn;
      return;
    }
  }
  ColumnReducer<PolylineSink> reducer(sink);
  if (FeedsByColumn(source)) {
    LineFeeder<PolylineSink>(source, reducer, SummariesFor(source, w)).ByColumn(w.first, w.last);
  } else {
    LineFeeder<PolylineSink>(source, reducer).PerRecord(w.first, w.last);
  }
  reducer.Break();
}

// A part of a line, a task for the drawing threads.
struct LinePiece {
  PreparedLine* line;
  size_t part;
};

// Cuts the lines into enough parts for every worker to take two, none shorter than the
// least part.
std::vector<LinePiece> CutForWorkers(std::vector<PreparedLine>& lines, size_t workers) {
  const size_t wanted = (2 * workers + lines.size() - 1) / lines.size();
  const auto leastPart = static_cast<size_t>(std::max<int64_t>(LinesReducedAhead().minimumPartRecords, 1));
  std::vector<LinePiece> pieces;
  for (PreparedLine& line : lines) {
    const auto records = static_cast<size_t>(line.window.last - line.window.first + 1);
    line.CutInto(std::clamp<size_t>(records / leastPart, 1, wanted));
    for (size_t k = 0; k < line.parts.size(); ++k) pieces.push_back({&line, k});
  }
  return pieces;
}

// A page's lines reduced in parts on the threads shared by every drawing: started, then
// finished when the drawing needs them (right away, or after other work; see
// PageLinesAhead).
struct LinesInFlight {
  std::vector<PreparedLine> lines;
  std::vector<LinePiece> pieces;
  std::function<void(size_t)> reduce;
  std::unique_ptr<SharedTasks::Started> run;
  bool joined = false;
  bool taken = false;  // a drawing has them

  // Cuts the lines into parts and starts them on the threads; false (nothing started)
  // when the threads are busy (another thread is drawing).
  bool Start() {
    SharedTasks& threads = DrawingTasks();
    pieces = CutForWorkers(lines, threads.Workers());
    reduce = [this](size_t k) { pieces[k].line->ReducePart(pieces[k].part); };
    run = threads.TryStart(pieces.size(), reduce);
    return run != nullptr;
  }
  // Waits for the parts started (or reduces them here when none was) and joins them.
  void Finish() {
    if (joined) return;
    if (run) {
      run->Finish();
      run.reset();
    } else {
      for (size_t k = 0; k < pieces.size(); ++k) reduce(k);
    }
    for (PreparedLine& line : lines) line.JoinParts();
    joined = true;
  }
};

// The reduction started ahead of the next drawing on this thread.
thread_local LinesInFlight* linesInFlight = nullptr;

// The line traces of the panels that go a column at a time, with the record windows and
// summaries their drawing will use (found here, on the drawing thread: the window sets
// the trace's nudge, and a summary is made at most once).
std::vector<PreparedLine> LinesToPrepare(const std::vector<CTavlinPanel*>& panels, const CTavlinDataset& data,
                                         int64_t& records) {
  std::vector<PreparedLine> lines;
  records = 0;
  for (CTavlinPanel* panel : panels) {
    for (const auto& trace : panel->Traces) {
      if (trace->PlotStyle != 0 || !trace->PlotLine) continue;
      const CTavlinField* xs = data.FindField(trace->DataNameX);
      const CTavlinField* ys = data.FindField(trace->DataNameY);
      if (xs == nullptr || ys == nullptr || xs->Values() == nullptr || ys->Values() == nullptr) continue;
      const RecordWindow found = LineWindow(*panel, *trace, *xs, *ys);
      if (found.first > found.last) continue;
      for (const double sign : {1.0, -1.0}) {
        if (sign < 0 && !trace->Mirrored) continue;
        RecordWindow w = found;
        const LineSource source{*panel, *trace, *xs, *ys, sign, trace->NudgeSeconds};
        if (!FeedsByColumn(source)) continue;
        FitStrokeWindow(source, w);
        lines.push_back(
            {LineKey::Of(source, w), panel, trace.get(), xs, ys, sign, w, SummariesFor(source, w), {}, {}, {}, {}});
        records += w.last - w.first + 1;
      }
    }
  }
  return lines;
}

// The line traces of the panels to reduce ahead, when there are enough of them, and
// enough records, to make it worth waking the threads; null when not.
std::shared_ptr<LinesInFlight> LinesWorthReducingAhead(const std::vector<CTavlinPanel*>& panels,
                                                       const CTavlinDataset& data) {
  const LineAheadUse& use = LinesReducedAhead();
  if (!use.enabled || UsableProcessors() < use.minimumProcessors) return nullptr;
  int64_t records = 0;
  auto flight = std::make_shared<LinesInFlight>();
  flight->lines = LinesToPrepare(panels, data, records);
  if (flight->lines.size() < 2 || records < use.minimumRecords) return nullptr;
  return flight;
}

void DrawSymbolAt(LineContext& c, int64_t i, double xValue, COLORREF color) {
  const Point p = c.panel.DataToDevice(xValue + c.nudge, c.sign * c.ys.Values()[i]);
  if (!c.panel.FrameRect.Contains(p)) return;
  const CTavlinTrace& t = c.trace;
  DrawSymbol(c.dc, t.TraceSymbol, p, c.scale.SymbolSize(t.SymbolSize), c.scale.PenWidth(t.LineThickness), color,
             t.SymbolFilled != 0, c.scale.printer);
}

void DrawTickSymbols(LineContext& c, const RecordWindow& w) {
  const CTavlinAxis& ax = c.panel.XAxis;
  if (ax.Tick.Placement == 0 || w.first > w.last) return;
  const double* x = c.xs.Values();
  const auto symbolAt = [&](double t, int64_t& k) {
    while (k <= w.last && x[k] < t) ++k;
    if (k <= w.last && Usable(c.ys.Values()[k], c.panel.YAxis.Scaling)) DrawSymbolAt(c, k, t, c.trace.SymbolColor);
  };
  int64_t k = w.first;
  if (ax.Scaling == 0) {
    const double step = ax.Tick.IncMajor;
    if (!UsableStep(step)) return;
    double t = ax.Min - std::fmod(ax.Min, step);
    if (x[w.first] > t) t = x[w.first] - std::fmod(x[w.first], step) + step;
    for (int guard = 0; t < ax.Max && guard < 100000; ++guard, t += step) symbolAt(t, k);
  } else if (ax.Scaling == 1 && ax.Min > 0) {
    const double n = std::floor(std::log10(ax.Min));
    const double d = std::floor(ax.Min / std::pow(10.0, n)) * std::pow(10.0, n);
    if (x[w.first] <= d) symbolAt(d, k);
    for (double t = 2 * std::pow(10.0, n + 1); t < ax.Max; t *= 10) symbolAt(t, k);
  }
}

void DrawSymbols(LineContext& c, const RecordWindow& w, const FieldColors* colors) {
  const CTavlinTrace& t = c.trace;
  const auto usableAt = [&](int64_t i) { return i >= 0 && i < c.xs.ValueCount() && UsableRecord(c, i); };
  const double* x = c.xs.Values();
  switch (t.PlotPoints) {
    case 1:
    case 2:
    case 3:
      if (t.PlotPoints != 3 && usableAt(w.first)) DrawSymbolAt(c, w.first, x[w.first], t.SymbolColor);
      if (t.PlotPoints != 2 && usableAt(w.last)) DrawSymbolAt(c, w.last, x[w.last], t.SymbolColor);
      return;
    case 4: DrawTickSymbols(c, w); return;
    case 0:
    case 5: {
      const int64_t every = t.PlotPoints == 5 ? std::max(t.PlotEvery, 1) : 1;
      for (int64_t i = w.first; i <= w.last; i += every) {
        if (!usableAt(i)) continue;
        COLORREF color = t.SymbolColor;
        if (colors && !colors->ColorOf(i, color)) continue;
        DrawSymbolAt(c, i, x[i], color);
      }
      return;
    }
    default: return;
  }
}

void DrawEndMarks(LineContext& c, const RecordWindow& w) {
  const CTavlinTrace& t = c.trace;
  const int penWidth = t.PlotLine || t.PlotSymbol ? c.scale.PenWidth(t.LineThickness) : 1;
  const auto mark = [&](int64_t i, int shape, COLORREF color) {
    if (i < 0 || i >= c.xs.ValueCount() || !UsableRecord(c, i)) return;
    DrawSymbol(c.dc, shape, c.panel.DataToDevice(c.xs.Values()[i] + c.nudge, c.sign * c.ys.Values()[i]), 10, penWidth,
               color, true, c.scale.printer);
  };
  mark(w.first, 0, 0x0000FF);
  mark(w.last, 2, 0xFF0000);
}

}  // namespace

PreparedLineScope::PreparedLineScope(const std::vector<CTavlinPanel*>& panels, const CTavlinDataset& data)
    : previous_(preparedLines) {
  if (linesInFlight != nullptr && !linesInFlight->taken) {
    // Started before the drawing: each line is used only if nothing it was reduced from
    // has changed since (its key).
    linesInFlight->taken = true;
    linesInFlight->Finish();
    preparedLines = &linesInFlight->lines;
    return;
  }
  std::shared_ptr<LinesInFlight> flight = LinesWorthReducingAhead(panels, data);
  if (!flight) return;
  flight->Start();
  flight->Finish();
  preparedLines = &flight->lines;
  lines_ = std::move(flight);
}

PreparedLineScope::~PreparedLineScope() { preparedLines = static_cast<const std::vector<PreparedLine>*>(previous_); }

PageLinesAhead::PageLinesAhead(CTavlinPage& page, const CTavlinDataset& data) : previous_(linesInFlight) {
  std::vector<CTavlinPanel*> panels;
  for (const auto& panel : page.Panels) panels.push_back(panel.get());
  std::shared_ptr<LinesInFlight> flight = LinesWorthReducingAhead(panels, data);
  // With the threads busy the drawing reduces its lines as ever.
  if (!flight || !flight->Start()) return;
  linesInFlight = flight.get();
  flight_ = std::move(flight);
}

PageLinesAhead::~PageLinesAhead() {
  if (flight_) static_cast<LinesInFlight*>(flight_.get())->Finish();
  linesInFlight = static_cast<LinesInFlight*>(previous_);
}

LineAheadUse& LinesReducedAhead() {
  static LineAheadUse use;
  return use;
}

void DrawSymbol(DeviceContext& dc, int shape, Point c, int size, int penWidth, COLORREF color, bool filled,
                bool printer) {
  if (shape < 0 || shape > 5) return;
  const int h = size / 2;
  const bool line = shape >= 4;
  ScopedPen pen(dc, Pen::Solid(color, shape == 4 ? (printer ? 2 : 1) : penWidth));
  ScopedBrush brush(dc, filled && !line ? Brush::Solid(color) : Brush::Stock(NULL_BRUSH));
  switch (shape) {
    case 0: dc.Ellipse({c.x - h, c.y - h, c.x + h, c.y + h}); break;
    case 1: {
      const Point square[] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
      dc.Polygon(square);
      break;
    }
    case 2: {
      const Point diamond[] = {{c.x, c.y - h}, {c.x - h, c.y}, {c.x, c.y + h}, {c.x + h, c.y}};
      dc.Polygon(diamond);
      break;
    }
    case 3: {
      const Point triangle[] = {{c.x, c.y - h}, {c.x - h, c.y + h}, {c.x + h, c.y + h}};
      dc.Polygon(triangle);
      break;
    }
    case 4:
      dc.MoveTo({c.x - h, c.y});
      dc.LineTo({c.x + h, c.y});
      dc.MoveTo({c.x, c.y - h});
      dc.LineTo({c.x, c.y + h});
      break;
    default:
      dc.MoveTo({c.x - h, c.y});
      dc.LineTo({c.x + h, c.y});
      break;
  }
}

void DrawLineTrace(CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
                   bool mirrored, const CTavlinOptions& options, const DrawScale& scale) {
  if (mirrored && !trace.Mirrored) return;
  const CTavlinField* xs = data.FindField(trace.DataNameX);
  const CTavlinField* ys = data.FindField(trace.DataNameY);
  if (xs == nullptr || ys == nullptr || xs->Values() == nullptr || ys->Values() == nullptr) return;
  RecordWindow window = LineWindow(panel, trace, *xs, *ys);
  LineContext c{panel, dc, trace, *xs, *ys, mirrored ? -1.0 : 1.0, trace.NudgeSeconds, scale};
  if (window.first <= window.last && trace.PlotLine) StrokeLine(c, window);
  std::unique_ptr<FieldColors> colors;
  if (trace.ColorByField && trace.ColorField) colors = std::make_unique<FieldColors>(*trace.ColorField);
  if (trace.PlotSymbol && window.first <= window.last) DrawSymbols(c, window, colors.get());
  if (colors) {
    trace.ColorBarPlace = 3;
    ColorBarSpec bar = TraceColorBar(panel, trace);
    bar.low = colors->Low();
    bar.high = colors->High();
    bar.title = NameWithUnits(trace.ColorField->Name, trace.ColorField->Units);
    bar.fontViewFactor = scale.viewFactor;
    DrawColorBar(panel, dc, bar, options, scale);
  }
  if (trace.MarkEnds && window.first <= window.last) DrawEndMarks(c, window);
  DrawBars(panel, dc, trace, data, scale);
}

void DrawBars(const CTavlinPanel& panel, DeviceContext& dc, CTavlinTrace& trace, const CTavlinDataset& data,
              const DrawScale& scale) {
  if (!trace.BarShow || (trace.BarPositiveName.empty() && trace.BarNegativeName.empty())) return;
  const CTavlinField* xs = data.FindField(trace.DataNameX);
  const CTavlinField* ys = data.FindField(trace.DataNameY);
  const CTavlinField* up = trace.BarPositiveName.empty() ? nullptr : data.FindField(trace.BarPositiveName);
  const CTavlinField* down = trace.BarNegativeName.empty() ? nullptr : data.FindField(trace.BarNegativeName);
  if (!xs || !ys || !xs->Values() || !ys->Values()) return;
  if ((!trace.BarPositiveName.empty() && (!up || !up->Values())) ||
      (!trace.BarNegativeName.empty() && (!down || !down->Values()))) {
    return;
  }
  const double nudge = CTavlinPanel::IntervalToSeconds(xs, trace.FirstPoint, trace.Nudge, trace.NudgeUnits);
  trace.NudgeSeconds = nudge;
  ScopedPen pen(dc, Pen::Solid(trace.BarLineColor, scale.PenWidth(trace.BarLineThickness)));
  const int endSize = scale.SymbolSize(trace.BarMarkerSize);
  int64_t last = std::min<int64_t>({trace.LastPoint, xs->ValueCount() - 1, ys->ValueCount() - 1});
  if (up) last = std::min(last, up->ValueCount() - 1);
  if (down) last = std::min(last, down->ValueCount() - 1);
  // One end of a bar; false when the record has no value for it.
  const auto end = [](const CTavlinField* field, bool relative, double y, int64_t i, double sign, double& out) {
    if (field == nullptr) {
      out = y;
      return !IsUndefinedValue(y);
    }
    const double v = field->Values()[i];
    if (IsUndefinedValue(v) || (relative && IsUndefinedValue(y))) return false;
    out = relative ? y + sign * std::fabs(v) : v;
    return true;
  };
  for (int64_t i = std::max(trace.FirstPoint, 0); i <= last; ++i) {
    const double x = xs->Values()[i] + nudge, y = ys->Values()[i];
    double high = 0, low = 0;
    if (!end(up, trace.BarPositiveRelative, y, i, 1, high) || !end(down, trace.BarNegativeRelative, y, i, -1, low)) {
      continue;
    }
    const Point top = panel.DataToDevice(x, high), bottom = panel.DataToDevice(x, low);
    if (!panel.PtInPageRect(top) || !panel.PtInPageRect(bottom)) continue;
    dc.MoveTo(top);
    dc.LineTo(bottom);
    const int width = dc.CurrentPen().width;
    if (up)
      DrawSymbol(dc, trace.BarMarkerShape, top, endSize, width, trace.BarLineColor, trace.BarMarkerFilled,
                 scale.printer);
    if (down)
      DrawSymbol(dc, trace.BarMarkerShape, bottom, endSize, width, trace.BarLineColor, trace.BarMarkerFilled,
                 scale.printer);
  }
}

}  // namespace tavlin
