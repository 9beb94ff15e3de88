// A page of four panels, each a day of 128 Hz data (11,059,200 points), written as an
// EMF against drawing the same page to a 1920 x 1080 image through the QPainter device
// context. Both reduce each trace to the first, lowest, highest and last point of every
// device column. The file size is reported as the counter "emf_bytes". The second figure
// takes traces reduced beforehand: the writing of the page against its drawing alone.
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/bench_support.h"
#include "platform/metafile/emf_dc.h"
#include "platform/qt/qpainter_dc.h"

namespace tavlin {
namespace {

constexpr int kPanels = 4;
const DeviceCaps kScreen{};

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
}

// One panel's trace: a slow wave with noise, like a magnetometer component.
const std::vector<std::vector<double>>& PanelData() {
  static const std::vector<std::vector<double>> panels = [] {
    std::vector<std::vector<double>> data(kPanels);
    std::uint64_t state = 12345;
    for (int p = 0; p < kPanels; ++p) {
      auto& values = data[static_cast<size_t>(p)];
      values.resize(static_cast<size_t>(bench::kDayRecords));
      for (size_t i = 0; i < values.size(); ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = static_cast<double>(state >> 40) / static_cast<double>(1 << 24) - 0.5;
        values[i] = 100 * std::sin(static_cast<double>(i) * (p + 1) * 1e-5) + 10 * noise;
      }
    }
    return data;
  }();
  return panels;
}

// Reduces evenly spaced values to the first, lowest, highest and last point of each
// device column of the plot rectangle, in drawing order.
std::vector<Point> ReduceToColumns(std::span<const double> values, const Rect& plot, double low, double high) {
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(plot.Width()) * 4);
  const auto width = static_cast<std::int64_t>(plot.Width());
  const auto count = static_cast<std::int64_t>(values.size());
  auto toY = [&](double v) { return plot.bottom - static_cast<int>((v - low) / (high - low) * plot.Height()); };
  std::int64_t begin = 0;
  for (std::int64_t column = 0; column < width && begin < count; ++column) {
    const std::int64_t end = std::min(count, ((column + 1) * count + width - 1) / width);
    const auto [lowest, highest] = std::minmax_element(values.begin() + begin, values.begin() + end);
    const int x = plot.left + static_cast<int>(column);
    const bool risingFirst = lowest < highest;
    for (double v : {values[static_cast<size_t>(begin)], risingFirst ? *lowest : *highest,
                     risingFirst ? *highest : *lowest, values[static_cast<size_t>(end - 1)]})
      points.push_back(Point{x, toY(v)});
    begin = end;
  }
  return points;
}

using TraceSource = std::vector<Point> (*)(int panel, const Rect& plot);

std::vector<Point> ReducedNow(int panel, const Rect& plot) {
  return ReduceToColumns(PanelData()[static_cast<size_t>(panel)], plot, -120, 120);
}

// The same traces reduced once, to time the drawing of a page alone.
std::vector<Point> ReducedBefore(int panel, const Rect& plot) {
  static const std::vector<std::vector<Point>> traces = [&] {
    std::vector<std::vector<Point>> reduced;
    for (int p = 0; p < kPanels; ++p) reduced.push_back(ReducedNow(p, Rect{100, 20 + 260 * p, 1880, 250 + 260 * p}));
    return reduced;
  }();
  (void)plot;
  return traces[static_cast<size_t>(panel)];
}

void DrawPage(DeviceContext& dc, TraceSource trace) {
  Font label;
  label.height = -14;
  dc.SelectFont(label);
  dc.SetBkMode(TRANSPARENT);
  for (int p = 0; p < kPanels; ++p) {
    const Rect plot{100, 20 + 260 * p, 1880, 250 + 260 * p};
    dc.SelectPen(Pen::Stock(BLACK_PEN));
    dc.SelectBrush(Brush::Stock(NULL_BRUSH));
    dc.Rectangle(plot);
    dc.TextOut({10, plot.top + 100}, "B" + std::to_string(p + 1) + " (nT)");
    const int level = dc.SaveDC();
    dc.IntersectClipRect(plot);
    dc.SelectPen(Pen::Solid(MakeRGB(0, 0, 200)));
    dc.Polyline(trace(p, plot));
    dc.RestoreDC(level);
  }
}

void WriteEmf(benchmark::State& state, TraceSource trace, double target) {
  trace(0, Rect{});
  size_t bytes = 0;
  for (auto _ : state) {
    EmfDC dc(kScreen);
    DrawPage(dc, trace);
    bytes = dc.Finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["emf_bytes"] = static_cast<double>(bytes);
  state.counters["target"] = target;
}

void DrawImage(benchmark::State& state, TraceSource trace) {
  EnsureApplication();
  trace(0, Rect{});
  QImage image(kScreen.horzRes, kScreen.vertRes, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainterDC dc(image);
    DrawPage(dc, trace);
  }
}

void MetafilePageOurs(benchmark::State& state) { WriteEmf(state, ReducedNow, 1.1); }
void MetafilePageRef(benchmark::State& state) { DrawImage(state, ReducedNow); }
void ReducedPageOurs(benchmark::State& state) { WriteEmf(state, ReducedBefore, 0.25); }
void ReducedPageRef(benchmark::State& state) { DrawImage(state, ReducedBefore); }

BENCHMARK(MetafilePageOurs)->Name("metafile_page/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MetafilePageRef)->Name("metafile_page/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReducedPageOurs)->Name("metafile_reduced_page/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReducedPageRef)->Name("metafile_reduced_page/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavlin
