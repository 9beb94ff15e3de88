#include "platform/qt/wide_stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavlin {

namespace {

// Far beyond any image, and still an int after a pen's width is added.
constexpr qreal kFarthest = 1 << 29;

// The first pixel whose centre is at or after the coordinate.
int FirstCentreFrom(qreal at) {
  // ceil by truncation (a call to ceil costs more than a row's pixels), exact within the
  // clamp.
  const qreal centre = std::clamp(at, -kFarthest, kFarthest) - 0.5;
  const auto truncated = static_cast<int>(centre);
  return truncated + (truncated < centre);
}

}  // namespace

WideStroke::WideStroke(QImage& image, const QRegion& clip, QRgb color, qreal penWidth, QPointF shift,
                       std::span<const QLine> segments, std::span<const QPoint> points, std::span<const QRect> disc)
    // The buffer the image's painter writes into: bits() would detach a shared image and
    // leave the painter's strokes and ours in two different buffers.
    : bits_(const_cast<uchar*>(image.constBits())),
      stride_(image.bytesPerLine()),
      width_(image.width()),
      height_(image.height()),
      pixel_(color | 0xFF000000u),
      half_(penWidth / 2),
      shift_(shift),
      segments_(segments),
      points_(points),
      disc_(disc),
      reachUp_(static_cast<int>(std::floor(shift.y() - half_)) - 1),
      reachDown_(static_cast<int>(std::ceil(shift.y() + half_)) + 1),
      reachLeft_(static_cast<int>(std::floor(shift.x() - half_)) - 1),
      reachRight_(static_cast<int>(std::ceil(shift.x() + half_)) + 1) {
  for (const QRect& r : disc_) {
    discTop_ = std::min(discTop_, r.top()), discBottom_ = std::max(discBottom_, r.bottom());
    discLeft_ = std::min(discLeft_, r.left()), discRight_ = std::max(discRight_, r.right());
  }
  const QRegion inside = clip.intersected(image.rect());
  const QRect box = inside.boundingRect();
  if (inside.rectCount() == 1) {
    clipRect_ = Span{box.left(), box.right() + 1};
  } else {
    SpansOfRows(inside, image.height());
  }
  clipTop_ = box.top();
  clipBottom_ = box.isEmpty() ? box.top() : box.bottom() + 1;
  clipLeft_ = box.left();
  clipRight_ = box.isEmpty() ? box.left() : box.right() + 1;
}

int WideStroke::SplitIntoBands(int bands, int leastWidth) {
  bandStarts_.clear();
  pieces_.clear();
  // A trace drawn left to right (a time series) is cut into columns: each band finds its
  // own stretch of segments at once, and its share of the work is its share of the width.
  // Anything else is cut into rows, each band looking through every piece.
  byColumns_ = RunsLeftToRight();
  const auto [from, to] = byColumns_ ? ColumnsReached() : RowsReached();
  if (from >= to) return 0;
  if (!byColumns_) MakePieces();
  const auto width = static_cast<int>(to - from);
  const int count = std::clamp(width / std::max(leastWidth, 1), 1, std::max(bands, 1));
  for (int k = 0; k <= count; ++k) {
    bandStarts_.push_back(static_cast<int>(from + static_cast<int64_t>(width) * k / count));
  }
  return count;
}

// The columns a stroke running left to right can light, within the clip: its first and
// last segments and points bound them.
std::pair<int64_t, int64_t> WideStroke::ColumnsReached() const {
  int64_t left = INT64_MAX, right = INT64_MIN;
  if (!segments_.empty()) {
    left = int64_t{segments_.front().x1()} + reachLeft_;
    right = int64_t{segments_.back().x2()} + reachRight_;
  }
  if (!points_.empty()) {
    left = std::min<int64_t>(left, int64_t{points_.front().x()} + discLeft_);
    right = std::max<int64_t>(right, int64_t{points_.back().x()} + discRight_);
  }
  return {std::max<int64_t>(left, clipLeft_), std::min<int64_t>(right + 1, clipRight_)};
}

