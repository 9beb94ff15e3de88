// Drawing through the QPainter device context against QPainter called directly with
// the same geometry.
//   trace_polyline: a day trace reduced to the screen, the first, lowest, highest and
//                   last point of each of 1920 columns, drawn as one polyline.
//   text_out:       a line of axis annotation.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "bench/bench_support.h"
#include "bench/qt_app.h"
#include "platform/qt/qpainter_dc.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<tavlin::Point> ReducedTrace() {
  std::vector<tavlin::Point> points;
  for (int x = 0; x < kWidth; ++x) {
    const double centre = kHeight / 2.0 + 300 * std::sin(x / 97.0);
    // 7919 leaves 59 on division by 60, so the spread jumps from 5 to 64 and then falls by one a
    // column. With the centre between 240 and 840, every y stays within 176 to 904, inside the
    // image.
    const int spread = 5 + (x * 7919) % 60;
    for (int y : {static_cast<int>(centre), static_cast<int>(centre) - spread, static_cast<int>(centre) + spread,
                  static_cast<int>(centre) + spread / 3}) {
      // Column 0 gives y = 540, 535, 545 and 541; all columns together give 7680 points.
      points.push_back({x, y});
    }
  }
  return points;
}

void TracePolylineOurs(benchmark::State& state) {
  tavlin::bench::EnsureQtApplication();
  const std::vector<tavlin::Point> points = ReducedTrace();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // Context, image and pen are set up once outside the loop, so an iteration times the drawing
  // call alone, as in the reference.
  tavlin::QPainterDC dc(image);
  dc.SelectPen(tavlin::Pen::Solid(tavlin::MakeRGB(0, 0, 200)));
  for (auto _ : state) dc.Polyline(points);
  state.counters["target"] = 2.0;
}

void TracePolylineRef(benchmark::State& state) {
  tavlin::bench::EnsureQtApplication();
  QPolygon polygon;
  // Converted to Qt's own points ahead of the loop, so the conversion is not charged to the
  // reference.
  for (const tavlin::Point& p : ReducedTrace()) polygon << QPoint(p.x, p.y);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
  painter.setPen(QPen(QColor(200, 0, 0), 0));
  for (auto _ : state) painter.drawPolyline(polygon);
}

void TextOutOurs(benchmark::State& state) {
  tavlin::bench::EnsureQtApplication();
  QImage image(800, 100, QImage::Format_RGB32);
  tavlin::QPainterDC dc(image);
  dc.SelectFont(tavlin::Font{.height = -14, .faceName = "Arial"});
  dc.SetBkMode(tavlin::TRANSPARENT);
  // Makes the point given to TextOut the middle of the text's top edge, so the context has an
  // alignment to work out at each call.
  dc.SetTextAlign(tavlin::TA_CENTER | tavlin::TA_TOP);
  for (auto _ : state) dc.TextOut({400, 20}, "2026-12-12 11:25:00.000  Bx (nT)");
  state.counters["target"] = 1.5;
}

void TextOutRef(benchmark::State& state) {
  tavlin::bench::EnsureQtApplication();
  QImage image(800, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  QFont font(QStringLiteral("Liberation Sans"));
  // The same 14 pixels as the height of -14 given to the device context.
  font.setPixelSize(14);
  painter.setFont(font);
  // QPainter takes this point as the left end of the baseline, so the reference does no centring,
  // and QStringLiteral builds the string at compile time.
  for (auto _ : state) painter.drawText(QPoint(300, 33), QStringLiteral("2026-12-12 11:25:00.000  Bx (nT)"));
}

BENCHMARK(TracePolylineOurs)->Name("trace_polyline/ours");
BENCHMARK(TracePolylineRef)->Name("trace_polyline/ref");
BENCHMARK(TextOutOurs)->Name("text_out/ours");
BENCHMARK(TextOutRef)->Name("text_out/ref");

}  // namespace
