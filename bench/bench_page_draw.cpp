// Drawing a page of four panels, each with one line trace of a day of 128 Hz data, on a
// 1920x1080 image through the QPainter device context, against one plain pass that reads
// the X and Y values of the same records.
//   page_draw: the whole page (ranges already set), ours against the reading pass.
#include <QApplication>
#include <QImage>
#include <cmath>
#include <memory>

#include "bench/bench_support.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"
#include "platform/qt/qpainter_dc.h"
#include "plot/axis_range.h"
#include "plot/tavlin_page.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPanels = 4;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
}

struct PageData {
  tavlin::CTavlinDataset data;
  tavlin::CTavlinPage page;

  PageData() {
    const int64_t n = tavlin::bench::kDayRecords;
    data.GetOrCreateData(1, n);
    auto times = std::make_unique<double[]>(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) times[i] = 1.0e9 + static_cast<double>(i) / 128.0;
    data.AddField("time", "s", n, std::move(times), 0)->Type = 0;
    for (int k = 0; k < kPanels; ++k) {
      auto values = std::make_unique<double[]>(static_cast<size_t>(n));
      uint32_t noise = 17u + static_cast<uint32_t>(k);
      for (int64_t i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        values[i] = 100 * std::sin(i * (k + 1) * 1e-5) + (noise >> 24) * 0.1;
      }
      const std::string name = "b" + std::to_string(k);
      data.AddField(name, "nT", n, std::move(values), 0);
      tavlin::CTavlinPanel* panel = page.AddPanel();
      const int top = 20 + k * (kHeight - 40) / kPanels;
      panel->BoundsRect = {0, top, kWidth, top + (kHeight - 40) / kPanels};
      panel->FrameRect = {120, top + 10, kWidth - 40, top + (kHeight - 40) / kPanels - 40};
      tavlin::CTavlinTrace* trace = panel->AddTraceByNames("time", name, "", "");
      trace->DataTypeX = 0;
      trace->FirstPoint = 0;
      trace->LastPoint = static_cast<int>(n - 1);
      panel->XAxis.Min = 1.0e9;
      panel->XAxis.Max = 1.0e9 + 86400;
    }
    page.PageRect = {0, 0, kWidth, kHeight};
    tavlin::SilentPrompter silent;
    tavlin::UpdateAllPanels(page, data, silent);
  }
};

PageData& Data() {
  static PageData data;
  return data;
}

void PageDrawOurs(benchmark::State& state) {
  EnsureApplication();
  PageData& d = Data();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    tavlin::QPainterDC dc(image);
    d.page.DrawPage(dc, d.data, {kWidth, kHeight});
  }
  state.counters["target"] = 4.0;
}

void PageDrawRef(benchmark::State& state) {
  PageData& d = Data();
  const double* time = d.data.FindField("time")->Values();
  for (auto _ : state) {
    double sum = 0;
    for (int k = 0; k < kPanels; ++k) {
      const double* y = d.data.FindField("b" + std::to_string(k))->Values();
      for (int64_t i = 0; i < tavlin::bench::kDayRecords; ++i) sum += time[i] + y[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(PageDrawOurs)->Name("page_draw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageDrawRef)->Name("page_draw/ref")->Unit(benchmark::kMillisecond);
