// The analyses that share their work out among threads give the same bits on a machine of
// any number of processors: each is run as on 1 to 16 of them and compared with its result
// on one. Each is long enough to go to the threads in several pieces.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "analysis/filters.h"
#include "analysis/singleton_fft.h"
#include "analysis/statistics.h"
#include "platform/worker_rounds.h"

namespace tavlin {
namespace {

constexpr uint64_t kPlenty = uint64_t{1} << 40;

// A wave with noise, fill values here and there and one spike.
std::vector<double> Wave(int64_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<double> values(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t draw = random();
    values[static_cast<size_t>(i)] =
        draw % 5000 == 0 ? 1e99 : 20 + 3 * std::sin(0.0137 * static_cast<double>(i)) + (draw % 1024) / 2048.0;
  }
  values[static_cast<size_t>(count / 3)] = 4e5;
  return values;
}

std::vector<double> Times(int64_t count) {
  std::vector<double> times(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) times[static_cast<size_t>(i)] = 1e8 + 0.125 * static_cast<double>(i);
  return times;
}

std::vector<double> Joined(std::initializer_list<const std::vector<double>*> parts) {
  std::vector<double> all;
  for (const std::vector<double>* part : parts) all.insert(all.end(), part->begin(), part->end());
  return all;
}

// The series every analysis here reads: made once.
struct Inputs {
  static constexpr int64_t kRecords = 1 << 18;
  std::vector<double> times = Times(kRecords), a = Wave(kRecords, 1), b = Wave(kRecords, 2), c = Wave(kRecords, 3);
};
const Inputs& In() {
  static const Inputs inputs;
  return inputs;
}

// The transform of a spectrum long enough to be shared out (all a spectrum shares out).
std::vector<double> Transform() {
  constexpr int kPoints = 1 << 18;
  std::vector<double> re(In().a.begin(), In().a.begin() + kPoints), im(kPoints, 0.0);
  for (double& v : re) v = std::fmod(v, 97.0);
  const int dims[] = {kPoints};
  if (CSingletonFFT().Perform(1, dims, re.data(), im.data(), -1, -1) != 0) return {};
  return Joined({&re, &im});
}

// Segments of several blocks of them.
constexpr int64_t kSegmentRecords = 1100;

std::vector<double> Dynamic() {
  DynamicSpectraOptions options;
  options.points = 32;
  options.power = options.phase = options.powerDensity = true;
  CSingletonFFT fft;
  const int64_t segments = SegmentCount(kSegmentRecords, options.points, options.shift);
  const double* t = In().times.data();
  const DynamicSpectra d = ComputeDynamicSpectra(t, In().a.data(), kSegmentRecords, 0, segments, t[0],
                                                 t[kSegmentRecords - 1], options, fft, kPlenty);
  return Joined({&d.times, &d.power, &d.amplitude, &d.phase, &d.powerDensity});
}

std::vector<double> Waves() {
  const WaveOptions options{.points = 16, .shift = 1, .polarization = true, .coherence = true, .ellipticity = true};
  const WaveAnalysis w =
      ComputeWaveAnalysis(In().times.data(), In().a.data(), In().b.data(), In().c.data(), kSegmentRecords, 0,
                          SegmentCount(kSegmentRecords, options.points, options.shift), options, kPlenty);
  return Joined({&w.polarization, &w.coherence, &w.ellipticity});
}

// A long segment over few shifts (its chunks' products summed on several threads), or a
// short one over many (blocks of shifts), keeping every coefficient.
std::vector<double> Correlation(int64_t count, int64_t length) {
  return SlidingCorrelation(In().a.data(), count, count / 20, length, In().b.data(), count, {1, 0, 0});
}

// A filter over a few of its blocks.
std::vector<double> Filtered(KernelResult (*filter)(const double*, int64_t, int64_t, FilterProgress*), int64_t count,
                             int64_t window) {
  return filter(In().c.data(), count, window, nullptr).values;
}

std::vector<double> Gaussian() { return GaussianFilter(In().c.data(), 100000, 40, 1.5, nullptr).values; }

// The index of the first value whose bits differ, or "" when none does.
std::string FirstDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i])) return "at " + std::to_string(i);
  }
  return "";
}

// The analysis run as on 1 to 16 processors: every result has the bits of the first.
void ExpectTheSameOnAnyNumberOfProcessors(const std::function<std::vector<double>()>& analysis) {
  std::vector<double> one;
  for (size_t processors = 1; processors <= 16; ++processors) {
    const AssumedProcessors assumed(processors);
    const std::vector<double> result = analysis();
    if (processors == 1) {
      one = result;
      ASSERT_GT(one.size(), 1000u);
    }
    EXPECT_EQ(FirstDifference(result, one), "") << processors << " processors";
  }
}

TEST(ProcessorCount, TransformIsTheSameOnAny) { ExpectTheSameOnAnyNumberOfProcessors(Transform); }
TEST(ProcessorCount, DynamicSpectraAreTheSameOnAny) { ExpectTheSameOnAnyNumberOfProcessors(Dynamic); }
TEST(ProcessorCount, WaveQuantitiesAreTheSameOnAny) { ExpectTheSameOnAnyNumberOfProcessors(Waves); }
TEST(ProcessorCount, CorrelationIsTheSameOnAny) {
  ExpectTheSameOnAnyNumberOfProcessors([] { return Correlation(8800, 8000); });
  ExpectTheSameOnAnyNumberOfProcessors([] { return Correlation(20000, 300); });
}
TEST(ProcessorCount, FiltersAreTheSameOnAny) {
  ExpectTheSameOnAnyNumberOfProcessors([] { return Filtered(RunningAverage, 140000, 501); });
  ExpectTheSameOnAnyNumberOfProcessors(Gaussian);
}
TEST(ProcessorCount, RunningMedianIsTheSameOnAny) {
  ExpectTheSameOnAnyNumberOfProcessors([] { return Filtered(RunningMedian, 70000, 31); });
}

}  // namespace
}  // namespace tavlin
