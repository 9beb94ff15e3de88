// The analysis kernels on the sizes a user meets, each against its reference in the same
// run (every figure is named "analysis_..."; `bench/run analysis` selects them all): the
// Fourier transform of 2^20, 3 x 2^18, 1,000,000 and the prime 999,983 points with its plan
// against numpy.fft (plan cache warm) and FFTW with an FFTW_ESTIMATE plan (made in the timing
// and made before it; FFTW's shared library is opened at run time), and against numpy and
// scipy (bench/analysis_numpy.py, one process per figure, arrays made before timing): the
// dynamic spectrum of a 128 Hz day against scipy.signal.spectrogram, the running median
// against scipy.ndimage.median_filter (and pandas' rolling median, the faster peer at the
// longer windows), the sliding correlation (thresholds 0.9 / -0.9 and 0 / 0, which keeps every
// coefficient; on a series with a few values far from the rest: one spike, a spike every
// 100,000 records, a level jump over its last records) against a fill-aware FFT correlation
// in numpy,
// the polynomial fit against numpy.polyfit, minimum variance against
// numpy.linalg.eigh, and the filters, derivative, statistics and mean removal against
// their numpy and scipy counterparts. Freed memory stays with both sides (glibc's trim and
// mmap thresholds raised).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "analysis/filters.h"
#include "analysis/fits.h"
#include "analysis/min_variance.h"
#include "analysis/singleton_fft.h"
#include "analysis/statistics.h"
#include "bench/bench_support.h"
#include "platform/worker_rounds.h"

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

// glibc keeps what is freed rather than giving it back (trim and mmap thresholds raised), and
// backs its large blocks by huge pages (as numpy does for its own arrays), so that neither
// side times page faults on fresh output arrays. Set for this process by starting it again
// with the settings in its environment, which the references' processes inherit.
constexpr const char* kMemorySettings[][2] = {{"GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"},
                                              {"MALLOC_TRIM_THRESHOLD_", "4294967296"},
                                              {"MALLOC_MMAP_THRESHOLD_", "33554432"}};

bool RestartWithMemorySettings() {
  if (std::getenv("TAVLIN_BENCH_MEMORY_SET") != nullptr) return true;
  for (const auto& [name, value] : kMemorySettings) setenv(name, value, 1);
  setenv("TAVLIN_BENCH_MEMORY_SET", "1", 1);
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(cmdline, argument, '\0');) arguments.push_back(argument);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  return false;  // not restarted: measured as it is
}
const bool kMemoryKept = RestartWithMemorySettings();

std::string NumpyCommand(const std::string& arguments) {
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "analysis_numpy.py").string();
  return tavlin::bench::SystemPython() + " " + script + " " + arguments;
}