// The rows any stroke can light, within the clip: what the segments can light about
// their ends, and the discs about the points.
std::pair<int64_t, int64_t> WideStroke::RowsReached() const {
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (const QLine& s : segments_) {
    top = std::min<int64_t>(top, int64_t{std::min(s.y1(), s.y2())} + reachUp_);
    bottom = std::max<int64_t>(bottom, int64_t{std::max(s.y1(), s.y2())} + reachDown_);
  }
  for (const QPoint& p : points_) {
    top = std::min<int64_t>(top, int64_t{p.y()} + discTop_);
    bottom = std::max<int64_t>(bottom, int64_t{p.y()} + discBottom_);
  }
  return {std::max<int64_t>(top, clipTop_), std::min<int64_t>(bottom + 1, clipBottom_)};
}

// Whether every segment, and every point, comes at or to the right of the one before.
// Asked of every large stroke on the drawing thread: the steps are or-ed together rather
// than tested one by one, which the compiler can do several at a time.
bool WideStroke::RunsLeftToRight() const {
  bool backwards = false;
  int reached = INT_MIN;
  for (const QLine& s : segments_) {
    backwards |= (s.x1() > s.x2()) | (s.x1() < reached);
    reached = s.x2();
  }
  for (size_t i = 1; i < points_.size(); ++i) backwards |= points_[i].x() < points_[i - 1].x();
  return !backwards;
}

// The clip's rectangles come in bands of rows, each band's from left to right: counted
// per row, then laid out in that order.
void WideStroke::SpansOfRows(const QRegion& inside, int height) {
  rowStart_.assign(static_cast<size_t>(std::max(height, 0)) + 1, 0);
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) ++rowStart_[static_cast<size_t>(y) + 1];
  }
  for (size_t y = 1; y < rowStart_.size(); ++y) rowStart_[y] += rowStart_[y - 1];
  spans_.resize(rowStart_.back());
  std::vector<size_t> next(rowStart_.begin(), rowStart_.end() - 1);
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) spans_[next[static_cast<size_t>(y)]++] = {r.left(), r.right() + 1};
  }
}

void WideStroke::FillSpan(int y, int left, int right, const Area& area) const {
  left = std::max(left, area.left);
  right = std::min(right, area.right);
  auto* row = reinterpret_cast<QRgb*>(bits_ + y * stride_);
  if (clipRect_) {
    // Every row painted is one of the clip's (the bands lie within its rows).
    const int from = std::max(left, clipRect_->left), to = std::min(right, clipRect_->right);
    for (int x = from; x < to; ++x) row[x] = pixel_;
    return;
  }
  const auto y0 = static_cast<size_t>(y);
  for (size_t k = rowStart_[y0]; k < rowStart_[y0 + 1]; ++k) {
    const int from = std::max(left, spans_[k].left), to = std::min(right, spans_[k].right);
    if (from < to) std::fill(row + from, row + to, pixel_);
  }
}

void WideStroke::PaintUpright(QPointF a, QPointF b, const Area& area) const {
  const qreal nx = a.x() == b.x() ? half_ : 0, ny = a.y() == b.y() ? half_ : 0;
  const int rowFrom = std::max(area.top, FirstCentreFrom(std::min(a.y(), b.y()) - ny));
  const int rowTo = std::min(area.bottom, FirstCentreFrom(std::max(a.y(), b.y()) + ny));
  const int left = FirstCentreFrom(std::min(a.x(), b.x()) - nx);
  const int right = FirstCentreFrom(std::max(a.x(), b.x()) + nx);
  if (!clipRect_) {
    for (int y = rowFrom; y < rowTo; ++y) FillSpan(y, left, right, area);
    return;
  }
  // Most of a dense trace: the same pixels of row after row.
  const int from = std::max({left, clipRect_->left, area.left}), to = std::min({right, clipRect_->right, area.right});
  if (from >= to) return;
  uchar* row = bits_ + rowFrom * stride_;
  for (int y = rowFrom; y < rowTo; ++y, row += stride_) {
    std::fill(reinterpret_cast<QRgb*>(row) + from, reinterpret_cast<QRgb*>(row) + to, pixel_);
  }
}

