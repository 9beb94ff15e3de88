#include "analysis/dynamic_spectra.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "analysis/fft_plan.h"
#include "analysis/fill_values.h"
#include "analysis/min_variance.h"
#include "analysis/singleton_fft.h"
#include "platform/worker_rounds.h"

namespace tavlin {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); }

// Segments whose points all lie inside the data.
int64_t SegmentsInData(int64_t records, int64_t start, int64_t segments, int points, int shift) {
  if (start < 0 || records - start < points) return 0;
  return std::min(segments, (records - start - points) / shift + 1);
}

}  // namespace

int64_t SegmentCount(int64_t rangeRecords, int points, int shift) {
  if (shift < 1 || points < 1) return 0;
  return (rangeRecords - points) / shift;
}

uint64_t SpectraBytes(int64_t segments, int points, int outputs) {
  const auto s = static_cast<uint64_t>(std::max<int64_t>(segments, 0));
  const auto h = static_cast<uint64_t>(std::max(points / 2, 0));
  return sizeof(double) * (s * h * static_cast<uint64_t>(outputs) + s + h + 2 * static_cast<uint64_t>(points));
}

uint64_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : UINT64_MAX;
}

std::string SpectraMemoryMessage(int64_t segments, int points, int outputs, uint64_t limit) {
  const uint64_t needed = SpectraBytes(segments, points, outputs);
  if (needed <= limit) return {};
  return "Unable to calculate the spectra: " + std::to_string(segments) + " segments of " + std::to_string(points) +
         " points need " + Megabytes(needed) + " MB of memory, and only " + Megabytes(limit) + " MB are available.";
}

namespace {

// The checks both kinds of spectra make before any work (segments, then memory) and their
// h = points / 2 frequencies k / (points x dt), dt the step at the first record.
std::string PrepareSegments(const double* t, int64_t records, int64_t start, int64_t segments, int points, int shift,
                            int outputs, uint64_t memoryLimit, std::vector<double>& frequencies) {
  if (segments <= 0 || points < 1 || shift < 1) return kTooFewSegmentsMessage;
  std::string message = SpectraMemoryMessage(segments, points, outputs, memoryLimit);
  if (!message.empty()) return message;
  const int64_t h = points / 2;
  const double dt = start + 1 < records ? t[start + 1] - t[start] : 0.0;
  frequencies.resize(static_cast<size_t>(h));
  for (int64_t k = 0; k < h; ++k) frequencies[static_cast<size_t>(k)] = static_cast<double>(k) / (points * dt);
  return {};
}

}  // namespace

namespace {

// The threads of the analyses: segments of a spectrum are shared out among them.
SharedTasks& AnalysisTasks() {
  static SharedTasks tasks(std::min<size_t>(UsableProcessors(), 8));
  return tasks;
}

// The first n / 2 bins of the transforms of real segments of n points. An even n is
// transformed as n / 2 complex values (even points real, odd points imaginary) and split
// by one pass; an odd n as n complex values with a zero imaginary part. One per thread:
// the plan holds the work array.
class RealSegmentTransform {
 public:
  RealSegmentTransform(int points, const std::vector<Cx>& roots)
      : points_(points), length_(points % 2 == 0 ? points / 2 : points), roots_(roots) {
    if (length_ > 1) plan_ = std::make_unique<FftPlan>(length_, SingletonFactors(length_));
    if (!plan_) single_.resize(1);
  }

  // X[k], k < n / 2, unscaled, into bins.
  void Run(const double* y, Cx* bins) {
    Cx* work = plan_ ? plan_->Work().data() : single_.data();
    if (length_ == points_) {
      for (int j = 0; j < points_; ++j) work[j] = {y[j], 0};
    } else {
      for (int j = 0; j < length_; ++j) work[j] = {y[2 * j], y[2 * j + 1]};
    }
    if (plan_) plan_->Forward(work);
    if (length_ == points_) {
      std::copy(work, work + points_ / 2, bins);
      return;
    }
    for (int k = 0; k < length_; ++k) {
      // The even points' spectrum and the odd points'.
      const auto [even, odd] = Split(work[k], work[(length_ - k) % length_]);
      const Cx w = roots_[static_cast<size_t>(k)];
      bins[k] = {even.re + w.re * odd.re - w.im * odd.im, even.im + w.re * odd.im + w.im * odd.re};
    }
  }

