#pragma once
// What the Qt drawing benchmarks share: the application object on the offscreen platform,
// and the day page drawn on an image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "bench/day_page.h"
#include "platform/qt/qpainter_dc.h"

namespace tavlin::bench {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
}

// Draws the day page on a white 1920 x 1080 image through the QPainter context, once per
// iteration.
inline void DrawDayPageOnImages(benchmark::State& state) {
  EnsureQtApplication();
  DayPage& page = TheDayPage();
  QImage image(DayPage::kWidth, DayPage::kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainterDC dc(image);
    page.Draw(dc);
  }
}

}  // namespace tavlin::bench
