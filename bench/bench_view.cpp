// The view's repaints of a 4-panel page at 1920 x 1080 showing a whole day of 128 Hz
// data, as the window's event loop does them: one that only moves the cross-hair (the
// sheet image is kept, and only where the cross-hair was and is is painted again) against
// a full one (the sheet drawn again, as after a page step or a zoom).
// Target: the cross-hair repaint under 1/100 of the full one.
// The keys on a whole-day page of three panels with autoscaled Y axes (a day and a half
// of 128 Hz data, so that a page step and a scroll have somewhere to go, lines spanning
// gaps of more than 5 s as in the example document): a zoom (Tab,
// then Backspace), a page step (PgDn, then PgUp) and a scroll (right, then left), each
// from the key's command to the repaint done, against a repaint of the same page.
// Target: at most 20 ms a key.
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

  explicit DayView(int panels = 4, int64_t records = kDayRecords) {
    EnsureQtApplication();
    test::SeriesShape shape;
    shape.panels = panels;
    shape.records = records;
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

// The views are made on first use and closed by main() once the benchmarks have run, while
// the application is still there: a widget left to the exit handlers was destroyed after
// Qt's per-thread data was gone, and the program ended with a crash.
std::unique_ptr<DayView> theDayView, theKeysView;

DayView& TheDayView() {
  if (!theDayView) theDayView = std::make_unique<DayView>();
  return *theDayView;
}

// The lines span gaps of more than 5 s, as in the example document.
DayView& TheKeysView() {
  if (!theKeysView) {
    theKeysView = std::make_unique<DayView>(3, kDayRecords * 3 / 2);
    for (const auto& panel : theKeysView->doc.page.Panels) {
      panel->Traces.front()->GapSpan = 1;
      panel->Traces.front()->GapTolerance = 5;
    }
  }
  return *theKeysView;
}

// Each iteration one key, its command then the repaint; the keys alternate so that the
// page stays a whole day.
void KeyThenRepaint(benchmark::State& state, void (CTavlinView::*forward)(), void (CTavlinView::*back)()) {
  CTavlinView& view = *TheKeysView().view;
  QCoreApplication::processEvents();
  bool ahead = false;
  for (auto _ : state) {
    (view.*(ahead ? back : forward))();
    ahead = !ahead;
    QCoreApplication::processEvents();
  }
  state.counters["target_ms"] = 20;
}

void BM_KeyZoom(benchmark::State& state) { KeyThenRepaint(state, &CTavlinView::OnExpand, &CTavlinView::OnReduce); }
void BM_KeyPageStep(benchmark::State& state) {
  KeyThenRepaint(state, &CTavlinView::OnNextPage, &CTavlinView::OnPreviousPage);
}
void BM_KeyScroll(benchmark::State& state) {
  KeyThenRepaint(state, &CTavlinView::OnScrollForward, &CTavlinView::OnScrollBackward);
}
void BM_KeysRepaintRef(benchmark::State& state) {
  CTavlinView& view = *TheKeysView().view;
  for (auto _ : state) {
    view.OnRefresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_KeyZoom)->Name("view_key_zoom_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeysRepaintRef)->Name("view_key_zoom_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyPageStep)->Name("view_key_page_step_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeysRepaintRef)->Name("view_key_page_step_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyScroll)->Name("view_key_scroll_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeysRepaintRef)->Name("view_key_scroll_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tavlin::bench::theKeysView.reset();
  tavlin::bench::theDayView.reset();
  return 0;
}
