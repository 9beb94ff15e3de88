#pragma once
// What the Qt drawing benchmarks share: the application object on the offscreen platform,
// and the day page drawn on an image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <functional>
#include <thread>

#include "bench/day_page.h"
#include "platform/qt/image_fill.h"
#include "platform/qt/qpainter_dc.h"
#include "plot/draw/lines_ahead.h"

namespace tavlin::bench {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own globals (the input devices the event loop made) may
  // be gone before a static application, and its destructor would crash the run.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
}

// Draws the day page on a white 1920 x 1080 image through the QPainter context, once per
// iteration, after an untimed drawing (which makes what is made once per version of the
// values). `before` runs untimed ahead of each drawing, and then the drawing threads are
// left to fall asleep, as between a user's repaints (one right after another would find
// them still awake).
inline void DrawDayPageOnImages(benchmark::State& state, const std::function<void()>& before = {}) {
  EnsureQtApplication();
  DayPage& page = TheDayPage();
  QImage image(DayPage::kWidth, DayPage::kHeight, QImage::Format_RGB32);
  // As the view draws: the page's lines reduced on the drawing threads while the image is
  // filled.
  const auto draw = [&] {
    const PageLinesAhead ahead(page.page, page.data);
    tavlin::FillImage(image, Qt::white);
    QPainterDC dc(image);
    page.Draw(dc);
  };
  draw();
  for (auto _ : state) {
    state.PauseTiming();
    if (before) before();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    state.ResumeTiming();
    draw();
  }
}

}  // namespace tavlin::bench
