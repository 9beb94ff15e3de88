// A page of four panels, each a day of 128 Hz data (11,059,200 points), drawn as an EMF
// against drawing the same page to a context that draws nothing: both reduce each trace
// to the first, lowest, highest and last point of every device column, so the figure is
// what writing the records costs on top of the drawing itself. The file size is reported
// as the counter "emf_bytes".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/bench_support.h"
#include "platform/metafile/emf_dc.h"

namespace tavlin {
namespace {

constexpr int kPanels = 4;
const DeviceCaps kScreen{};

// A context that keeps the state and draws nothing: the cost of the page code alone.
class NullDC final : public DeviceContext {
 public:
  int GetDeviceCaps(int index) const override { return kScreen.Get(index); }
  bool IsPrinting() const override { return false; }
  void Polyline(std::span<const Point> points) override { benchmark::DoNotOptimize(points.data()); }
  void Polygon(std::span<const Point>) override {}
  void Rectangle(const Rect&) override {}
  void Ellipse(const Rect&) override {}
  void FillRect(const Rect&, const Brush&) override {}
  void InvertRect(const Rect&) override {}
  void TextOut(Point, std::string_view) override {}
  Size GetTextExtent(std::string_view text) override { return Size{static_cast<int>(8 * text.size()), 16}; }
  void BeginPath() override {}
  void EndPath() override {}
  void StrokePath() override {}
  void ExcludeClipRect(const Rect&) override {}
  void IntersectClipRect(const Rect&) override {}
  void ResetClip() override {}
  Rect GetClipBox() const override { return Rect{0, 0, kScreen.horzRes, kScreen.vertRes}; }

 protected:
  void DoLineTo(Point, Point) override {}
};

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

void DrawPage(DeviceContext& dc) {
  const auto& panels = PanelData();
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
    dc.Polyline(ReduceToColumns(panels[static_cast<size_t>(p)], plot, -120, 120));
    dc.RestoreDC(level);
  }
}

void MetafilePageOurs(benchmark::State& state) {
  PanelData();
  size_t bytes = 0;
  for (auto _ : state) {
    EmfDC dc(kScreen);
    DrawPage(dc);
    bytes = dc.Finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["emf_bytes"] = static_cast<double>(bytes);
  state.counters["target"] = 1.1;
}

void MetafilePageRef(benchmark::State& state) {
  PanelData();
  for (auto _ : state) {
    NullDC dc;
    DrawPage(dc);
  }
}

BENCHMARK(MetafilePageOurs)->Name("metafile_page/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MetafilePageRef)->Name("metafile_page/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavlin
