// The analysis kernels on the sizes a user meets, each against its reference in the same
// run: the Fourier transform of 2^20, 3 x 2^18, 1,000,000 and the prime 999,983 points
// against numpy.fft and against FFTW with an FFTW_ESTIMATE plan (the machine has FFTW's
// shared library but not its headers, so it is opened at run time), a running median of one
// minute over an hour of 128 Hz data and an hour's dynamic spectrum against numpy stand-ins
// for SciPy (bench/analysis_numpy.py), and a boxcar over a day against one pass over it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "analysis/filters.h"
#include "analysis/singleton_fft.h"
#include "bench/bench_support.h"

namespace {

constexpr int64_t kHourRecords = 128 * 3600;
constexpr int64_t kMinuteWindow = 128 * 60 + 1;  // 7,681 points

std::vector<double> Signal(int64_t n, int64_t offset = 0) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i + offset) / 128.0;
    x[static_cast<size_t>(i)] = 20 * std::sin(t / 300) + std::sin(7 * t) + 0.3 * std::cos(50 * t);
  }
  return x;
}

std::string NumpyCommand(const std::string& arguments) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "analysis_numpy.py").string();
  return tavlin::bench::SystemPython() + " " + script + " " + arguments;
}

void NumpyReference(benchmark::State& state, const std::string& arguments) {
  const std::string command = NumpyCommand(arguments);
  for (auto _ : state) state.SetIterationTime(tavlin::bench::TimedCommand(command));
}

void Transform(benchmark::State& state, int n) {
  const std::vector<double> re0 = Signal(n), im0 = Signal(n, 7);
  std::vector<double> re(re0.size()), im(im0.size());
  tavlin::CSingletonFFT fft;
  const int dims[] = {n};
  re = re0;
  im = im0;
  fft.Perform(1, dims, re.data(), im.data(), -1, 1);  // builds the plan, as the first segment of a command does
  for (auto _ : state) {
    re = re0;
    im = im0;
    if (fft.Perform(1, dims, re.data(), im.data(), -1, 1) != 0) state.SkipWithError("transform failed");
    benchmark::DoNotOptimize(re.data());
  }
  state.counters["target"] = 1.0;
}

// A one-off transform, as the Fourier command makes: a new engine, so the plan is built too.
void ColdTransform(benchmark::State& state, int n) {
  const std::vector<double> re0 = Signal(n), im0 = Signal(n, 7);
  std::vector<double> re(re0.size()), im(im0.size());
  const int dims[] = {n};
  for (auto _ : state) {
    re = re0;
    im = im0;
    tavlin::CSingletonFFT fft;
    if (fft.Perform(1, dims, re.data(), im.data(), -1, 1) != 0) state.SkipWithError("transform failed");
    benchmark::DoNotOptimize(re.data());
  }
  state.counters["target"] = 1.0;
}

// FFTW 3 through its public C interface, opened at run time.
struct Fftw {
  using Plan = void*;
  using Complex = double[2];
  Plan (*planDft1d)(int, Complex*, Complex*, int, unsigned) = nullptr;
  void (*execute)(Plan) = nullptr;
  void (*destroyPlan)(Plan) = nullptr;
  static constexpr int kForward = -1;
  static constexpr unsigned kEstimate = 1U << 6;

  Fftw() {
    void* library = dlopen("libfftw3.so.3", RTLD_NOW);
    if (!library) return;
    planDft1d = reinterpret_cast<decltype(planDft1d)>(dlsym(library, "fftw_plan_dft_1d"));
    execute = reinterpret_cast<decltype(execute)>(dlsym(library, "fftw_execute"));
    destroyPlan = reinterpret_cast<decltype(destroyPlan)>(dlsym(library, "fftw_destroy_plan"));
  }
  bool Loaded() const { return planDft1d && execute && destroyPlan; }
};

void FftwTransform(benchmark::State& state, int n) {
  static const Fftw fftw;
  if (!fftw.Loaded()) {
    state.SkipWithError("libfftw3.so.3 not found");
    return;
  }
  const std::vector<double> re0 = Signal(n), im0 = Signal(n, 7);
  std::vector<double> in(2 * static_cast<size_t>(n)), out(in.size());
  auto* input = reinterpret_cast<Fftw::Complex*>(in.data());
  auto* output = reinterpret_cast<Fftw::Complex*>(out.data());
  Fftw::Plan plan = fftw.planDft1d(n, input, output, Fftw::kForward, Fftw::kEstimate);
  for (auto _ : state) {
    for (size_t i = 0; i < re0.size(); ++i) {
      in[2 * i] = re0[i];
      in[2 * i + 1] = im0[i];
    }
    fftw.execute(plan);
    benchmark::DoNotOptimize(out.data());
  }
  fftw.destroyPlan(plan);
}

void FftwTransformOurs(benchmark::State& state, int n) {
  Transform(state, n);
  state.counters["target"] = 2.5;
}

void NumpyTransform(benchmark::State& state, int n) { NumpyReference(state, "fft " + std::to_string(n)); }

void Boxcar(benchmark::State& state) {
  const std::vector<double> day = Signal(tavlin::bench::kDayRecords);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::RunningAverage(day.data(), tavlin::bench::kDayRecords, kMinuteWindow);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 2.0;
}

// One pass over the data: every value read once and an output array of the same size written.
void OnePass(benchmark::State& state) {
  const std::vector<double> day = Signal(tavlin::bench::kDayRecords);
  for (auto _ : state) {
    std::vector<double> out(day.size());
    for (size_t i = 0; i < day.size(); ++i) out[i] = 0.5 * day[i];
    benchmark::DoNotOptimize(out.data());
  }
}

void Median(benchmark::State& state) {
  const std::vector<double> hour = Signal(kHourRecords);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::RunningMedian(hour.data(), kHourRecords, kMinuteWindow);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 0.1;
}

void NumpyMedian(benchmark::State& state) {
  NumpyReference(state, "median " + std::to_string(kHourRecords) + " " + std::to_string(kMinuteWindow));
}

void Spectrogram(benchmark::State& state) {
  const std::vector<double> hour = Signal(kHourRecords);
  std::vector<double> times(hour.size());
  for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<double>(i) / 128.0;
  tavlin::DynamicSpectraOptions options;
  options.points = 1024;
  options.shift = 512;
  options.amplitude = false;
  options.power = true;
  const int64_t segments = tavlin::SegmentCount(kHourRecords, 1024, 512);
  tavlin::CSingletonFFT fft;
  for (auto _ : state) {
    const tavlin::DynamicSpectra d =
        tavlin::ComputeDynamicSpectra(times.data(), hour.data(), kHourRecords, 0, segments, times.front(), times.back(),
                                      options, fft, tavlin::AvailableMemoryBytes());
    benchmark::DoNotOptimize(d.power.data());
  }
  state.counters["target"] = 1.0;
}

void NumpySpectrogram(benchmark::State& state) {
  NumpyReference(state, "spectrogram " + std::to_string(kHourRecords) + " 1024 512");
}

}  // namespace

// Plain names (no MinTime or Iterations), which bench/run pairs by "<figure>/ours" and "/ref".
BENCHMARK_CAPTURE(Transform, fft_1048576, 1 << 20)
    ->Name("fft_1048576/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_1048576, 1 << 20)
    ->Name("fft_1048576/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(Transform, fft_786432, 3 << 18)
    ->Name("fft_786432/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_786432, 3 << 18)
    ->Name("fft_786432/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(Transform, fft_1000000, 1000000)
    ->Name("fft_1000000/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_1000000, 1000000)
    ->Name("fft_1000000/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(Transform, fft_999983, 999983)->Name("fft_999983/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_999983, 999983)
    ->Name("fft_999983/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(ColdTransform, fft_1048576_cold, 1 << 20)
    ->Name("fft_1048576_cold/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_1048576_cold, 1 << 20)
    ->Name("fft_1048576_cold/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(ColdTransform, fft_999983_cold, 999983)
    ->Name("fft_999983_cold/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NumpyTransform, fft_999983_cold, 999983)
    ->Name("fft_999983_cold/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(FftwTransformOurs, fft_1048576_fftw, 1 << 20)
    ->Name("fft_1048576_fftw/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransform, fft_1048576_fftw, 1 << 20)
    ->Name("fft_1048576_fftw/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransformOurs, fft_786432_fftw, 3 << 18)
    ->Name("fft_786432_fftw/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransform, fft_786432_fftw, 3 << 18)
    ->Name("fft_786432_fftw/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransformOurs, fft_1000000_fftw, 1000000)
    ->Name("fft_1000000_fftw/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransform, fft_1000000_fftw, 1000000)
    ->Name("fft_1000000_fftw/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransformOurs, fft_999983_fftw, 999983)
    ->Name("fft_999983_fftw/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FftwTransform, fft_999983_fftw, 999983)
    ->Name("fft_999983_fftw/ref")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Boxcar)->Name("boxcar_day/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OnePass)->Name("boxcar_day/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Median)->Name("median_hour/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NumpyMedian)->Name("median_hour/ref")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(Spectrogram)->Name("spectrogram_hour/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NumpySpectrogram)->Name("spectrogram_hour/ref")->Unit(benchmark::kMillisecond)->UseManualTime();