std::pair<int, int> WideStroke::RowsCoveredAround(const Piece& before, const QLine& segment, const Piece& after) const {
  const int x0 = segments_[before.segment].x1(), x1 = segments_[after.segment].x1();
  if (!before.upright || !after.upright || segment.x1() != x0 || segment.x2() != x1 || int64_t{x0} + 1 != x1) {
    return {};
  }
  // Along a row the segment's rectangle reaches at most half the pen's width beyond its
  // ends, so its pixels there lie among those whose centres fall from half a width left
  // of the first column to half a width right of the second (widened a little for the
  // rounding of its sides' crossings); the pieces light exactly those when they meet.
  constexpr qreal kRounding = 1e-6;
  const qreal left = x0 + shift_.x() - half_, right = x1 + shift_.x() + half_;
  if (FirstCentreFrom(left - kRounding) != FirstCentreFrom(left) ||
      FirstCentreFrom(right + kRounding) != FirstCentreFrom(right) ||
      FirstCentreFrom(x0 + shift_.x() + half_) < FirstCentreFrom(x1 + shift_.x() - half_)) {
    return {};
  }
  // The rows an upright piece lights (see PaintUpright).
  const auto rows = [&](const Piece& piece) {
    return std::pair{FirstCentreFrom(piece.low + shift_.y()), FirstCentreFrom(piece.high + shift_.y())};
  };
  const auto [beforeFrom, beforeTo] = rows(before);
  const auto [afterFrom, afterTo] = rows(after);
  return {std::max(beforeFrom, afterFrom), std::min(beforeTo, afterTo)};
}

void WideStroke::PaintSegment(const QLine& segment, const Area& area, std::pair<int, int> skipped) const {
  const QPointF a = QPointF(segment.p1()) + shift_, b = QPointF(segment.p2()) + shift_;
  const qreal dx = b.x() - a.x(), dy = b.y() - a.y();
  if (dx == 0 || dy == 0) return PaintUpright(a, b, area);
  const qreal length = std::hypot(dx, dy);
  const QPointF n(-dy / length * half_, dx / length * half_);
  const QPointF c[4] = {a + n, b + n, b - n, a - n};
  // Each side (from corner e to corner e + 1): its rows, and its x at a row as a start
  // and a slope.
  Side sides[4];
  for (int e = 0; e < 4; ++e) {
    const QPointF& p = c[e];
    const QPointF& q = c[(e + 1) % 4];
    const bool flat = p.y() == q.y();
    sides[e] = {std::min(p.y(), q.y()), std::max(p.y(), q.y()), p.x(), p.y(),
                flat ? 0 : (q.x() - p.x()) / (q.y() - p.y())};
  }
  // Neither side is along a row, so the highest and lowest corners are opposite: the two
  // corners between them each join two sides, one on either side of the rectangle.
  int t = 0;
  for (int e = 1; e < 4; ++e) t = c[e].y() < c[t].y() ? e : t;
  const int bottomCorner = (t + 2) % 4;
  const int rowFrom = std::max(area.top, FirstCentreFrom(c[t].y()));
  const int rowTo = std::min(area.bottom, FirstCentreFrom(c[bottomCorner].y()));
  if (skipped.first < skipped.second) {
    PaintSlantedRows(c, sides, t, rowFrom, std::min(rowTo, skipped.first), area);
    PaintSlantedRows(c, sides, t, std::max(rowFrom, skipped.second), rowTo, area);
  } else {
    PaintSlantedRows(c, sides, t, rowFrom, rowTo, area);
  }
}