 private:
  int points_, length_;
  const std::vector<Cx>& roots_;
  std::unique_ptr<FftPlan> plan_;
  std::vector<Cx> single_;
};

// exp(-2 pi i k / n), k < n / 2: the rotation of the odd points' spectrum.
std::vector<Cx> HalfRoots(int points) {
  std::vector<Cx> roots(static_cast<size_t>(points / 2));
  for (size_t k = 0; k < roots.size(); ++k) {
    const double angle = -2 * std::numbers::pi * static_cast<double>(k) / points;
    roots[k] = {std::cos(angle), std::sin(angle)};
  }
  return roots;
}

// Runs segments(first, end) over blocks of segments on the analysis threads, or on the
// caller alone when they are busy.
void ForSegmentBlocks(int64_t segments, const std::function<void(int64_t, int64_t)>& run) {
  constexpr int64_t kBlock = 256;
  const int64_t blocks = (segments + kBlock - 1) / kBlock;
  const auto block = [&](size_t b) {
    const int64_t first = static_cast<int64_t>(b) * kBlock;
    run(first, std::min(segments, first + kBlock));
  };
  if (blocks > 1 && AnalysisTasks().TryRun(static_cast<size_t>(blocks), block)) return;
  for (int64_t b = 0; b < blocks; ++b) block(static_cast<size_t>(b));
}

}  // namespace

DynamicSpectra ComputeDynamicSpectra(const double* x, const double* y, int64_t records, int64_t start, int64_t segments,
                                     double startTime, double endTime, const DynamicSpectraOptions& options,
                                     CSingletonFFT& fft, uint64_t memoryLimit) {
  DynamicSpectra result;
  const int n = options.points;
  const int outputs = options.power + options.amplitude + options.phase + options.powerDensity;
  result.message =
      PrepareSegments(x, records, start, segments, n, options.shift, outputs, memoryLimit, result.frequencies);
  if (!result.message.empty()) return result;
  const int64_t h = n / 2;
  const double dt = start + 1 < records ? x[start + 1] - x[start] : 0.0;
  result.segments = segments;
  result.bins = h;
  const auto cells = static_cast<size_t>(segments * h);
  result.times.assign(static_cast<size_t>(segments), kUndefinedValue);
  for (auto [wanted, output] : {std::pair{options.power, &result.power},
                                {options.amplitude, &result.amplitude},
                                {options.phase, &result.phase},
                                {options.powerDensity, &result.powerDensity}}) {
    if (wanted) output->assign(cells, kUndefinedValue);
  }
  const double duration = endTime - startTime;
  // The transform divided by n, folded into the squares.
  const double scale = 1.0 / n, squareScale = scale * scale;
  const int64_t inData = SegmentsInData(records, start, segments, n, options.shift);
  const std::vector<Cx> roots = HalfRoots(n);
  ForSegmentBlocks(inData, [&](int64_t first, int64_t end) {
    RealSegmentTransform transform(n, roots);
    std::vector<Cx> bins(static_cast<size_t>(h));
    for (int64_t s = first; s < end; ++s) {
      const int64_t p = start + s * options.shift;
      result.times[static_cast<size_t>(s)] = x[p + h];
      if (h == 0 || !std::all_of(y + p, y + p + n, IsUsable)) continue;  // a fill value: the row stays undefined
      transform.Run(y + p, bins.data());
      const size_t row = static_cast<size_t>(s * h);
      for (int64_t k = 0; k < h; ++k) {
        const Cx bin = bins[static_cast<size_t>(k)];
        const auto i = row + static_cast<size_t>(k);
        const double power = (bin.re * bin.re + bin.im * bin.im) * squareScale;
        const double weight = k == 0 ? 1.0 : 2.0;
        if (options.power) result.power[i] = weight * power;
        if (options.amplitude) result.amplitude[i] = weight * std::sqrt(power);
        if (options.phase) {
          double degrees = std::atan2(bin.im, bin.re) * kDegreesPerRadian;
          if (options.keepPhasePositive && degrees < 0) degrees += 360;
          result.phase[i] = degrees;
        }
        if (options.powerDensity) result.powerDensity[i] = power * dt / duration;
      }
      if (h % 2 == 1) {
        if (options.power) result.power[row + h - 1] *= 0.5;
        if (options.amplitude) result.amplitude[row + h - 1] *= 0.5;
      }
    }
  });
  if (options.runningAverage != 1) {
    const int rowDims[] = {static_cast<int>(h)};
    for (int64_t s = 0; s < inData; ++s) {
      for (auto* output : {&result.power, &result.amplitude, &result.phase, &result.powerDensity}) {
        if (!output->empty()) fft.Smooth(1, rowDims, output->data() + s * h, options.runningAverage);
      }
    }
  }
  return result;
}

