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
      rowStart_(static_cast<size_t>(std::max(image.height(), 0)) + 1, 0) {
  for (const QRect& r : disc_) discTop_ = std::min(discTop_, r.top()), discBottom_ = std::max(discBottom_, r.bottom());
  // The clip's rectangles come in bands of rows, each band's from left to right: counted
  // per row, then laid out in that order.
  const QRegion inside = clip.intersected(image.rect());
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) ++rowStart_[static_cast<size_t>(y) + 1];
  }
  for (size_t y = 1; y < rowStart_.size(); ++y) rowStart_[y] += rowStart_[y - 1];
  spans_.resize(rowStart_.back());
  std::vector<size_t> next(rowStart_.begin(), rowStart_.end() - 1);
  for (const QRect& r : inside) {
    for (int y = r.top(); y <= r.bottom(); ++y) spans_[next[static_cast<size_t>(y)]++] = {r.left(), r.right() + 1};
  }
  if (inside.rectCount() == 1) clipRect_ = Span{inside.boundingRect().left(), inside.boundingRect().right() + 1};
  const QRect box = inside.boundingRect();
  clipTop_ = box.top();
  clipBottom_ = box.isEmpty() ? box.top() : box.bottom() + 1;
}

bool WideStroke::Paints(const QImage& image) {
  const QImage::Format format = image.format();
  return !image.isNull() && image.devicePixelRatio() == 1 &&
         (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
          format == QImage::Format_ARGB32_Premultiplied);
}

int WideStroke::SplitIntoBands(int bands, int leastRows) {
  bandStarts_.clear();
  // Every segment ends at one of the points.
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (const QPoint& p : points_) top = std::min<int64_t>(top, p.y()), bottom = std::max<int64_t>(bottom, p.y());
  if (top > bottom) return 0;
  top = std::max<int64_t>(top + std::min(reachUp_, discTop_), clipTop_);
  bottom = std::min<int64_t>(bottom + std::max(reachDown_, discBottom_) + 1, clipBottom_);
  if (top >= bottom) return 0;
  const auto rows = static_cast<int>(bottom - top);
  const int count = std::clamp(rows / std::max(leastRows, 1), 1, std::max(bands, 1));
  for (int k = 0; k <= count; ++k)
    bandStarts_.push_back(top + static_cast<int>(static_cast<int64_t>(rows) * k / count));
  MakePieces();
  return count;
}

void WideStroke::FillSpan(int y, int left, int right) const {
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

void WideStroke::PaintUpright(QPointF a, QPointF b, int first, int last) const {
  const qreal nx = a.x() == b.x() ? half_ : 0, ny = a.y() == b.y() ? half_ : 0;
  const int rowFrom = std::max(first, FirstCentreFrom(std::min(a.y(), b.y()) - ny));
  const int rowTo = std::min(last, FirstCentreFrom(std::max(a.y(), b.y()) + ny));
  const int left = FirstCentreFrom(std::min(a.x(), b.x()) - nx);
  const int right = FirstCentreFrom(std::max(a.x(), b.x()) + nx);
  if (!clipRect_) {
    for (int y = rowFrom; y < rowTo; ++y) FillSpan(y, left, right);
    return;
  }
  // Most of a dense trace: the same pixels of row after row.
  const int from = std::max(left, clipRect_->left), to = std::min(right, clipRect_->right);
  if (from >= to) return;
  uchar* row = bits_ + rowFrom * stride_;
  for (int y = rowFrom; y < rowTo; ++y, row += stride_) std::fill(reinterpret_cast<QRgb*>(row) + from, reinterpret_cast<QRgb*>(row) + to, pixel_);
}

void WideStroke::PaintSegment(const QLine& segment, int first, int last) const {
  const QPointF a = QPointF(segment.p1()) + shift_, b = QPointF(segment.p2()) + shift_;
  const qreal dx = b.x() - a.x(), dy = b.y() - a.y();
  if (dx == 0 || dy == 0) return PaintUpright(a, b, first, last);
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
    sides[e] = {std::min(p.y(), q.y()), std::max(p.y(), q.y()), p.x(), p.y(), flat ? 0 : (q.x() - p.x()) / (q.y() - p.y())};
  }
  // Neither side is along a row, so the highest and lowest corners are opposite: the two
  // corners between them each join two sides, one on either side of the rectangle.
  int t = 0;
  for (int e = 1; e < 4; ++e) t = c[e].y() < c[t].y() ? e : t;
  const int m1 = (t + 1) % 4, bottomCorner = (t + 2) % 4, m2 = (t + 3) % 4;
  const int rowFrom = std::max(first, FirstCentreFrom(c[t].y())), rowTo = std::min(last, FirstCentreFrom(c[bottomCorner].y()));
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
    if (left < right) FillSpan(y, FirstCentreFrom(left), FirstCentreFrom(right));
  }
}

// Segments up and down one column one after the other (most of a dense trace) light the
// rectangle of their whole stretch: they become one piece, painted once. Made once, before
// the bands, so that no band looks at every segment again.
void WideStroke::MakePieces() {
  pieces_.clear();
  for (size_t i = 0; i < segments_.size();) {
    const QLine& s = segments_[i];
    int low = std::min(s.y1(), s.y2()), high = std::max(s.y1(), s.y2());
    size_t next = i + 1;
    if (s.x1() == s.x2()) {
      for (; next < segments_.size() && segments_[next].x1() == s.x1() && segments_[next].x2() == s.x1(); ++next) {
        low = std::min({low, segments_[next].y1(), segments_[next].y2()});
        high = std::max({high, segments_[next].y1(), segments_[next].y2()});
      }
    }
    pieces_.push_back({low, high, i, next > i + 1});
    i = next;
  }
}

void WideStroke::PaintBand(int band) const {
  const int first = bandStarts_[static_cast<size_t>(band)], last = bandStarts_[static_cast<size_t>(band) + 1];
  for (const Piece& piece : pieces_) {
    if (int64_t{piece.high} + reachDown_ < first || int64_t{piece.low} + reachUp_ >= last) continue;
    const QLine& s = segments_[piece.segment];
    if (piece.upright) {
      PaintUpright(QPointF(s.x1(), piece.low) + shift_, QPointF(s.x1(), piece.high) + shift_, first, last);
    } else {
      PaintSegment(s, first, last);
    }
  }
  for (const QPoint& p : points_) {
    if (int64_t{p.y()} + discBottom_ < first || int64_t{p.y()} + discTop_ >= last) continue;
    for (const QRect& run : disc_) {
      const int64_t y = int64_t{p.y()} + run.top();
      if (y < first || y >= last) continue;
      const int64_t left = std::max<int64_t>(int64_t{p.x()} + run.left(), 0);
      const int64_t right = std::min<int64_t>(int64_t{p.x()} + run.right() + 1, width_);
      if (left < right) FillSpan(static_cast<int>(y), static_cast<int>(left), static_cast<int>(right));
    }
  }
}

}  // namespace tavlin
