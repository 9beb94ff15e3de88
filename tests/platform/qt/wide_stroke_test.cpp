// Wide strokes written into an image's pixels: against Qt's own rasteriser, and painted
// in bands on several threads against one band on one thread.
#include "platform/qt/wide_stroke.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/qt/qpainter_dc.h"
#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

constexpr qreal kShift = 0.5 - 1.0 / 32;  // the sample shift of wide lines

// A dense noisy trace: four points per column, as a reduced line has.
std::vector<QPoint> Trace(int columns, int top, int height, uint32_t seed) {
  std::vector<QPoint> points;
  for (int x = 3; x < 3 + columns; ++x) {
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1664525u + 1013904223u;
      points.emplace_back(x, top + static_cast<int>((seed >> 8) % static_cast<uint32_t>(height)));
    }
  }
  return points;
}

std::vector<QLine> SegmentsOf(const std::vector<QPoint>& points) {
  std::vector<QLine> segments;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    if (points[i] != points[i + 1]) segments.emplace_back(points[i], points[i + 1]);
  }
  return segments;
}

QImage White(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

int Differing(const QImage& a, const QImage& b, int& ink) {
  int differing = 0;
  ink = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      differing += a.pixel(x, y) != b.pixel(x, y);
      ink += b.pixel(x, y) != qRgb(255, 255, 255);
    }
  }
  return differing;
}

// Flat-ended segments light what Qt's rasteriser lights for them, with a clip that cuts
// through them and with one that is a single rectangle, but for a few pixels along
// slanted sides that pass a pixel's centre within Qt's rounding (a quarter of a per cent
// of the ink).
TEST(WideStroke, SegmentsLightWhatQtLightsForThem) {
  test::EnsureQtApplication();
  const std::vector<QPoint> points = Trace(300, 10, 100, 11);
  const std::vector<QLine> segments = SegmentsOf(points);
  const QRegion cut = QRegion(0, 0, 320, 130).subtracted(QRegion(100, 0, 17, 130)).subtracted(QRegion(0, 40, 320, 9));
  const QRegion frame(40, 30, 200, 70);
  for (const auto& [width, clip] : {std::pair{2, cut}, {3, cut}, {5, cut}, {2, frame}, {3, frame}}) {
    QImage ours = White(320, 130);
    WideStroke stroke(ours, clip, qRgb(0, 0, 0), width, QPointF(kShift, kShift), segments, points, {});
    for (int band = 0, bands = stroke.SplitIntoBands(1, 1); band < bands; ++band) stroke.PaintBand(band);
    QImage qt = White(320, 130);
    {
      QPainter painter(&qt);
      painter.setClipRegion(clip);
      painter.setTransform(QTransform::fromTranslate(kShift, kShift));
      painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
      painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    }
    int ink = 0;
    const int differing = Differing(ours, qt, ink);
    EXPECT_GT(ink, 10000) << "width " << width;
    EXPECT_LE(differing, ink / 200) << "width " << width;
  }
}

// A large stroke through the device context is painted in bands on several threads; the
// pixels are those of one band on this thread, clip, discs and a moved painter included.
TEST(WideStroke, BandsOnThreadsPaintWhatOneBandPaints) {
  test::EnsureQtApplication();
  std::vector<QPoint> points = Trace(1500, 20, 700, 5);
  const std::vector<QLine> segments = SegmentsOf(points);
  QImage threaded = White(1600, 800);
  {
    QPainter painter(&threaded);
    painter.translate(4, 7);
    QPainterDC dc(painter);
    dc.ExcludeClipRect({600, 0, 640, 800});
    dc.SelectPen(Pen::Solid(0x203040, 2));
    dc.BeginPath();
    dc.MoveTo({points[0].x(), points[0].y()});
    for (const QPoint& p : points) dc.LineTo({p.x(), p.y()});
    dc.EndPath();
    dc.StrokePath();
  }
  QImage single = White(1600, 800);
  std::vector<QPoint> moved;
  for (const QPoint& p : points) {
    if (moved.empty() || moved.back() != p + QPoint(4, 7)) moved.push_back(p + QPoint(4, 7));
  }
  // The disc of a 2-pixel pen in the sample shift: Qt's ellipse, as the context takes it.
  QImage discImage = White(9, 9);
  {
    QPainter painter(&discImage);
    painter.setTransform(QTransform::fromTranslate(kShift, kShift));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(3, 3, 2, 2));
  }
  std::vector<QRect> disc;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (discImage.pixel(x, y) == qRgb(0, 0, 0)) disc.emplace_back(x - 4, y - 4, 1, 1);
    }
  }
  // The widest clip is the device's rectangle where the painter's own moved it.
  const QRegion clip = QRegion(4, 7, 1600, 800).subtracted(QRegion(604, 7, 40, 800));
  WideStroke stroke(single, clip, qRgb(0x40, 0x30, 0x20), 2, QPointF(4 + kShift, 7 + kShift), segments, moved, disc);
  for (int band = 0, bands = stroke.SplitIntoBands(1, 1); band < bands; ++band) stroke.PaintBand(band);
  int ink = 0;
  EXPECT_EQ(Differing(threaded, single, ink), 0);
  EXPECT_GT(ink, 100000);
}

