#include "analysis/dynamic_spectra.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "analysis/analysis_tasks.h"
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

// Runs segments(first, end) over all segments as ForSegmentBlocks does, in shares of about
// a twentieth of them, telling `report` after each share; stops (setting `cancelled`) when
// it says so.
void ForReportedShares(int64_t segments, const SegmentReport& report, bool& cancelled,
                       const std::function<void(int64_t, int64_t)>& run) {
  if (!report) return ForSegmentBlocks(segments, run);
  constexpr int64_t kShares = 20, kSmallestShare = 4096;
  const int64_t share = std::max(kSmallestShare, (segments + kShares - 1) / kShares);
  for (int64_t first = 0; first < segments; first += share) {
    const int64_t count = std::min(share, segments - first);
    ForSegmentBlocks(count, [&](int64_t from, int64_t to) { run(first + from, first + to); });
    if (report(first + count, segments)) {
      cancelled = true;
      return;
    }
  }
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

namespace {

using Vector3 = std::array<double, 3>;

// The 3 x 3 spectral matrix S = B B* of one bin, or a sum of them: its real part (symmetric)
// and its imaginary part (antisymmetric: the three entries above the diagonal).
struct SpectralMatrix {
  Matrix3 re{};
  double im01 = 0, im02 = 0, im12 = 0;

  void Add(const Vector3& bRe, const Vector3& bIm) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) re[i][j] += bRe[i] * bRe[j] + bIm[i] * bIm[j];
    }
    const auto imaginary = [&](int i, int j) { return bIm[i] * bRe[j] - bRe[i] * bIm[j]; };
    im01 += imaginary(0, 1);
    im02 += imaginary(0, 2);
    im12 += imaginary(1, 2);
  }

  void Add(const SpectralMatrix& other) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) re[i][j] += other.re[i][j];
    }
    im01 += other.im01;
    im02 += other.im02;
    im12 += other.im12;
  }

  // u . S v, as (real, imaginary).
  std::pair<double, double> Between(const Vector3& u, const Vector3& v) const {
    const Vector3 imV{im01 * v[1] + im02 * v[2], -im01 * v[0] + im12 * v[2], -im02 * v[0] - im12 * v[1]};
    double real = 0, imaginary = 0;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) real += u[i] * re[i][j] * v[j];
      imaginary += u[i] * imV[i];
    }
    return {real, imaginary};
  }
};

struct WaveValues {
  double polarization = 0, coherence = 0, ellipticity = 0;
};

constexpr double kFlatPlane = 1e-12;

// The wave quantities of a summed spectral matrix in the frame of the eigenvectors of its
// real part, on the 2 x 2 block J of the two largest directions: the degree of polarisation
// sqrt(1 - 4 det J / (tr J)^2), the coherence |J12| / sqrt(J11 J22) and the flattening
// (a - b) / a of the amplitudes a = sqrt(J11) >= b = sqrt(J22) along those directions (0 for a
// circular wave, 1 for a linear one). A quantity without the power it divides by is 0; J22 <=
// 1e-12 J11 counts as 0. Nothing when the eigenvectors are not found.
std::optional<WaveValues> WaveValuesOf(const SpectralMatrix& s) {
  Matrix3 vectors = s.re;
  double d[3], e[3];
  TridiagonalizeHouseholder(vectors, 3, d, e);
  if (!TridiagonalQL(d, e, 3, vectors)) return std::nullopt;
  std::array<int, 3> order{0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return d[a] > d[b]; });
  const auto column = [&](int c) { return Vector3{vectors[0][c], vectors[1][c], vectors[2][c]}; };
  const Vector3 major = column(order[0]), middle = column(order[1]);
  const double j11 = std::max(d[order[0]], 0.0);
  // A second direction at the level of rounding errors (a linear wave, a single bin) holds
  // no power: it would leave 0 / 0 in the coherence and noise in the flattening.
  const double j22 = d[order[1]] > kFlatPlane * j11 ? d[order[1]] : 0.0;
  const auto [offRe, offIm] = s.Between(major, middle);
  const double j12Squared = offRe * offRe + offIm * offIm;
  WaveValues w;
  const double trace = j11 + j22;
  if (trace > 0) {
    const double determinant = j11 * j22 - j12Squared;
    w.polarization = std::sqrt(std::clamp(1 - 4 * determinant / (trace * trace), 0.0, 1.0));
  }
  if (j22 > 0) w.coherence = std::min(std::sqrt(j12Squared / (j11 * j22)), 1.0);
  if (j11 > 0) w.ellipticity = 1 - std::sqrt(j22 / j11);
  return w;
}

