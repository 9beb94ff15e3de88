#include "platform/qt/qpainter_dc.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygon>
#include <QStaticText>
#include <QString>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/qt/gdi_line.h"
#include "platform/qt/image_fill.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/wide_stroke.h"
#include "platform/worker_rounds.h"

namespace tavlin {

namespace {

QColor ToQColor(COLORREF color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

QRect ToQRect(const Rect& rect) {
  const Rect r = rect.Normalized();
  return QRect(r.left, r.top, r.Width(), r.Height());
}

QPolygon ToQPolygon(std::span<const Point> points) {
  QPolygon polygon(static_cast<qsizetype>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
  return polygon;
}

// How a raster operation of line and fill drawing is done: the composition mode, and the
// colour that replaces the pen or brush colour for the operations that ignore it.
struct RasterOp {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  std::optional<QColor> color;
  bool drawsNothing = false;
};

struct RopMode {
  int rop2;
  QPainter::CompositionMode mode;
};

// The raster operations that combine the pen or brush colour with the pixel underneath.
constexpr std::array kRopModes{
    RopMode{R2_NOTMERGEPEN, QPainter::RasterOp_NotSourceAndNotDestination},
    RopMode{R2_MASKNOTPEN, QPainter::RasterOp_NotSourceAndDestination},
    RopMode{R2_NOTCOPYPEN, QPainter::RasterOp_NotSource},
    RopMode{R2_MASKPENNOT, QPainter::RasterOp_SourceAndNotDestination},
    RopMode{R2_NOT, QPainter::RasterOp_NotDestination},
    RopMode{R2_XORPEN, QPainter::RasterOp_SourceXorDestination},
    RopMode{R2_NOTMASKPEN, QPainter::RasterOp_NotSourceOrNotDestination},
    RopMode{R2_MASKPEN, QPainter::RasterOp_SourceAndDestination},
    RopMode{R2_NOTXORPEN, QPainter::RasterOp_NotSourceXorDestination},
    RopMode{R2_MERGENOTPEN, QPainter::RasterOp_NotSourceOrDestination},
    RopMode{R2_MERGEPENNOT, QPainter::RasterOp_SourceOrNotDestination},
    RopMode{R2_MERGEPEN, QPainter::RasterOp_SourceOrDestination},
};

// Paper and PDF cannot combine with what lies below: there the operations draw as on
// white paper (R2_NOT in black) or as a plain copy.
RasterOp RasterOpOf(int rop2, bool deviceCombines) {
  RasterOp result;
  if (!deviceCombines && rop2 == R2_NOT) rop2 = R2_BLACK;
  if (rop2 == R2_BLACK) result.color = QColor(Qt::black);
  if (rop2 == R2_WHITE) result.color = QColor(Qt::white);
  result.drawsNothing = rop2 == R2_NOP;
  for (const RopMode& entry : kRopModes) {
    if (entry.rop2 == rop2 && deviceCombines) result.mode = entry.mode;
  }
  return result;
}

// Dash patterns of GDI: one-pixel pens count in pixels, geometric pens in pen widths.
using DashPattern = QList<qreal>;
const std::array<DashPattern, 4> kCosmeticDashes{DashPattern{18, 6}, DashPattern{3, 3}, DashPattern{9, 6, 3, 6},
                                                 DashPattern{9, 3, 3, 3, 3, 3}};
const std::array<DashPattern, 4> kGeometricDashes{DashPattern{3, 1}, DashPattern{1, 1}, DashPattern{3, 1, 1, 1},
                                                  DashPattern{3, 1, 1, 1, 1, 1}};

bool IsDashed(std::uint32_t style) {
  const std::uint32_t dash = style & PS_STYLE_MASK;
  return dash >= PS_DASH && dash <= PS_DASHDOTDOT;
}

Qt::PenCapStyle CapOf(std::uint32_t style) {
  switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: return Qt::SquareCap;
    case PS_ENDCAP_FLAT: return Qt::FlatCap;
    default: return Qt::RoundCap;
  }
}

Qt::PenJoinStyle JoinOf(std::uint32_t style) {
  switch (style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: return Qt::BevelJoin;
    case PS_JOIN_MITER: return Qt::MiterJoin;
    default: return Qt::RoundJoin;
  }
}

// GDI's miter limit (10) bounds the miter length over the line width; Qt's the distance
// from the join point in widths, which is half of that.
constexpr qreal kMiterLimit = 5;

// How a line is drawn. One-pixel lines on a raster device are walked pixel by pixel as
// GDI walks them (QPainter's own walk lights a different last pixel); wide lines and
// lines on paper, PDF and pictures go to QPainter's stroker. Over an opaque background
// the gaps of a dashed line take the background colour.
struct StrokeStyle {
  RasterOp rop;
  bool wide = false;
  // For the pixel walk: one period of the dash pattern, a flag per step (none: solid).
  std::vector<bool> dashOn;
  QColor color;
  std::optional<QColor> gapColor;
  // For QPainter's stroker.
  QPen pen;
  std::optional<QPen> gaps;
};

std::vector<bool> DashSteps(const DashPattern& dashes) {
  std::vector<bool> steps;
  for (qsizetype i = 0; i < dashes.size(); ++i) steps.insert(steps.end(), static_cast<size_t>(dashes[i]), i % 2 == 0);
  return steps;
}

// The same pattern shifted by its first dash: it draws exactly the gaps.
QPen GapPen(QPen pen, const DashPattern& dashes, QColor color) {
  DashPattern gapDashes = dashes.mid(1);
  gapDashes.append(dashes.front());
  qreal period = 0;
  for (qreal length : dashes) period += length;
  pen.setColor(color);
  pen.setDashPattern(gapDashes);
  pen.setDashOffset(period - dashes.front());
  return pen;
}

std::optional<StrokeStyle> StrokeStyleOf(const DcState& state, bool deviceCombines) {
  const Pen& pen = state.pen;
  StrokeStyle result;
  result.rop = RasterOpOf(state.rop2, deviceCombines);
  if (pen.IsNull() || result.rop.drawsNothing) return std::nullopt;
  const bool geometric = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC;
  const int width = std::max(pen.width, 1);
  result.wide = width > 1;
  result.color = result.rop.color.value_or(ToQColor(pen.color));
  result.pen = QPen(result.color, result.wide ? width : 0, Qt::SolidLine, result.wide ? CapOf(pen.style) : Qt::FlatCap,
                    JoinOf(pen.style));
  result.pen.setMiterLimit(kMiterLimit);
  // Wide pens that are not geometric are never dashed.
  if (!IsDashed(pen.style) || (result.wide && !geometric)) return result;

  DashPattern dashes = (geometric ? kGeometricDashes : kCosmeticDashes)[(pen.style & PS_STYLE_MASK) - PS_DASH];
  if (!result.wide) result.dashOn = DashSteps(dashes);
  if (result.wide && result.pen.capStyle() != Qt::FlatCap) {
    // The caps lengthen each dash by a width; shorten the dashes to keep the period.
    for (qsizetype i = 0; i + 1 < dashes.size(); i += 2) {
      dashes[i] = std::max(dashes[i] - 1, 0.01);
      dashes[i + 1] += 1;
    }
  }
  result.pen.setDashPattern(dashes);
  if (state.bkMode == OPAQUE) {
    result.gapColor = result.rop.color.value_or(ToQColor(state.bkColor));
    result.gaps = GapPen(result.pen, dashes, *result.gapColor);
  }
  return result;
}

// The pixels of a level or upright one-pixel line without its end (as WalkGdiLine lights
// them) that lie inside the bounds.
QRect StraightLineRun(Point from, Point to, const Rect& bounds) {
  const bool level = from.y == to.y;
  const std::int64_t start = level ? from.x : from.y, end = level ? to.x : to.y;
  const std::int64_t across = level ? from.y : from.x;
  // The pixels from start towards end, the end left out.
  std::int64_t low = std::min(start, end + (end > start ? 0 : 1)), high = std::max(start + 1, end);
  if (start == end) return {};
  low = std::max<std::int64_t>(low, level ? bounds.left : bounds.top);
  high = std::min<std::int64_t>(high, level ? bounds.right : bounds.bottom);
  const bool acrossInside =
      level ? across >= bounds.top && across < bounds.bottom : across >= bounds.left && across < bounds.right;
  if (low >= high || !acrossInside) return {};
  const auto a = static_cast<int>(across), l = static_cast<int>(low), length = static_cast<int>(high - low);
  return level ? QRect(l, a, length, 1) : QRect(a, l, 1, length);
}

// Pixels gathered into runs along a row or a column, filled with one call.
class PixelRuns {
 public:
  void Add(int x, int y) {
    if (!runs_.empty()) {
      QRect& last = runs_.back();
      if (last.height() == 1 && y == last.y() && (x == last.right() + 1 || x == last.left() - 1)) {
        last.setLeft(std::min(x, last.left()));
        last.setRight(std::max(x, last.right()));
        return;
      }
      if (last.width() == 1 && x == last.x() && (y == last.bottom() + 1 || y == last.top() - 1)) {
        last.setTop(std::min(y, last.top()));
        last.setBottom(std::max(y, last.bottom()));
        return;
      }
    }
    runs_.emplace_back(x, y, 1, 1);
  }
  // A run of pixels at once (one pixel wide or high).
  void AddRun(const QRect& run) {
    if (!run.isEmpty()) runs_.push_back(run);
  }
  void Fill(QPainter& painter, const QColor& color) const {
    if (runs_.empty()) return;
    painter.setBrush(color);
    painter.drawRects(runs_.data(), static_cast<int>(runs_.size()));
  }

 private:
  std::vector<QRect> runs_;
};

// GDI's 8 x 8 hatch patterns, top row first, the leftmost pixel in the high bit.
// They are anchored at the device origin.
constexpr std::array<std::array<unsigned char, 8>, 6> kHatchRows{{
    {0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xff, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
}};
constexpr int kHatchSize = 8;

QImage HatchTexture(int hatch, QColor lines, QColor background) {
  const auto& rows = kHatchRows[static_cast<size_t>(std::clamp(hatch, 0, static_cast<int>(kHatchRows.size()) - 1))];
  QImage texture(kHatchSize, kHatchSize, QImage::Format_ARGB32);
  for (int y = 0; y < kHatchSize; ++y) {
    for (int x = 0; x < kHatchSize; ++x) {
      const bool line = (rows[static_cast<size_t>(y)] >> (kHatchSize - 1 - x)) & 1;
      texture.setPixelColor(x, y, line ? lines : background);
    }
  }
  return texture;
}

Rect FromQRect(const QRect& rect) {
  return Rect{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

}  // namespace

QPainterDC::QPainterDC(QPaintDevice& device)
    : ownPainter_(std::make_unique<QPainter>(&device)), painter_(ownPainter_.get()), device_(&device) {
  Begin();
}

QPainterDC::QPainterDC(QPainter& painter) : painter_(&painter), device_(painter.device()) {
  painter.save();
  if (painter.hasClipping()) baseClip_ = painter.clipRegion();
  Begin();
}

QPainterDC::~QPainterDC() {
  if (!ownPainter_) painter_->restore();
}

void QPainterDC::Begin() {
  SelectQFont();
  if (!IsActive()) return;
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  baseTransform_ = painter_->worldTransform();
  // Only the raster engine combines colours; the PDF engine claims to but draws white.
  rasterDevice_ = painter_->paintEngine() && painter_->paintEngine()->type() == QPaintEngine::Raster;
}

// --- device ---------------------------------------------------------------------------

bool QPainterDC::IsPrinting() const { return dynamic_cast<const QPagedPaintDevice*>(device_) != nullptr; }

int QPainterDC::GetDeviceCaps(int index) const {
  switch (index) {
    case TECHNOLOGY:
      if (IsPrinting()) return DT_RASPRINTER;
      return device_->devType() == QInternal::Picture ? DT_METAFILE : DT_RASDISPLAY;
    case HORZSIZE: return device_->widthMM();
    case VERTSIZE: return device_->heightMM();
    case HORZRES: return device_->width();
    case VERTRES: return device_->height();
    case BITSPIXEL: return device_->depth();
    case PLANES: return 1;
    case LOGPIXELSX: return device_->logicalDpiX();
    case LOGPIXELSY: return device_->logicalDpiY();
    default: return 0;
  }
}

// --- state ----------------------------------------------------------------------------

void QPainterDC::SelectQFont() {
  font_ = ToQFont(state_.font, device_);
  metrics_ = QFontMetrics(font_, device_);
  fontKey_ = FontKey();
}

void QPainterDC::OnStateChanged(Changed what) {
  if (what == Changed::Font) SelectQFont();
}

void QPainterDC::OnSaveDC() { savedClips_.push_back(clip_); }

void QPainterDC::OnRestoreDC(int levels) {
  const size_t keep = savedClips_.size() - static_cast<size_t>(levels);
  clip_ = savedClips_[keep];
  savedClips_.resize(keep);
  ApplyClip();
  SelectQFont();
}

// --- drawing helpers ------------------------------------------------------------------

// GDI samples a filled shape at whole coordinates, QPainter at pixel centres; the
// outlines of wide lines are shifted by not quite half a pixel so that an edge that falls
// exactly on a sample point goes the way GDI's does (left and top in, right and bottom out).
constexpr qreal kGdiSampleShift = 0.5 - 1.0 / 32;

namespace {

// The pixels that a disc of the given diameter lights about a point (the origin), in the
// sample shift of wide lines, as runs along rows: QPainter's own ellipse drawn once on a
// small image. A whole-pixel move of the point moves the same pixels.
std::vector<QRect> PaintDiscRuns(int diameter) {
  const int margin = diameter / 2 + 2;
  const int side = 2 * margin + 1;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setTransform(QTransform::fromTranslate(kGdiSampleShift, kGdiSampleShift));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const qreal radius = diameter / 2.0;
    painter.drawEllipse(QRectF(margin - radius, margin - radius, diameter, diameter));
  }
  std::vector<QRect> runs;
  const QRgb ink = QColor(Qt::black).rgb();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side;) {
      if (image.pixel(x, y) != ink) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < side && image.pixel(x, y) == ink) ++x;
      runs.emplace_back(start - margin, y - margin, x - start, 1);
    }
  }
  return runs;
}

// Wider pens than this keep QPainter's stroker.
constexpr int kWidestDiscPen = 64;

// The disc runs of a diameter up to kWidestDiscPen, painted once per thread: a painter
// begun on an image costs more than stroking a short line.
const std::vector<QRect>& DiscRuns(int diameter) {
  thread_local std::array<std::optional<std::vector<QRect>>, kWidestDiscPen + 1> made;
  std::optional<std::vector<QRect>>& runs = made[static_cast<size_t>(std::clamp(diameter, 0, kWidestDiscPen))];
  if (!runs) runs = PaintDiscRuns(diameter);
  return *runs;
}

}  // namespace

template <typename Draw>
void QPainterDC::StrokeWithQt(Draw draw) {
  if (!IsActive()) return;
  const std::optional<StrokeStyle> style = StrokeStyleOf(state_, rasterDevice_);
  if (!style) return;
  painter_->setBrush(Qt::NoBrush);
  painter_->setCompositionMode(style->rop.mode);
  if (style->wide) {
    painter_->setWorldTransform(QTransform(baseTransform_).translate(kGdiSampleShift, kGdiSampleShift));
  }
  if (style->gaps) {
    painter_->setPen(*style->gaps);
    draw();
  }
  painter_->setPen(style->pen);
  draw();
  painter_->setWorldTransform(baseTransform_);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QPainterDC::StrokeFigures(std::span<const Figure> figures) {
  if (!IsActive()) return;
  const std::optional<StrokeStyle> style = StrokeStyleOf(state_, rasterDevice_);
  if (!style) return;
  if (style->wide || !rasterDevice_) {
    StrokeWithQt([&] {
      for (const Figure& figure : figures) {
        const QPolygon polygon = ToQPolygon(figure.points);
        if (figure.closed) {
          painter_->drawPolygon(polygon);
        } else {
          painter_->drawPolyline(polygon);
        }
      }
    });
    return;
  }
  // The dash pattern starts afresh with each figure and runs on across its corners.
  const Rect bounds = GetClipBox();
  PixelRuns dashes, gaps;
  for (const Figure& figure : figures) {
    std::int64_t phase = 0;
    const size_t count = figure.points.size();
    const size_t segments = figure.closed ? count : count - 1;
    for (size_t i = 0; i < segments && count >= 2; ++i) {
      const Point from = figure.points[i], to = figure.points[(i + 1) % count];
      if (style->dashOn.empty() && (from.x == to.x || from.y == to.y)) {
        // Ticks, frames and grids: solid, level or upright, lit as one run.
        dashes.AddRun(StraightLineRun(from, to, bounds));
        continue;
      }
      auto visit = [&](int x, int y, std::int64_t k) {
        if (!bounds.Contains({x, y})) return;
        const std::vector<bool>& on = style->dashOn;
        if (on.empty() || on[static_cast<size_t>((phase + k) % static_cast<std::int64_t>(on.size()))]) {
          dashes.Add(x, y);
        } else if (style->gapColor) {
          gaps.Add(x, y);
        }
      };
      const std::int64_t steps = WalkGdiLine(from, to, bounds, visit);
      phase += steps;
    }
  }
  painter_->setPen(Qt::NoPen);
  painter_->setCompositionMode(style->rop.mode);
  dashes.Fill(*painter_, style->color);
  if (style->gapColor) gaps.Fill(*painter_, *style->gapColor);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

template <typename Draw>
void QPainterDC::Fill(const Brush& brush, bool withRop, Draw draw) {
  if (!IsActive()) return;
  const RasterOp rop = withRop ? RasterOpOf(state_.rop2, rasterDevice_) : RasterOp{};
  if (brush.IsNull() || rop.drawsNothing) return;
  Brush painted = brush;
  if (rop.color) painted = Brush::Solid(MakeRGB(rop.color->red(), rop.color->green(), rop.color->blue()));
  painter_->setPen(Qt::NoPen);
  painter_->setCompositionMode(rop.mode);
  draw(ToQBrush(painted));
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QBrush QPainterDC::ToQBrush(const Brush& brush) const {
  if (brush.style != BS_HATCHED) return QBrush(ToQColor(brush.color));
  const QColor background = state_.bkMode == OPAQUE ? ToQColor(state_.bkColor) : QColor(Qt::transparent);
  return QBrush(HatchTexture(brush.hatch, ToQColor(brush.color), background));
}

// --- lines and shapes -----------------------------------------------------------------

void QPainterDC::OnMoveTo(Point to) {
  if (linePath_) {
    linePath_->MoveTo({to.x, to.y});
  } else if (path_) {
    path_->moveTo(to.x, to.y);
  }
}

void QPainterDC::DoLineTo(Point from, Point to) {
  if (linePath_) {
    linePath_->LineTo({from.x, from.y}, {to.x, to.y});
    return;
  }
  if (BuildingPath()) {
    QPainterPath& path = PathInProgress();
    if (path.elementCount() == 0 || path.currentPosition() != QPointF(from.x, from.y)) path.moveTo(from.x, from.y);
    path.lineTo(to.x, to.y);
    return;
  }
  const std::array<Point, 2> ends{from, to};
  StrokeFigures(std::array{Figure{ends, false}});
}

void QPainterDC::DoPolylineTo(Point from, std::span<const Point> points) {
  if (linePath_) return linePath_->PolylineTo({from.x, from.y}, points);
  DeviceContext::DoPolylineTo(from, points);
}

void QPainterDC::Polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (linePath_) {
    linePath_->MoveTo({points[0].x, points[0].y});
    linePath_->PolylineTo({points[0].x, points[0].y}, points.subspan(1));
    return;
  }
  if (BuildingPath()) {
    PathInProgress().moveTo(points[0].x, points[0].y);
    for (const Point& p : points.subspan(1)) PathInProgress().lineTo(p.x, p.y);
    return;
  }
  StrokeFigures(std::array{Figure{points, false}});
}

void QPainterDC::Polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  const QPolygon polygon = ToQPolygon(points);
  if (BuildingPath()) {
    PathInProgress().addPolygon(polygon);
    PathInProgress().closeSubpath();
    return;
  }
  Fill(state_.brush, true, [&](const QBrush& brush) {
    painter_->setBrush(brush);
    painter_->drawPolygon(polygon);
  });
  StrokeFigures(std::array{Figure{points, true}});
}

// The box of a rectangle or an ellipse; a wide PS_INSIDEFRAME pen keeps its whole width
// inside the given box.
Rect QPainterDC::FigureBox(const Rect& rect) const {
  Rect box = rect.Normalized();
  const Pen& pen = state_.pen;
  if ((pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME && pen.width > 1 && !box.IsEmpty()) {
    box = Rect{box.left + pen.width / 2, box.top + pen.width / 2, box.right - (pen.width - 1) / 2,
               box.bottom - (pen.width - 1) / 2};
  }
  return box;
}

void QPainterDC::Rectangle(const Rect& rect) {
  const Rect r = FigureBox(rect);
  if (r.IsEmpty()) return;
  // The outline runs through the outermost pixels inside the rectangle.
  const std::array<Point, 4> corners{Point{r.left, r.top}, Point{r.right - 1, r.top}, Point{r.right - 1, r.bottom - 1},
                                     Point{r.left, r.bottom - 1}};
  if (BuildingPath()) {
    Polygon(corners);
    return;
  }
  // The brush fills what the pen leaves inside; with no pen that is one pixel less on the
  // right and at the bottom.
  const int penWidth = state_.pen.IsNull() ? 0 : std::max(state_.pen.width, 1);
  const Rect inside{r.left + (penWidth + 1) / 2, r.top + (penWidth + 1) / 2, r.right - 1 - penWidth / 2,
                    r.bottom - 1 - penWidth / 2};
  if (!inside.IsEmpty()) {
    Fill(state_.brush, true, [&](const QBrush& brush) { FillRectangle(ToQRect(inside), brush); });
  }
  StrokeFigures(std::array{Figure{corners, true}});
}

void QPainterDC::Ellipse(const Rect& rect) {
  const Rect r = FigureBox(rect);
  if (r.IsEmpty()) return;
  // Bounded by the outermost pixels inside the rectangle, through their centres.
  const QRectF bounds(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
  if (BuildingPath()) {
    PathInProgress().addEllipse(bounds.translated(-0.5, -0.5));
    return;
  }
  Fill(state_.brush, true, [&](const QBrush& brush) {
    painter_->setBrush(brush);
    painter_->drawEllipse(bounds);
  });
  StrokeWithQt([&] { painter_->drawEllipse(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1)); });
}

void QPainterDC::FillRect(const Rect& rect, const Brush& brush) {
  Fill(brush, false, [&](const QBrush& qbrush) { FillRectangle(ToQRect(rect), qbrush); });
}

void QPainterDC::FillRectangle(const QRect& rect, const QBrush& brush) {
  if (!FillOnPixels(rect, brush)) painter_->fillRect(rect, brush);
}

bool QPainterDC::FillOnPixels(const QRect& rect, const QBrush& brush) {
  // Smaller ones Qt fills as fast, on the drawing thread.
  static constexpr int64_t kLeastPixels = int64_t{1} << 16;
  if (int64_t{rect.width()} * rect.height() < kLeastPixels || device_->devType() != QInternal::Image ||
      brush.style() != Qt::SolidPattern || painter_->compositionMode() != QPainter::CompositionMode_SourceOver) {
    return false;
  }
  auto& image = static_cast<QImage&>(*device_);
  const std::optional<QRgb> pixel = OpaquePixelOf(image, brush.color());
  const QTransform& transform = painter_->worldTransform();
  if (!pixel || transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
      transform.dy() != std::round(transform.dy())) {
    return false;
  }
  const QPoint move(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
  QRect area = rect.translated(move);
  if (const std::optional<QRegion>& clip = clip_ ? clip_ : baseClip_) {
    if (clip->rectCount() > 1) return false;
    area &= clip->boundingRect().translated(move);
  }
  FillImageRect(image, area, *pixel);
  return true;
}

void QPainterDC::InvertRect(const Rect& rect) {
  if (!IsActive()) return;
  if (!rasterDevice_) {
    painter_->fillRect(ToQRect(rect), Qt::black);  // inverted white paper
    return;
  }
  painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
  painter_->fillRect(ToQRect(rect), Qt::white);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// --- text -----------------------------------------------------------------------------

// Texts by the font they were measured in (see FontKey) and the text: their widths, and
// their glyphs laid out once drawn level on an image. Kept by the thread across contexts
// and repaints: a label is measured to be placed and then drawn, the same time labels come
// in every panel of a page, and the same values at every repaint, while measuring a text
// again means shaping it again, and drawing it shapes it too (most of the time of drawing
// a short label).
struct KeptText {
  int width = 0;
  std::optional<QStaticText> laidOut;
};

namespace {

// Offset of the left of the text from its reference point.
int HorizontalOffset(unsigned align, int width) {
  if ((align & TA_HORIZONTAL_MASK) == TA_CENTER) return -width / 2;
  if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT) return -width;
  return 0;
}

// Offset of the top of the cell from its reference point.
int VerticalOffset(unsigned align, const QFontMetrics& metrics) {
  if ((align & TA_VERTICAL_MASK) == TA_BASELINE) return -metrics.ascent();
  if ((align & TA_VERTICAL_MASK) == TA_BOTTOM) return -(metrics.ascent() + metrics.descent());
  return 0;
}

}  // namespace

void QPainterDC::TextOut(Point at, std::string_view text) {
  if (!IsActive()) return;
  const QString string = ToQString(text);
  const QFontMetrics& metrics = metrics_;
  KeptText& kept = KnownText(text, &string);
  const int width = kept.width;
  const unsigned align = state_.textAlign;
  const bool updatePosition = (align & TA_UPDATECP) != 0;
  const Point origin = updatePosition ? state_.position : at;
  const int left = HorizontalOffset(align, width);
  const int top = VerticalOffset(align, metrics);
  const double degrees = state_.font.escapement / 10.0;

  // Text ignores the raster operation; it is drawn in a frame turned by the escapement
  // (counter-clockwise on the page, hence the minus in y-down coordinates).
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->setWorldTransform(QTransform(baseTransform_).translate(origin.x, origin.y).rotate(-degrees));
  if (state_.bkMode == OPAQUE) {
    painter_->fillRect(QRect(left, top, width, metrics.ascent() + metrics.descent()), ToQColor(state_.bkColor));
  }
  painter_->setFont(font_);
  painter_->setPen(ToQColor(state_.textColor));
  if (degrees == 0 && device_->devType() == QInternal::Image) {
    // Level text on an image is drawn from its glyphs laid out the first time, to the same
    // pixels. (Turned, the static text's baseline falls a fraction of a pixel apart.)
    if (!kept.laidOut) {
      kept.laidOut.emplace(string);
      kept.laidOut->setTextFormat(Qt::PlainText);
      kept.laidOut->prepare(QTransform(), font_);
    }
    painter_->drawStaticText(QPoint(left, top), *kept.laidOut);
  } else {
    painter_->drawText(QPoint(left, top + metrics.ascent()), string);
  }
  painter_->setWorldTransform(baseTransform_);

  if (updatePosition) state_.position = PositionAfterText(origin, width);
}

Size QPainterDC::GetTextExtent(std::string_view text) {
  return Size{KnownText(text, nullptr).width, metrics_.ascent() + metrics_.descent()};
}

namespace {

// Set when the thread's texts are destroyed; a flag with nothing to destroy can still be
// read after that, to the thread's end.
thread_local bool keptTextsGone = false;

struct KeptTextsOfThread {
  std::unordered_map<std::string, KeptText> texts;
  ~KeptTextsOfThread() { keptTextsGone = true; }
};

void ForgetKeptTexts();

std::unordered_map<std::string, KeptText>& KeptTexts() {
  thread_local KeptTextsOfThread kept;
  // The application thread's texts hold fonts, which must go while the application's
  // font caches are still there: when the application ends before the thread's objects
  // do (an application made in main), they are cleared as it ends.
  thread_local const bool forgottenAtTheEnd = [] {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) qAddPostRoutine(ForgetKeptTexts);
    return true;
  }();
  (void)forgottenAtTheEnd;
  return kept.texts;
}

void ForgetKeptTexts() {
  if (!keptTextsGone) KeptTexts().clear();
}

}  // namespace

// What a text's width depends on: the font asked for and the device's resolution.
std::string QPainterDC::FontKey() const {
  const Font& f = state_.font;
  std::string key = f.faceName;
  for (const int n :
       {f.height, f.width, f.escapement, f.orientation, f.weight, f.charSet, f.italic ? 1 : 0, f.underline ? 1 : 0,
        f.strikeOut ? 1 : 0, device_ ? device_->logicalDpiX() : 0, device_ ? device_->logicalDpiY() : 0}) {
    (key += '\x1f') += std::to_string(n);
  }
  return key += '\x1e';
}

// The text as kept for the selected font, measured when it is new. Valid until the next
// call: the texts kept may be cleared then.
KeptText& QPainterDC::KnownText(std::string_view text, const QString* string) {
  static constexpr size_t kTextsKept = 4096;
  std::unordered_map<std::string, KeptText>& texts = KeptTexts();
  textKey_.assign(fontKey_).append(text);
  if (const auto known = texts.find(textKey_); known != texts.end()) return known->second;
  const int width = metrics_.horizontalAdvance(string ? *string : ToQString(text));
  if (texts.size() >= kTextsKept) texts.clear();
  return texts.emplace(textKey_, KeptText{width, std::nullopt}).first->second;
}

// --- paths ----------------------------------------------------------------------------

// As QPainterPath keeps them: a move after a move replaces it, and a line to where the
// path stands adds nothing.
void QPainterDC::LinePath::MoveTo(QPoint p) {
  if (!subpaths.empty() && subpaths.back().size() == 1) {
    subpaths.back().front() = p;
  } else {
    subpaths.push_back({p});
  }
}

void QPainterDC::LinePath::LineTo(QPoint from, QPoint to) {
  if (subpaths.empty() || subpaths.back().back() != from) MoveTo(from);
  if (subpaths.back().back() != to) subpaths.back().push_back(to);
}

// A dense trace's lines come in thousands at a time: appended in one go.
void QPainterDC::LinePath::PolylineTo(QPoint from, std::span<const Point> points) {
  LineTo(from, {points[0].x, points[0].y});
  std::vector<QPoint>& line = subpaths.back();
  // Room for the run at once (a dense trace's thousands of points), still growing by
  // doubling when runs come one short stretch after another.
  if (line.capacity() < line.size() + points.size()) {
    line.reserve(std::max(line.size() + points.size(), 2 * line.capacity()));
  }
  for (const Point& p : points.subspan(1)) {
    if (line.back() != QPoint(p.x, p.y)) line.emplace_back(p.x, p.y);
  }
}

QPainterPath QPainterDC::LinePath::ToPainterPath() const {
  QPainterPath path;
  for (const std::vector<QPoint>& line : subpaths) {
    path.moveTo(line.front());
    for (size_t i = 1; i < line.size(); ++i) path.lineTo(line[i]);
  }
  return path;
}

QPainterPath& QPainterDC::PathInProgress() {
  if (linePath_) {
    path_ = linePath_->ToPainterPath();
    linePath_.reset();
  }
  return *path_;
}

std::vector<std::vector<QPoint>> QPainterDC::TakeFinishedLines() {
  std::vector<std::vector<QPoint>> lines;
  if (finishedLines_) {
    for (std::vector<QPoint>& line : finishedLines_->subpaths) {
      if (line.size() > 1) lines.push_back(std::move(line));
    }
    finishedLines_.reset();
    return lines;
  }
  for (const QPolygonF& polygon : finishedPath_.toSubpathPolygons()) {
    std::vector<QPoint>& line = lines.emplace_back();
    for (const QPointF& p : polygon) line.push_back(p.toPoint());
  }
  return lines;
}

void QPainterDC::BeginPath() {
  linePath_.emplace();
  path_.reset();
  finishedPath_.clear();
}

void QPainterDC::EndPath() {
  if (linePath_) {
    finishedLines_ = std::move(linePath_);
    linePath_.reset();
  } else if (path_) {
    finishedPath_ = *path_;
    path_.reset();
  }
}

namespace {

// The segments of a stroke's lines that have a length, and its points without a point
// repeated right after itself. A dense trace is thousands of each: they are written
// without a branch per point, into buffers the thread keeps between strokes of an
// ordinary size.
class StrokeParts {
 public:
  static constexpr size_t kKeptPoints = size_t{1} << 16;

  // False when a line has no length (one point, or one point repeated): QPainter's own
  // rule draws those.
  bool TakeLines(const std::vector<std::vector<QPoint>>& lines, size_t total) {
    if (segments_.size() < total) {
      segments_.resize(total);
      points_.resize(total);
    }
    QLine* segment = segments_.data();
    QPoint* point = points_.data();
    // The point written last is kept at hand: reading it back from where it was just
    // written, at an address that depends on the comparison before, stalls every step.
    std::optional<QPoint> last;
    for (const std::vector<QPoint>& line : lines) {
      const QLine* const lineStart = segment;
      for (size_t i = 0; i + 1 < line.size(); ++i) {
        *segment = QLine(line[i], line[i + 1]);
        segment += line[i] != line[i + 1] ? 1 : 0;
      }
      if (segment == lineStart) return false;
      if (!last) *point++ = *(last = line.front());
      for (const QPoint& p : line) {
        *point = p;
        point += p != *last ? 1 : 0;
        last = p;
      }
    }
    segmentCount_ = static_cast<size_t>(segment - segments_.data());
    pointCount_ = static_cast<size_t>(point - points_.data());
    return true;
  }
  std::span<const QLine> Segments() const { return {segments_.data(), segmentCount_}; }
  std::span<QPoint> Points() { return {points_.data(), pointCount_}; }

 private:
  std::vector<QLine> segments_;
  std::vector<QPoint> points_;
  size_t segmentCount_ = 0, pointCount_ = 0;
};

StrokeParts& KeptStrokeParts() {
  thread_local StrokeParts parts;
  return parts;
}

}  // namespace

// A wide solid pen with round ends and joins (GDI's wide pen as it comes) strokes the
// union of its segments, each with flat ends, and a disc of its width at every point. On
// an image Qt fills those (segments through its rasteriser, discs as runs of pixels) in a
// small part of the time its stroker takes to outline the whole path and fill the outline,
// for a dense trace overlaps itself in every column; the pixels are the same.
bool QPainterDC::StrokeAsSegmentsAndDiscs(const std::vector<std::vector<QPoint>>& lines) {
  const std::optional<StrokeStyle> style = StrokeStyleOf(state_, rasterDevice_);
  const bool wholePixelMove = baseTransform_.type() <= QTransform::TxTranslate &&
                              baseTransform_.dx() == std::round(baseTransform_.dx()) &&
                              baseTransform_.dy() == std::round(baseTransform_.dy());
  if (!style || !style->wide || !rasterDevice_ || !wholePixelMove || style->gaps ||
      style->pen.style() != Qt::SolidLine || style->pen.capStyle() != Qt::RoundCap ||
      style->pen.joinStyle() != Qt::RoundJoin || style->rop.mode != QPainter::CompositionMode_SourceOver ||
      style->pen.width() > kWidestDiscPen) {
    return false;
  }
  size_t total = 0;
  for (const std::vector<QPoint>& line : lines) total += line.size();
  StrokeParts ownParts;
  StrokeParts& parts = total <= StrokeParts::kKeptPoints ? KeptStrokeParts() : ownParts;
  if (!parts.TakeLines(lines, total)) return false;
  const std::span<const QLine> segments = parts.Segments();
  const std::span<QPoint> points = parts.Points();
  if (!IsActive()) return true;
  const std::vector<QRect>& disc = DiscRuns(style->pen.width());
  if (StrokeOnPixels(segments, points, disc, style->pen.width(), style->color)) return true;
  std::vector<QRect> runs;
  runs.reserve(points.size() * disc.size());
  for (const QPoint& p : points) {
    for (const QRect& run : disc) runs.push_back(run.translated(p));
  }
  QPen flat = style->pen;
  flat.setCapStyle(Qt::FlatCap);
  painter_->setWorldTransform(QTransform(baseTransform_).translate(kGdiSampleShift, kGdiSampleShift));
  painter_->setBrush(Qt::NoBrush);
  painter_->setPen(flat);
  painter_->drawLines(segments.data(), static_cast<int>(segments.size()));
  painter_->setWorldTransform(baseTransform_);
  painter_->setPen(Qt::NoPen);
  painter_->setBrush(style->color);
  painter_->drawRects(runs.data(), static_cast<int>(runs.size()));
  painter_->setBrush(Qt::NoBrush);
  return true;
}

namespace {

// Below this many primitives a stroke is painted on the drawing thread alone: waking the
// threads would cost what they save.
constexpr size_t kLeastPrimitivesInBands = 4096;
// Columns (or rows) of a band at least.
constexpr int kLeastBandWidth = 16;

}  // namespace

// An opaque stroke on a 32-bit image, written into its pixels (see WideStroke), in bands
// of columns or rows on several threads when it is large. False (nothing drawn) when the
// device or the colour does not allow it.
bool QPainterDC::StrokeOnPixels(std::span<const QLine> segments, std::span<QPoint> points,
                                const std::vector<QRect>& disc, int penWidth, const QColor& color) {
  if (device_->devType() != QInternal::Image) return false;
  auto& image = static_cast<QImage&>(*device_);
  const std::optional<QRgb> pixel = OpaquePixelOf(image, color);
  if (!pixel) return false;
  const QPoint move(static_cast<int>(baseTransform_.dx()), static_cast<int>(baseTransform_.dy()));
  for (QPoint& p : points) p += move;
  const QRegion clip = clip_       ? clip_->translated(move)
                       : baseClip_ ? baseClip_->translated(move)
                                   : QRegion(image.rect());
  WideStroke stroke(image, clip, *pixel, penWidth, QPointF(move) + QPointF(kGdiSampleShift, kGdiSampleShift), segments,
                    points, disc);
  SharedTasks& painters = DrawingTasks();
  const bool large = segments.size() + points.size() * disc.size() >= kLeastPrimitivesInBands;
  const int bands = stroke.SplitIntoBands(large ? static_cast<int>(4 * painters.Workers()) : 1, kLeastBandWidth);
  const std::function<void(size_t)> paint = [&](size_t band) { stroke.PaintBand(static_cast<int>(band)); };
  if (bands > 1 && painters.TryRun(static_cast<size_t>(bands), paint)) return true;
  for (int band = 0; band < bands; ++band) stroke.PaintBand(band);
  return true;
}

void QPainterDC::StrokePath() {
  if (BuildingPath()) return;
  const std::optional<StrokeStyle> style = StrokeStyleOf(state_, rasterDevice_);
  std::vector<std::vector<QPoint>> subpaths = TakeFinishedLines();
  if (style && !style->wide && rasterDevice_) {
    // Walked as polylines through the rounded points; a closed figure ends where it began.
    std::vector<std::vector<Point>> lines;
    for (const std::vector<QPoint>& subpath : subpaths) {
      std::vector<Point>& line = lines.emplace_back();
      for (const QPoint& p : subpath) line.push_back(Point{p.x(), p.y()});
    }
    std::vector<Figure> figures;
    for (const std::vector<Point>& line : lines) figures.push_back(Figure{line, false});
    StrokeFigures(figures);
  } else if (!StrokeAsSegmentsAndDiscs(subpaths)) {
    const QPainterPath path = finishedPath_.isEmpty() ? LinePath{std::move(subpaths)}.ToPainterPath() : finishedPath_;
    StrokeWithQt([&] { painter_->drawPath(path); });
  }
  finishedPath_.clear();
}

// --- clipping -------------------------------------------------------------------------

QRegion QPainterDC::WidestClip() const {
  if (baseClip_) return *baseClip_;
  // A picture grows with what is drawn on it: it has no edges to clip to.
  constexpr int kPictureReach = 1 << 24;
  if (device_->devType() == QInternal::Picture) {
    return QRegion(-kPictureReach, -kPictureReach, 2 * kPictureReach, 2 * kPictureReach);
  }
  return QRegion(0, 0, device_->width(), device_->height());
}

void QPainterDC::ApplyClip() {
  if (!IsActive()) return;
  if (clip_) {
    painter_->setClipRegion(*clip_);
  } else if (baseClip_) {
    painter_->setClipRegion(*baseClip_);
  } else {
    painter_->setClipping(false);
  }
}

void QPainterDC::ExcludeClipRect(const Rect& rect) {
  clip_ = clip_.value_or(WidestClip()).subtracted(QRegion(ToQRect(rect)));
  ApplyClip();
}

void QPainterDC::IntersectClipRect(const Rect& rect) {
  clip_ = clip_.value_or(WidestClip()).intersected(QRegion(ToQRect(rect)));
  ApplyClip();
}

void QPainterDC::ResetClip() {
  clip_.reset();
  ApplyClip();
}

Rect QPainterDC::GetClipBox() const { return FromQRect(clip_.value_or(WidestClip()).boundingRect()); }

}  // namespace tavlin