void WideStroke::PaintSlantedRows(const QPointF (&c)[4], const Side (&sides)[4], int t, int rowFrom, int rowTo,
                                  const Area& area) const {
  const int m1 = (t + 1) % 4, bottomCorner = (t + 2) % 4, m2 = (t + 3) % 4;
  for (int y = rowFrom; y < rowTo; ++y) {
    // The rectangle is convex: across the row through the pixels' centres it spans from
    // the leftmost to the rightmost crossing of its sides. A row through a corner goes the
    // long way, over every side that reaches it.
    const qreal centre = y + 0.5;
    qreal left, right;
    if (centre == c[0].y() || centre == c[1].y() || centre == c[2].y() || centre == c[3].y()) {
      left = INFINITY, right = -INFINITY;
      for (const Side& side : sides) {
        if (side.top == side.bottom || centre < side.top || centre > side.bottom) continue;
        const qreal x = side.At(centre);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    } else {
      const qreal one = sides[centre < c[m1].y() ? t : m1].At(centre);
      const qreal other = sides[centre < c[m2].y() ? m2 : bottomCorner].At(centre);
      left = std::min(one, other);
      right = std::max(one, other);
    }
    if (left < right) FillSpan(y, FirstCentreFrom(left), FirstCentreFrom(right), area);
  }
}

// Segments up and down one column one after the other (most of a dense trace) light the
// rectangle of their whole stretch: they become one piece, painted once. The piece that
// starts at segment i.
WideStroke::Piece WideStroke::PieceAt(size_t i) const {
  const QLine& s = segments_[i];
  int low = std::min(s.y1(), s.y2()), high = std::max(s.y1(), s.y2());
  size_t next = i + 1;
  if (s.x1() == s.x2()) {
    for (; next < segments_.size() && segments_[next].x1() == s.x1() && segments_[next].x2() == s.x1(); ++next) {
      low = std::min({low, segments_[next].y1(), segments_[next].y2()});
      high = std::max({high, segments_[next].y1(), segments_[next].y2()});
    }
  }
  return {low, high, i, next - 1, next > i + 1};
}

// Made once, before bands of rows, so that no band looks at every segment again.
void WideStroke::MakePieces() {
  for (size_t i = 0; i < segments_.size(); i = pieces_.back().lastSegment + 1) pieces_.push_back(PieceAt(i));
}

void WideStroke::PaintPiece(const Piece& piece, const Area& area, std::pair<int, int> skipped) const {
  if (int64_t{piece.high} + reachDown_ < area.top || int64_t{piece.low} + reachUp_ >= area.bottom) return;
  const QLine& s = segments_[piece.segment];
  if (piece.upright) {
    PaintUpright(QPointF(s.x1(), piece.low) + shift_, QPointF(s.x1(), piece.high) + shift_, area);
  } else {
    PaintSegment(s, area, skipped);
  }
}

void WideStroke::PaintDisc(QPoint p, const Area& area) const {
  if (int64_t{p.y()} + discBottom_ < area.top || int64_t{p.y()} + discTop_ >= area.bottom) return;
  for (const QRect& run : disc_) {
    const int64_t y = int64_t{p.y()} + run.top();
    if (y < area.top || y >= area.bottom) continue;
    const int64_t left = std::max<int64_t>(int64_t{p.x()} + run.left(), 0);
    const int64_t right = std::min<int64_t>(int64_t{p.x()} + run.right() + 1, width_);
    if (left < right) FillSpan(static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), area);
  }
}

void WideStroke::PaintBand(int band) const {
  const int first = bandStarts_[static_cast<size_t>(band)], last = bandStarts_[static_cast<size_t>(band) + 1];
  if (!byColumns_) {
    const Area rows{first, last, INT_MIN, INT_MAX};
    for (const Piece& piece : pieces_) PaintPiece(piece, rows);
    for (const QPoint& p : points_) PaintDisc(p, rows);
    return;
  }
  // Left to right, the segments and points that reach the band's columns are a stretch of
  // each, found by bisection.
  const Area columns{clipTop_, clipBottom_, first, last};
  const auto segmentsFrom = std::partition_point(segments_.begin(), segments_.end(), [&](const QLine& segment) {
    return int64_t{segment.x2()} + reachRight_ < first;
  });
  // A slanted segment between two upright pieces (a dense trace going from one column to
  // the next) lights only the rows they leave to it.
  std::optional<Piece> before, after;
  for (auto i = static_cast<size_t>(segmentsFrom - segments_.begin());
       i < segments_.size() && int64_t{segments_[i].x1()} + reachLeft_ < last;) {
    const Piece piece = after && after->segment == i ? *after : PieceAt(i);
    std::pair<int, int> skipped;
    if (!piece.upright && before && piece.lastSegment + 1 < segments_.size()) {
      after = PieceAt(piece.lastSegment + 1);
      skipped = RowsCoveredAround(*before, segments_[piece.segment], *after);
    }
    PaintPiece(piece, columns, skipped);
    before = piece;
    i = piece.lastSegment + 1;
  }
  const auto pointsFrom = std::partition_point(points_.begin(), points_.end(),
                                               [&](const QPoint& p) { return int64_t{p.x()} + discRight_ < first; });
  for (auto p = pointsFrom; p != points_.end() && int64_t{p->x()} + discLeft_ < last; ++p) PaintDisc(*p, columns);
}

}  // namespace tavlin