WaveAnalysis ComputeWaveAnalysis(const double* t, const double* bx, const double* by, const double* bz, int64_t records,
                                 int64_t start, int64_t segments, const WaveOptions& options, CSingletonFFT& fft,
                                 uint64_t memoryLimit) {
  WaveAnalysis result;
  const int n = options.points;
  const int outputs = options.polarization + options.coherence + options.ellipticity;
  // The three transformed components count with the outputs.
  result.message =
      PrepareSegments(t, records, start, segments, n, options.shift, outputs + 3, memoryLimit, result.frequencies);
  if (!result.message.empty()) return result;
  const int64_t h = n / 2;
  result.segments = segments;
  result.bins = h;
  const auto cells = static_cast<size_t>(segments * h);
  for (auto [wanted, output] : {std::pair{options.polarization, &result.polarization},
                                {options.coherence, &result.coherence},
                                {options.ellipticity, &result.ellipticity}}) {
    if (wanted) output->assign(cells, kUndefinedValue);
  }
  const double* components[3] = {bx, by, bz};
  std::vector<double> re[3], im[3];
  const int dims[] = {n};
  const int64_t inData = SegmentsInData(records, start, segments, n, options.shift);
  for (int64_t s = 0; s < inData; ++s) {
    const int64_t p = start + s * options.shift;
    if (!std::all_of(components, components + 3,
                     [&](const double* c) { return std::all_of(c + p, c + p + n, IsUsable); }))
      continue;
    for (int c = 0; c < 3; ++c) {
      re[c].assign(components[c] + p, components[c] + p + n);
      im[c].assign(static_cast<size_t>(n), 0.0);
      fft.Perform(1, dims, re[c].data(), im[c].data(), -1, -1);
      fft.SwapHalves(1, dims, re[c].data());
      fft.SwapHalves(1, dims, im[c].data());
    }
    const MinimumVarianceResult axes = MinimumVariance(re[0].data(), re[1].data(), re[2].data(), n);
    if (axes.status != MinimumVarianceStatus::Solved) continue;
    const size_t row = static_cast<size_t>(s * h);
    for (int64_t k = 0; k < h; ++k) {
      const auto i = static_cast<size_t>(k);
      const auto project = [&](int axis) {
        return axes.matrix[axis][0] * re[0][i] + axes.matrix[axis][1] * re[1][i] + axes.matrix[axis][2] * re[2][i];
      };
      const double r1 = project(0), r2 = project(1);
      if (options.polarization) result.polarization[row + i] = r1;
      if (options.coherence) result.coherence[row + i] = r2;
      if (options.ellipticity) {
        const double high = std::max(std::abs(r1), std::abs(r2)), low = std::min(std::abs(r1), std::abs(r2));
        result.ellipticity[row + i] = high > 0 ? (high - low) / high : 0.0;
      }
    }
  }
  return result;
}

}  // namespace tavlin
