// Fills written into an image's pixels on several threads, against Qt's own fills.
#include "platform/qt/image_fill.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <vector>

#include "platform/qt/qpainter_dc.h"
#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

// A page-sized image with a pattern in it, so that a fill that misses a pixel shows.
QImage Patterned(QImage::Format format) {
  QImage image(1200, 700, format);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 200));
  }
  return image;
}

TEST(FillImage, PaintsWhatQImageFillPaintsInEveryFormat) {
  test::EnsureQtApplication();
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
    for (const QColor& color : {QColor(Qt::white), QColor(12, 200, 99), QColor(200, 100, 50, 128)}) {
      QImage ours = Patterned(format), qts = Patterned(format);
      FillImage(ours, color);
      qts.fill(color);
      EXPECT_EQ(ours, qts) << "format " << format << " colour " << color.name(QColor::HexArgb).toStdString();
    }
  }
}

TEST(FillImage, LeavesACopyOfTheImageAsItWas) {
  test::EnsureQtApplication();
  QImage image = Patterned(QImage::Format_RGB32);
  const QImage copy = image;
  const QImage before = copy.copy();
  FillImage(image, Qt::black);
  EXPECT_EQ(copy, before);
  EXPECT_EQ(image.pixel(600, 350), qRgb(0, 0, 0));
}

// Large opaque rectangles through the context (a panel's background) are written on the
// drawing threads: the same pixels as Qt fills, moved, clipped or not.
TEST(FillImage, LargeRectanglesOfTheContextLightWhatQtLights) {
  test::EnsureQtApplication();
  struct Case {
    const char* name;
    std::function<void(QPainterDC&)> steps;
  };
  const Rect big{-30, 40, 1100, 650};
  const std::vector<Case> cases{{"plain", [&](QPainterDC& dc) { dc.FillRect(big, Brush::Solid(MakeRGB(10, 20, 30))); }},
                                {"rectangle without a pen",
                                 [&](QPainterDC& dc) {
                                   dc.SelectPen(Pen::Stock(NULL_PEN));
                                   dc.SelectBrush(Brush::Solid(MakeRGB(200, 0, 0)));
                                   dc.Rectangle(big);
                                 }},
                                {"clipped to a rectangle",
                                 [&](QPainterDC& dc) {
                                   dc.IntersectClipRect({100, 100, 900, 600});
                                   dc.FillRect(big, Brush::Solid(MakeRGB(0, 90, 0)));
                                 }},
                                {"clipped to two rectangles",
                                 [&](QPainterDC& dc) {
                                   dc.ExcludeClipRect({300, 0, 400, 700});
                                   dc.FillRect(big, Brush::Solid(MakeRGB(0, 0, 90)));
                                 }},
                                {"xor", [&](QPainterDC& dc) {
                                   dc.SetROP2(R2_XORPEN);
                                   dc.SelectPen(Pen::Stock(NULL_PEN));
                                   dc.SelectBrush(Brush::Solid(MakeRGB(255, 255, 255)));
                                   dc.Rectangle(big);
                                 }}};
  // A 24-bit image is left to Qt: the same steps on it are what Qt's fills light.
  const auto drawn = [](QImage::Format format, QPoint move, const std::function<void(QPainterDC&)>& steps) {
    QImage image = Patterned(QImage::Format_RGB32).convertToFormat(format);
    {
      QPainter painter(&image);
      painter.translate(move);
      QPainterDC dc(painter);
      steps(dc);
    }
    return image.convertToFormat(QImage::Format_RGB888);
  };
  for (const Case& c : cases) {
    for (const QPoint move : {QPoint(0, 0), QPoint(37, -12)}) {
      EXPECT_EQ(drawn(QImage::Format_RGB32, move, c.steps), drawn(QImage::Format_RGB888, move, c.steps))
          << c.name << " moved " << move.x() << "," << move.y();
    }
  }
}

}  // namespace
}  // namespace tavlin
