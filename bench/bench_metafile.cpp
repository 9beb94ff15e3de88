// Writing a page as an enhanced metafile against drawing the same page to an image, in
// the same run: four panels of a day of 128 Hz data each (11,059,200 points), through the
// page drawing of the plot model, on a 1920 x 1080 screen as the reference device. The
// line reduction at the device's resolution keeps the file small; its size is reported
// as the counter "emf_bytes".
//   metafile_page: the EMF writer against the QPainter context on a QImage.
#include "bench/bench_support.h"
#include "bench/day_page.h"
#include "bench/qt_app.h"
#include "platform/metafile/emf_dc.h"

namespace {

using tavlin::bench::DayPage;

const tavlin::DeviceCaps kScreen{.horzRes = DayPage::kWidth, .vertRes = DayPage::kHeight};

void MetafilePageOurs(benchmark::State& state) {
  DayPage& page = tavlin::bench::TheDayPage();
  size_t bytes = 0;
  for (auto _ : state) {
    tavlin::EmfDC dc(kScreen);
    page.Draw(dc);
    bytes = dc.Finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["emf_bytes"] = static_cast<double>(bytes);
  state.counters["target"] = 1.1;
}

void MetafilePageRef(benchmark::State& state) { tavlin::bench::DrawDayPageOnImages(state); }

}  // namespace

BENCHMARK(MetafilePageOurs)->Name("metafile_page/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MetafilePageRef)->Name("metafile_page/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