// A trace that runs left to right is painted in bands of columns, where a slanted segment
// leaves to the upright pieces on either side the rows they light; anything else in bands
// of rows, every segment whole: the same segments and points given right to left light the
// same pixels, for pens of several widths, with a clip of one rectangle and with one of
// several.
TEST(WideStroke, BandsOfColumnsPaintWhatBandsOfRowsPaint) {
  test::EnsureQtApplication();
  const std::vector<QPoint> points = Trace(500, -20, 260, 3);
  const std::vector<QLine> segments = SegmentsOf(points);
  std::vector<QPoint> backPoints(points.rbegin(), points.rend());
  std::vector<QLine> backSegments;
  for (auto s = segments.rbegin(); s != segments.rend(); ++s) backSegments.emplace_back(s->p2(), s->p1());
  const std::vector<QRect> disc = {{-1, -1, 2, 1}, {-1, 0, 2, 1}};
  const QRegion frame(20, 10, 440, 200);
  for (const QRegion& clip : {frame, frame.subtracted(QRegion(200, 50, 30, 40))}) {
    for (const qreal width : {1.0, 2.0, 3.0, 5.0}) {
      const auto paint = [&](const std::vector<QLine>& s, const std::vector<QPoint>& p) {
        QImage image = White(520, 240);
        WideStroke stroke(image, clip, qRgb(0, 0, 0), width, QPointF(kShift, kShift), s, p, disc);
        for (int band = 0, bands = stroke.SplitIntoBands(30, 4); band < bands; ++band) stroke.PaintBand(band);
        return image;
      };
      const QImage byColumns = paint(segments, points);
      int ink = 0;
      EXPECT_EQ(Differing(paint(backSegments, backPoints), byColumns, ink), 0)
          << clip.rectCount() << " rectangles, width " << width;
      EXPECT_GT(ink, 20000);
    }
  }
}

// Ends far outside the image (a zoom far into a trace) paint what crosses it and nothing
// else, with no overflow on the way.
TEST(WideStroke, FarEndsPaintOnlyWhatCrossesTheImage) {
  test::EnsureQtApplication();
  constexpr int kFar = std::numeric_limits<int>::max();
  const std::vector<QPoint> points = {{-kFar, 30}, {kFar, 30}, {50, kFar}, {50, -kFar}, {-kFar, -kFar}};
  const std::vector<QLine> segments = SegmentsOf(points);
  const std::vector<QRect> disc = {{-1, -1, 3, 1}, {-1, 0, 3, 1}, {-1, 1, 3, 1}};
  QImage image = White(100, 60);
  WideStroke stroke(image, QRegion(image.rect()), qRgb(0, 0, 0), 3, QPointF(kShift, kShift), segments, points, disc);
  for (int band = 0, bands = stroke.SplitIntoBands(4, 4); band < bands; ++band) stroke.PaintBand(band);
  EXPECT_EQ(image.pixel(10, 30), qRgb(0, 0, 0));  // the row across
  EXPECT_EQ(image.pixel(50, 5), qRgb(0, 0, 0));   // the column down
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace tavlin
