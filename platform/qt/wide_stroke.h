#pragma once
// Opaque wide strokes written straight into the pixels of a 32-bit image: flat-ended
// segments, each the rectangle of the pen's width about it, lit where a pixel's centre
// falls inside (Qt's rule for shapes drawn without antialiasing), and a disc at every
// point. A dense trace is tens of thousands of short segments: through QPainter each
// costs more in setting up than in filling, here a few rows of arithmetic. The stroke is
// painted in bands of columns (a stroke drawn left to right) or of rows, each of which can
// go to a thread of its own.
// See docs/line-reduction.md.
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <optional>
#include <span>
#include <vector>

namespace tavlin {

class WideStroke {
 public:
  // The image (32 bits a pixel, one pixel per device pixel: see OpaquePixelOf in
  // image_fill.h) must stay alive and unshared while the stroke paints, and so must the
  // segments, points and disc. `clip` is in the image's pixels; the segments' ends are
  // moved by `shift`; every end of a segment is among the points, about each of which the
  // disc (runs of pixels lit about the origin) is lit.
  WideStroke(QImage& image, const QRegion& clip, QRgb color, qreal penWidth, QPointF shift,
             std::span<const QLine> segments, std::span<const QPoint> points, std::span<const QRect> disc);

  // Cuts what the stroke can light into about `bands` bands of at least `leastWidth`
  // columns each (a stroke that runs left to right) or rows each (any other); returns how
  // many there are (none when nothing can show).
  int SplitIntoBands(int bands, int leastWidth);
  // Paints the band's pixels: the segments, then the discs. Bands share no pixel, so
  // different bands may be painted at once.
  void PaintBand(int band) const;

 private:
  struct Span {
    int left, right;  // pixels [left, right)
  };
  // A side of a slanted segment's rectangle: the rows it spans, and its x at a row as a
  // start and a slope.
  struct Side {
    qreal top, bottom, x0, y0, slope;
    qreal At(qreal y) const { return x0 + (y - y0) * slope; }
  };
  // A segment, or a run of segments up and down one column that lights the rectangle
  // from row `low` to row `high` (before the ends are moved).
  struct Piece {
    int low, high;       // the rows of its ends
    size_t segment;      // the (first) segment
    size_t lastSegment;  // its last segment
    bool upright;        // a run up and down a column
  };
  // The pixels a band paints: rows [top, bottom), columns [left, right).
  struct Area {
    int top, bottom, left, right;
  };
  Piece PieceAt(size_t i) const;
  void MakePieces();
  bool RunsLeftToRight() const;
  // The columns, or rows, that the stroke can light: [first, second).
  std::pair<int64_t, int64_t> ColumnsReached() const;
  std::pair<int64_t, int64_t> RowsReached() const;
  // The clip of several rectangles as spans per row (a clip of one needs none).
  void SpansOfRows(const QRegion& inside, int height);
  void FillSpan(int y, int left, int right, const Area& area) const;
  // The rows [first, second) that two upright pieces in neighbouring columns light across
  // all the columns a segment between those columns can light: the segment need not
  // light them again (most of each slanted segment of a dense trace). Empty when there
  // are none.
  std::pair<int, int> RowsCoveredAround(const Piece& before, const QLine& segment, const Piece& after) const;
  // The segment, but for the rows [skipped.first, skipped.second).
  void PaintSegment(const QLine& segment, const Area& area, std::pair<int, int> skipped = {}) const;
  // Rows [rowFrom, rowTo) of a slanted segment's rectangle: its corners, its sides (from
  // corner e to e + 1) and its highest corner t.
  void PaintSlantedRows(const QPointF (&c)[4], const Side (&sides)[4], int t, int rowFrom, int rowTo,
                        const Area& area) const;
  // A segment along a row or a column, its ends moved already.
  void PaintUpright(QPointF a, QPointF b, const Area& area) const;
  void PaintPiece(const Piece& piece, const Area& area, std::pair<int, int> skipped = {}) const;
  void PaintDisc(QPoint p, const Area& area) const;

  uchar* bits_;
  qsizetype stride_;
  int width_, height_;
  QRgb pixel_;
  qreal half_;
  QPointF shift_;
  std::span<const QLine> segments_;
  std::span<const QPoint> points_;
  std::span<const QRect> disc_;
  // Rows a segment may light, about its ends' rows: [top + reachUp_, bottom + reachDown_].
  int reachUp_, reachDown_;
  // Columns likewise, about its ends' columns: [left + reachLeft_, right + reachRight_].
  int reachLeft_, reachRight_;
  int discTop_ = 0, discBottom_ = -1, discLeft_ = 0, discRight_ = -1;
  // The clip as spans per row, when it is more than one rectangle: those of row y are
  // spans_[rowStart_[y]] up to spans_[rowStart_[y + 1]].
  std::vector<Span> spans_;
  std::vector<size_t> rowStart_;
  int clipTop_ = 0, clipBottom_ = 0;  // rows [clipTop_, clipBottom_) hold some of the clip
  int clipLeft_ = 0, clipRight_ = 0;  // and columns [clipLeft_, clipRight_)
  std::optional<Span> clipRect_;      // the clip's columns, when it is one rectangle
  // Band k is columns (or rows) [bandStarts_[k], bandStarts_[k + 1]).
  std::vector<int> bandStarts_;
  bool byColumns_ = false;
  std::vector<Piece> pieces_;  // for bands of rows
};

}  // namespace tavlin