// The bins summed for bin k: `width` bins around it (as the running average places them),
// clipped to bins 1 .. h - 1; the mean (bin 0) stands alone, so that a steady field never
// passes for a wave at the lowest frequencies.
std::pair<int64_t, int64_t> AveragedBins(int64_t k, int64_t h, int width) {
  if (k == 0) return {0, 1};
  const int64_t first = k - width / 2;
  return {std::max<int64_t>(first, 1), std::min(first + width, h)};
}

// One thread's transforms of the three components of a segment, and their spectral
// matrices per bin.
class SegmentSpectralMatrices {
 public:
  explicit SegmentSpectralMatrices(int points)
      : points_(points), bins_(points / 2), matrices_(static_cast<size_t>(bins_)) {
    for (int c = 0; c < 3; ++c) {
      re_[c].resize(static_cast<size_t>(points));
      im_[c].resize(static_cast<size_t>(points));
    }
  }

  // Transforms (divided by n) and half-swaps the n values of each component from p; the
  // swap puts the negative frequencies first, so bin k of the one-sided spectrum is entry
  // n - h + k.
  void Run(const double* const (&components)[3], int64_t p) {
    const int dims[] = {points_};
    for (int c = 0; c < 3; ++c) {
      std::copy(components[c] + p, components[c] + p + points_, re_[c].begin());
      std::fill(im_[c].begin(), im_[c].end(), 0.0);
      fft_.Perform(1, dims, re_[c].data(), im_[c].data(), -1, -1);
      fft_.SwapHalves(1, dims, re_[c].data());
      fft_.SwapHalves(1, dims, im_[c].data());
    }
    const int64_t offset = points_ - bins_;
    for (int64_t k = 0; k < bins_; ++k) {
      const auto i = static_cast<size_t>(offset + k);
      SpectralMatrix& m = matrices_[static_cast<size_t>(k)];
      m = {};
      m.Add({re_[0][i], re_[1][i], re_[2][i]}, {im_[0][i], im_[1][i], im_[2][i]});
    }
  }

  SpectralMatrix Summed(std::pair<int64_t, int64_t> bins) const {
    SpectralMatrix sum;
    for (int64_t k = bins.first; k < bins.second; ++k) sum.Add(matrices_[static_cast<size_t>(k)]);
    return sum;
  }

 private:
  int points_;
  int64_t bins_;
  CSingletonFFT fft_;
  std::vector<double> re_[3], im_[3];
  std::vector<SpectralMatrix> matrices_;
};

}  // namespace

WaveAnalysis ComputeWaveAnalysis(const double* t, const double* bx, const double* by, const double* bz, int64_t records,
                                 int64_t start, int64_t segments, const WaveOptions& options, uint64_t memoryLimit,
                                 const SegmentReport& report) {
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
  const double* const components[3] = {bx, by, bz};
  const int width = std::max(options.average, 1);
  const int64_t inData = SegmentsInData(records, start, segments, n, options.shift);
  ForReportedShares(h == 0 ? 0 : inData, report, result.cancelled, [&](int64_t first, int64_t end) {
    SegmentSpectralMatrices spectra(n);
    for (int64_t s = first; s < end; ++s) {
      const int64_t p = start + s * options.shift;
      const auto usable = [&](const double* c) { return std::all_of(c + p, c + p + n, IsUsable); };
      if (!std::all_of(components, components + 3, usable)) continue;  // the row stays undefined
      spectra.Run(components, p);
      for (int64_t k = 0; k < h; ++k) {
        const std::optional<WaveValues> w = WaveValuesOf(spectra.Summed(AveragedBins(k, h, width)));
        if (!w) continue;
        const auto i = static_cast<size_t>(s * h + k);
        if (options.polarization) result.polarization[i] = w->polarization;
        if (options.coherence) result.coherence[i] = w->coherence;
        if (options.ellipticity) result.ellipticity[i] = w->ellipticity;
      }
    }
  });
  return result;
}

}  // namespace tavlin
