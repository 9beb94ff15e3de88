// The view's repaints of a 4-panel page at 1920 x 1080 showing a whole day of 128 Hz
// data, as the window's event loop does them: one that only moves the cross-hair (the
// sheet image is kept, and only where the cross-hair was and is is painted again) against
// a full one (the sheet drawn again, as after a page step or a zoom).
// Target: the cross-hair repaint under 1/100 of the full one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "app/view/ui/tavlin_view.h"
#include "bench/bench_support.h"
#include "bench/qt_app.h"
#include "tests/app/view/view_test_document.h"

namespace tavlin::bench {
namespace {

struct DayView {
  test::PageDocument doc;
  std::unique_ptr<CTavlinView> view;

  DayView() {
    EnsureQtApplication();
    test::SeriesShape shape;
    shape.panels = 4;
    shape.records = kDayRecords;
    shape.interval = 1.0 / 128;
    shape.window = 86400;
    shape.majorStep = 3 * 3600;
    test::BuildSeries(doc, shape);
    view = std::make_unique<CTavlinView>(doc);
    view->resize(1920, 1080);
    view->show();
    view->grab();
  }
};

DayView& TheDayView() {
  static DayView day;
  return day;
}

void BM_FullRepaint(benchmark::State& state) {
  DayView& day = TheDayView();
  for (auto _ : state) {
    day.view->OnRefresh();  // the sheet must be drawn again
    QCoreApplication::processEvents();
  }
}

void BM_CrossHairRepaint(benchmark::State& state) {
  DayView& day = TheDayView();
  int x = 400;
  for (auto _ : state) {
    day.view->SetCrossHair(Point{x, 500});
    x = x == 400 ? 401 : 400;
    QCoreApplication::processEvents();
  }
  state.counters["target"] = 0.01;
}

// One pointer move over the page as the mouse handles it: the panel under the pointer,
// the markers there, the cross-hair and the read-out values of every panel of the column
// (the overlay's paint is the cross-hair repaint above). Target: at most 1 ms per move.
void BM_PointerMove(benchmark::State& state) {
  DayView& day = TheDayView();
  MouseController& mouse = day.view->Mouse();
  const Rect& frame = day.doc.page.Panels[1]->FrameRect;
  int x = frame.left + 10;
  for (auto _ : state) {
    mouse.Move({x, (frame.top + frame.bottom) / 2}, {});
    benchmark::DoNotOptimize(mouse.Overlay().readouts.data());
    x = x + 1 < frame.right ? x + 1 : frame.left + 10;
  }
  state.counters["target_ms"] = 1;
}
BENCHMARK(BM_PointerMove)->Name("view_pointer_move")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CrossHairRepaint)->Name("view_crosshair_repaint/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Name("view_crosshair_repaint/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavlin::bench