void NumpyReference(benchmark::State& state, const std::string& arguments) {
  benchmark::DoNotOptimize(kMemoryKept);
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

// A one-off transform, as the Fourier command makes: a new engine each time. With `built`
// its plan is built in the timing (the thread's kept plan let go after each), otherwise it
// is the thread's kept plan of the length, as numpy's plan cache keeps its own.
void OneOffTransform(benchmark::State& state, int n, bool built) {
  const std::vector<double> re0 = Signal(n), im0 = Signal(n, 7);
  std::vector<double> re(re0.size()), im(im0.size());
  const int dims[] = {n};
  for (auto _ : state) {
    re = re0;
    im = im0;
    tavlin::CSingletonFFT fft;
    if (fft.Perform(1, dims, re.data(), im.data(), -1, 1) != 0) state.SkipWithError("transform failed");
    benchmark::DoNotOptimize(re.data());
    if (built) fft.FreeBuffers();
  }
  state.counters["target"] = built ? 2.0 : 1.0;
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

// FFTW's transform of the same signal; with `planInTiming` the plan is made in the timing
// too, as a one-off transform needs it.
void FftwTransformWith(benchmark::State& state, int n, bool planInTiming) {
  static const Fftw fftw;
  if (!fftw.Loaded()) {
    state.SkipWithError("libfftw3.so.3 not found");
    return;
  }
  const std::vector<double> re0 = Signal(n), im0 = Signal(n, 7);
  std::vector<double> in(2 * static_cast<size_t>(n)), out(in.size());
  auto* input = reinterpret_cast<Fftw::Complex*>(in.data());
  auto* output = reinterpret_cast<Fftw::Complex*>(out.data());
  const auto makePlan = [&] { return fftw.planDft1d(n, input, output, Fftw::kForward, Fftw::kEstimate); };
  Fftw::Plan kept = planInTiming ? nullptr : makePlan();
  for (auto _ : state) {
    Fftw::Plan plan = planInTiming ? makePlan() : kept;
    for (size_t i = 0; i < re0.size(); ++i) {
      in[2 * i] = re0[i];
      in[2 * i + 1] = im0[i];
    }
    fftw.execute(plan);
    if (planInTiming) fftw.destroyPlan(plan);
    benchmark::DoNotOptimize(out.data());
  }
  if (kept) fftw.destroyPlan(kept);
}

void FftwTransform(benchmark::State& state, int n) { FftwTransformWith(state, n, false); }
void FftwTransformPlanned(benchmark::State& state, int n) { FftwTransformWith(state, n, true); }

void FftwTransformOurs(benchmark::State& state, int n) {
  Transform(state, n);
  state.counters["target"] = 2.5;
}

void NumpyTransform(benchmark::State& state, int n) { NumpyReference(state, "fft " + std::to_string(n)); }

using tavlin::bench::kDayRecords;

std::vector<double> Times(int64_t n) {
  std::vector<double> t(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) t[static_cast<size_t>(i)] = static_cast<double>(i) / 128.0;
  return t;
}

void Spectrogram(benchmark::State& state, int points, int shift) {
  const std::vector<double> day = Signal(kDayRecords), times = Times(kDayRecords);
  tavlin::DynamicSpectraOptions options;
  options.points = points;
  options.shift = shift;
  options.amplitude = false;
  options.power = true;
  const int64_t segments = tavlin::SegmentCount(kDayRecords, points, shift);
  tavlin::CSingletonFFT fft;
  for (auto _ : state) {
    const tavlin::DynamicSpectra d =
        tavlin::ComputeDynamicSpectra(times.data(), day.data(), kDayRecords, 0, segments, times.front(), times.back(),
                                      options, fft, tavlin::AvailableMemoryBytes());
    benchmark::DoNotOptimize(d.power.data());
  }
  state.counters["cores"] = static_cast<double>(tavlin::UsableProcessors());
  state.counters["target"] = tavlin::UsableProcessors() >= 8 ? 0.5 : 1.0;
}

void NumpySpectrogram(benchmark::State& state, int points, int shift) {
  NumpyReference(
      state, "spectrogram " + std::to_string(kDayRecords) + " " + std::to_string(points) + " " + std::to_string(shift));
}

void Median(benchmark::State& state, int64_t n, int64_t window) {
  const std::vector<double> x = Signal(n);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::RunningMedian(x.data(), n, window);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 0.25;
}

void NumpyMedian(benchmark::State& state, int64_t n, int64_t window) {
  NumpyReference(state, "median " + std::to_string(n) + " " + std::to_string(window));
}

// pandas' rolling median, the faster peer from about 100 points of window.
void PandasMedian(benchmark::State& state, int64_t n, int64_t window) {
  NumpyReference(state, "median_pandas " + std::to_string(n) + " " + std::to_string(window));
}

// Our running median alone at 2^16, 2^20 and 2^24 points: the time per point should grow
// with log w, not with n.
void MedianGrowth(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::vector<double> x = Signal(n);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::RunningMedian(x.data(), n, 129);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

constexpr int64_t kCorrelationPoints = 1 << 20, kCorrelationShifts = 10000;

// What the series holds beside its signal and fill values: nothing else, one usable value of
// 1e6 three records before the end, such a value every 100,000 records, or its last 3,000
// records a level of 1e6 higher. Every shift's window is far smaller than 1e6 without them.
enum class CorrelationSeries { kUsual, kSpike, kSpikes, kJump };

const char* SeriesName(CorrelationSeries series) {
  constexpr const char* kNames[] = {"usual", "spike", "spikes", "jump"};
  return kNames[static_cast<int>(series)];
}

void AddLargeValues(std::vector<double>& y, CorrelationSeries series) {
  const auto n = static_cast<int64_t>(y.size());
  if (series == CorrelationSeries::kSpike) y[static_cast<size_t>(n - 4)] = 1e6;
  for (int64_t j = 99999; series == CorrelationSeries::kSpikes && j < n; j += 100000) y[static_cast<size_t>(j)] = 1e6;
  for (int64_t j = n - 3000; series == CorrelationSeries::kJump && j < n; ++j) {
    if (std::abs(y[static_cast<size_t>(j)]) < 1e30) y[static_cast<size_t>(j)] += 1e6;
  }
}

// The correlation costs the same whatever its thresholds keep (0 / 0 keeps every coefficient,
// 0.9 / -0.9 few) and whatever large values the series holds.
void Correlation(benchmark::State& state, double upper, double lower, CorrelationSeries series) {
  const int64_t length = kCorrelationPoints - kCorrelationShifts;
  std::vector<double> x = Signal(length), y = Signal(kCorrelationPoints, 3);
  for (auto& v : x) v = v * 2 + 1;
  for (size_t i = 0; i < x.size(); i += 97) x[i] = 1e32;
  for (size_t i = 5; i < y.size(); i += 89) y[i] = -1e99;
  AddLargeValues(y, series);
  for (auto _ : state) {
    const std::vector<double> r =
        tavlin::SlidingCorrelation(x.data(), length, 0, length, y.data(), kCorrelationPoints, {1, upper, lower});
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["target"] = 1.0;
}

std::string CorrelationArguments(const char* thresholds, CorrelationSeries series = CorrelationSeries::kUsual) {
  return "correlation " + std::to_string(kCorrelationPoints) + " " + std::to_string(kCorrelationShifts) + " " +
         thresholds + " " + SeriesName(series);
}

void Polyfit(benchmark::State& state) {
  const int64_t n = 1 << 20;
  const std::vector<double> t = Times(n), y = Signal(n);
  for (auto _ : state) {
    const tavlin::LeastSquaresFit fit = tavlin::LeastSquaresPolynomial(t.data(), y.data(), n, 4);
    benchmark::DoNotOptimize(fit.coefficients.data());
  }
  state.counters["target"] = 1.0;
}

void MinimumVariance(benchmark::State& state) {
  const int64_t n = 1 << 20;
  const std::vector<double> x = Signal(n), y = Signal(n, 11), z = Signal(n, 29);
  for (auto _ : state) {
    const tavlin::MinimumVarianceResult result = tavlin::MinimumVariance(x.data(), y.data(), z.data(), n);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 1.0;
}

void Boxcar(benchmark::State& state) {
  const std::vector<double> day = Signal(kDayRecords);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::RunningAverage(day.data(), kDayRecords, kMinuteWindow);
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 1.0;
}

void Gaussian(benchmark::State& state) {
  const std::vector<double> day = Signal(kDayRecords);
  for (auto _ : state) {
    const tavlin::KernelResult result = tavlin::GaussianFilter(day.data(), kDayRecords, 10, 3);  // 31 weights
    benchmark::DoNotOptimize(result.values.data());
  }
  state.counters["target"] = 1.0;
}

void Derivative(benchmark::State& state) {
  const std::vector<double> day = Signal(kDayRecords), times = Times(kDayRecords);
  for (auto _ : state) {
    const std::vector<double> slopes = tavlin::Derivative(times.data(), day.data(), kDayRecords);
    benchmark::DoNotOptimize(slopes.data());
  }
  state.counters["target"] = 1.0;
}

std::vector<double> DayWithFills() {
  std::vector<double> day = Signal(kDayRecords);
  for (size_t i = 0; i < day.size(); i += 1000) day[i] = 1e32;
  return day;
}

void Statistics(benchmark::State& state) {
  const std::vector<double> day = DayWithFills();
  for (auto _ : state) {
    const auto statistics = tavlin::ComputeStatistics(day.data(), kDayRecords);
    benchmark::DoNotOptimize(statistics.has_value());
  }
  state.counters["target"] = 1.0;
}

// Our mean removal works in place on the field's copy, which the command makes: the copy is timed.
void SubtractMean(benchmark::State& state) {
  const std::vector<double> day = DayWithFills();
  for (auto _ : state) {
    std::vector<double> copy = day;
    const bool subtracted = tavlin::SubtractMean(copy.data(), kDayRecords);
    benchmark::DoNotOptimize(subtracted);
  }
  state.counters["target"] = 1.0;
}

}  // namespace

// Plain names (no MinTime or Iterations), which bench/run pairs by "<figure>/ours" and "/ref".
#define OURS(name, ...) BENCHMARK_CAPTURE(__VA_ARGS__)->Name(name "/ours")->Unit(benchmark::kMillisecond)->UseRealTime()
#define OURS_PLAIN(name, function) BENCHMARK(function)->Name(name "/ours")->Unit(benchmark::kMillisecond)->UseRealTime()
#define REF(name, ...) BENCHMARK_CAPTURE(__VA_ARGS__)->Name(name "/ref")->Unit(benchmark::kMillisecond)->UseManualTime()
#define REF_ONCE(name, ...) REF(name, __VA_ARGS__)->Iterations(1)
#define PANDAS_ONCE(name, ...)        \
  BENCHMARK_CAPTURE(__VA_ARGS__)      \
      ->Name(name "/ref-pandas")      \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()               \
      ->Iterations(1)
#define REF_REAL(name, ref, ...) \
  BENCHMARK_CAPTURE(__VA_ARGS__)->Name(name "/" ref)->Unit(benchmark::kMillisecond)->UseRealTime()

// The transform by a new engine against numpy.fft (both with their plans kept), with its plan
// built against FFTW's ESTIMATE plan made in the timing, and by one engine against FFTW's
// plan made before.
OURS("analysis_fft_1048576", OneOffTransform, fft_1048576, 1 << 20, false);
REF("analysis_fft_1048576", NumpyTransform, fft_1048576, 1 << 20);
OURS("analysis_fft_1048576_plan_built", OneOffTransform, fft_1048576_built, 1 << 20, true);
REF_REAL("analysis_fft_1048576_plan_built", "ref-fftw", FftwTransformPlanned, fft_1048576, 1 << 20);
OURS("analysis_fft_786432", OneOffTransform, fft_786432, 3 << 18, false);
REF("analysis_fft_786432", NumpyTransform, fft_786432, 3 << 18);
OURS("analysis_fft_786432_plan_built", OneOffTransform, fft_786432_built, 3 << 18, true);
REF_REAL("analysis_fft_786432_plan_built", "ref-fftw", FftwTransformPlanned, fft_786432, 3 << 18);
OURS("analysis_fft_1000000", OneOffTransform, fft_1000000, 1000000, false);
REF("analysis_fft_1000000", NumpyTransform, fft_1000000, 1000000);
OURS("analysis_fft_1000000_plan_built", OneOffTransform, fft_1000000_built, 1000000, true);
REF_REAL("analysis_fft_1000000_plan_built", "ref-fftw", FftwTransformPlanned, fft_1000000, 1000000);
OURS("analysis_fft_999983", OneOffTransform, fft_999983, 999983, false);
REF("analysis_fft_999983", NumpyTransform, fft_999983, 999983);
OURS("analysis_fft_999983_plan_built", OneOffTransform, fft_999983_built, 999983, true);
REF_REAL("analysis_fft_999983_plan_built", "ref-fftw", FftwTransformPlanned, fft_999983, 999983);
OURS("analysis_fft_1048576_plan_kept", FftwTransformOurs, fft_1048576_kept, 1 << 20);
REF_REAL("analysis_fft_1048576_plan_kept", "ref-fftw", FftwTransform, fft_1048576_kept, 1 << 20);
OURS("analysis_fft_786432_plan_kept", FftwTransformOurs, fft_786432_kept, 3 << 18);
REF_REAL("analysis_fft_786432_plan_kept", "ref-fftw", FftwTransform, fft_786432_kept, 3 << 18);
OURS("analysis_fft_1000000_plan_kept", FftwTransformOurs, fft_1000000_kept, 1000000);
REF_REAL("analysis_fft_1000000_plan_kept", "ref-fftw", FftwTransform, fft_1000000_kept, 1000000);
OURS("analysis_fft_999983_plan_kept", FftwTransformOurs, fft_999983_kept, 999983);
REF_REAL("analysis_fft_999983_plan_kept", "ref-fftw", FftwTransform, fft_999983_kept, 999983);

OURS("analysis_spectrogram_day_128_64", Spectrogram, day_128_64, 128, 64);
REF("analysis_spectrogram_day_128_64", NumpySpectrogram, day_128_64, 128, 64);
OURS("analysis_spectrogram_day_1024_512", Spectrogram, day_1024_512, 1024, 512);
REF("analysis_spectrogram_day_1024_512", NumpySpectrogram, day_1024_512, 1024, 512);

OURS("analysis_median_1048576_w11", Median, m20_11, 1 << 20, 11);
REF_ONCE("analysis_median_1048576_w11", NumpyMedian, m20_11, 1 << 20, 11);
OURS("analysis_median_1048576_w129", Median, m20_129, 1 << 20, 129);
REF_ONCE("analysis_median_1048576_w129", NumpyMedian, m20_129, 1 << 20, 129);
PANDAS_ONCE("analysis_median_1048576_w129", PandasMedian, m20_129, 1 << 20, 129);
OURS("analysis_median_1048576_w601", Median, m20_601, 1 << 20, 601);
REF_ONCE("analysis_median_1048576_w601", NumpyMedian, m20_601, 1 << 20, 601);
PANDAS_ONCE("analysis_median_1048576_w601", PandasMedian, m20_601, 1 << 20, 601);
OURS("analysis_median_day_w11", Median, day_11, kDayRecords, 11);
REF_ONCE("analysis_median_day_w11", NumpyMedian, day_11, kDayRecords, 11);
OURS("analysis_median_day_w129", Median, day_129, kDayRecords, 129);
REF_ONCE("analysis_median_day_w129", NumpyMedian, day_129, kDayRecords, 129);
PANDAS_ONCE("analysis_median_day_w129", PandasMedian, day_129, kDayRecords, 129);
OURS("analysis_median_day_w601", Median, day_601, kDayRecords, 601);
REF_ONCE("analysis_median_day_w601", NumpyMedian, day_601, kDayRecords, 601);
PANDAS_ONCE("analysis_median_day_w601", PandasMedian, day_601, kDayRecords, 601);
BENCHMARK(MedianGrowth)
    ->Name("analysis_median_growth_w129/ours")
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#define CORRELATION(name, tag, upper, lower, thresholds, series)         \
  OURS(name, Correlation, tag, upper, lower, CorrelationSeries::series); \
  REF(name, NumpyReference, tag, CorrelationArguments(thresholds, CorrelationSeries::series))
CORRELATION("analysis_correlation_1048576_10000_shifts", usual, 0.9, -0.9, "0.9 -0.9", kUsual);
CORRELATION("analysis_correlation_1048576_10000_shifts_keep_all", all, 0.0, 0.0, "0 0", kUsual);
CORRELATION("analysis_correlation_1048576_10000_shifts_spike", spike, 0.9, -0.9, "0.9 -0.9", kSpike);
CORRELATION("analysis_correlation_1048576_10000_shifts_spike_keep_all", spike_all, 0.0, 0.0, "0 0", kSpike);
CORRELATION("analysis_correlation_1048576_10000_shifts_spike_every_100000_keep_all", spikes_all, 0.0, 0.0, "0 0",
            kSpikes);
CORRELATION("analysis_correlation_1048576_10000_shifts_jump_keep_all", jump_all, 0.0, 0.0, "0 0", kJump);
OURS_PLAIN("analysis_polyfit_1048576_cubic", Polyfit);
REF("analysis_polyfit_1048576_cubic", NumpyReference, cubic, std::string("polyfit 1048576 3"));
OURS_PLAIN("analysis_min_variance_1048576", MinimumVariance);
REF("analysis_min_variance_1048576", NumpyReference, million, std::string("eigh 1048576"));
OURS_PLAIN("analysis_boxcar_day_w7681", Boxcar);
REF("analysis_boxcar_day_w7681", NumpyReference, day,
    "boxcar " + std::to_string(kDayRecords) + " " + std::to_string(kMinuteWindow));
OURS_PLAIN("analysis_gaussian_day_31", Gaussian);
REF("analysis_gaussian_day_31", NumpyReference, day, "gaussian " + std::to_string(kDayRecords) + " 31");
OURS_PLAIN("analysis_derivative_day", Derivative);
REF("analysis_derivative_day", NumpyReference, day, "derivative " + std::to_string(kDayRecords));
OURS_PLAIN("analysis_statistics_day", Statistics);
REF("analysis_statistics_day", NumpyReference, day, "statistics " + std::to_string(kDayRecords));
OURS_PLAIN("analysis_subtract_mean_day", SubtractMean);
REF("analysis_subtract_mean_day", NumpyReference, day, "subtract " + std::to_string(kDayRecords));
