#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/fft_plan.h"
#include "analysis/fill_values.h"

namespace tavlin {

std::optional<SeriesStatistics> ComputeStatistics(const double* values, int64_t count) {
  SeriesStatistics s;
  double sum = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!TakesPart(values[i])) continue;
    if (s.count == 0) s.minimum = s.maximum = values[i];
    ++s.count;
    sum += values[i];
    s.minimum = std::min(s.minimum, values[i]);
    s.maximum = std::max(s.maximum, values[i]);
  }
  if (s.count == 0) return std::nullopt;
  s.mean = sum / static_cast<double>(s.count);
  double squares = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (TakesPart(values[i])) squares += (values[i] - s.mean) * (values[i] - s.mean);
  }
  s.standardDeviation = std::sqrt(squares / static_cast<double>(s.count));
  return s;
}

namespace {

// The mean of the usable values; nothing when there are none.
std::optional<double> UsableMean(const double* values, int64_t count) {
  double sum = 0;
  int64_t used = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (IsUsable(values[i])) {
      sum += values[i];
      ++used;
    }
  }
  if (used == 0) return std::nullopt;
  return sum / static_cast<double>(used);
}

}  // namespace

bool SubtractMean(double* values, int64_t count) {
  const std::optional<double> mean = UsableMean(values, count);
  if (!mean) return false;
  for (int64_t i = 0; i < count; ++i) {
    if (IsUsable(values[i])) values[i] -= *mean;
  }
  return true;
}

std::optional<double> Pearson(const double* x, const double* y, int64_t count) {
  // One pass with running means (Welford's co-moments).
  double n = 0, meanX = 0, meanY = 0, sxx = 0, syy = 0, sxy = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!IsUsable(x[i]) || !IsUsable(y[i])) continue;
    n += 1;
    const double dx = x[i] - meanX;
    meanX += dx / n;
    const double dy = y[i] - meanY;
    meanY += dy / n;
    sxx += dx * (x[i] - meanX);
    syy += dy * (y[i] - meanY);
    sxy += dx * (y[i] - meanY);
  }
  if (n < 2 || !(sxx > 0) || !(syy > 0)) return std::nullopt;
  return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

namespace {

// The smallest length of at least n whose only factors are 2, 3 and 5.
int64_t FastFftLength(int64_t n) {
  int64_t best = 1;
  while (best < n) best *= 2;
  for (int64_t p5 = 1; p5 < best; p5 *= 5) {
    for (int64_t p35 = p5; p35 < best; p35 *= 3) {
      int64_t length = p35;
      while (length < n) length *= 2;
      best = std::min(best, length);
    }
  }
  return best;
}

Cx TimesI(Cx a) { return {-a.im, a.re}; }

// The six sums of a Pearson coefficient at every shift k: over the records i of the segment
// where both source[i] and other[k + i] are usable, their count, the sums of x and y, of
// their squares and of their products (x and y centred on their series' means so that the
// sums keep their digits). Each is a correlation of two masked series, done as products of
// spectra: three forward transforms of two real series each, three inverse ones.
class CorrelationSums {
 public:
  CorrelationSums(const double* segment, int64_t length, const double* other, int64_t count)
      : length_(FastFftLength(count)), plan_(length_, SingletonFactors(length_)) {
    const double meanX = UsableMean(segment, length).value_or(0), meanY = UsableMean(other, count).value_or(0);
    for (auto* buffer : {&pairs_, &squares_, &others_}) buffer->assign(static_cast<size_t>(length_), Cx{0, 0});
    for (int64_t i = 0; i < length; ++i) {
      if (!IsUsable(segment[i])) continue;
      const double x = segment[i] - meanX;
      pairs_[static_cast<size_t>(i)] = {1, x};
      squares_[static_cast<size_t>(i)].re = x * x;
      norms_.x += x * x;
      norms_.xx += x * x * x * x;
    }
    for (int64_t j = 0; j < count; ++j) {
      if (!IsUsable(other[j])) continue;
      const double y = other[j] - meanY;
      squares_[static_cast<size_t>(j)].im = 1;
      others_[static_cast<size_t>(j)] = {y, y * y};
      norms_.y += y * y;
      norms_.yy += y * y * y * y;
    }
    for (auto* buffer : {&pairs_, &squares_, &others_}) plan_.Forward(buffer->data());
    MultiplySpectra();
    // The inverse transform as the forward one of the conjugates.
    for (auto* buffer : {&pairs_, &squares_, &others_}) {
      for (Cx& value : *buffer) value = Conj(value);
      plan_.Forward(buffer->data());
    }
    scale_ = 1.0 / static_cast<double>(length_);
    // The rounding of a correlation of a and b by transforms stays below a few units of
    // the last place of |a| |b|, times the passes.
    const double rounding = std::numeric_limits<double>::epsilon() * (2 * std::log2(static_cast<double>(length_)) + 8);
    const double segmentNorm = std::sqrt(static_cast<double>(length)),
                 otherNorm = std::sqrt(static_cast<double>(count));
    errors_ = {rounding * std::sqrt(norms_.x) * otherNorm, rounding * segmentNorm * std::sqrt(norms_.y),
               rounding * std::sqrt(norms_.xx) * otherNorm, rounding * segmentNorm * std::sqrt(norms_.yy),
               rounding * std::sqrt(norms_.x * norms_.y)};
  }

  // The coefficient at shift k (nothing without two pairs or without spread), and whether
  // the transforms' rounding leaves it certain to 1e-13 of its size.
  struct Estimate {
    std::optional<double> r;
    bool certain = true;
    double error = 0;  // bound of the rounding in r
  };
  Estimate At(int64_t k) const {
    const auto at = static_cast<size_t>(k);
    const double n = std::round(pairs_[at].re * scale_);
    if (n < 2) return {};
    const double sumX = -pairs_[at].im * scale_, sumXX = squares_[at].re * scale_;
    const double sumY = -squares_[at].im * scale_, sumYY = -others_[at].im * scale_;
    const double sumXY = others_[at].re * scale_;
    const double sxx = sumXX - sumX * sumX / n, syy = sumYY - sumY * sumY / n, sxy = sumXY - sumX * sumY / n;
    const double errorXX = errors_.xx + 2 * std::abs(sumX) * errors_.x / n;
    const double errorYY = errors_.yy + 2 * std::abs(sumY) * errors_.y / n;
    const double errorXY = errors_.xy + (std::abs(sumX) * errors_.y + std::abs(sumY) * errors_.x) / n;
    // A spread within the rounding may be none at all: the direct sums decide.
    if (!(sxx > 4 * errorXX) || !(syy > 4 * errorYY)) return {std::nullopt, false, 0};
    const double r = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
    const double error = errorXY / std::sqrt(sxx * syy) + 0.5 * std::abs(r) * (errorXX / sxx + errorYY / syy);
    return {r, error <= 1e-13 * std::abs(r), error};
  }

 private:
  // From the spectra of (mask, x | x², mask' | y, y²) to those of the correlations, packed
  // two to a series: (n, -Sx), (Sxx, -Sy), (Sxy, -Syy) once conjugated and transformed.
  void MultiplySpectra() {
    for (int64_t k = 0; k <= length_ / 2; ++k) {
      const int64_t mirror = (length_ - k) % length_;
      const auto a = static_cast<size_t>(k), b = static_cast<size_t>(mirror);
      const Cx saved[2][3] = {{pairs_[a], squares_[a], others_[a]}, {pairs_[b], squares_[b], others_[b]}};
      for (const int side : {0, 1}) {
        const Cx* z = saved[side];
        const Cx* mirrored = saved[1 - side];
        const SplitSpectra mx = Split(z[0], mirrored[0]), xxm = Split(z[1], mirrored[1]);
        const SplitSpectra yyy = Split(z[2], mirrored[2]);
        // Correlation sum_i a[i] b[k + i] has the spectrum conj(A) B.
        const Cx count = Mul(Conj(mx.u), xxm.v), sumX = Mul(Conj(mx.v), xxm.v);
        const Cx sumXX = Mul(Conj(xxm.u), xxm.v), sumY = Mul(Conj(mx.u), yyy.u);
        const Cx sumYY = Mul(Conj(mx.u), yyy.v), sumXY = Mul(Conj(mx.v), yyy.u);
        const size_t here = side == 0 ? a : b;
        pairs_[here] = Add(count, TimesI(sumX));
        squares_[here] = Add(sumXX, TimesI(sumY));
        others_[here] = Add(sumXY, TimesI(sumYY));
      }
    }
  }

  int64_t length_;
  FftPlan plan_;
  CxBuffer pairs_, squares_, others_;
  struct {
    double x = 0, y = 0, xx = 0, yy = 0;
  } norms_;  // sums of squares of the centred x, y and of their squares
  struct {
    double x, y, xx, yy, xy;
  } errors_{};  // rounding bounds of the sums of x, y, x², y² and x y
  double scale_ = 1;
};

}  // namespace

std::vector<double> SlidingCorrelation(const double* source, int64_t sourceCount, int64_t first, int64_t length,
                                       const double* other, int64_t count, const CorrelationSettings& settings) {
  std::vector<double> out(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0);
  if (length < 1 || first < 0 || first + length > sourceCount || count - length <= 0) return out;
  const int64_t step = std::max<int64_t>(settings.step, 1);
  const int64_t half = length / 2;
  const CorrelationSums sums(source + first, length, other, count);
  for (int64_t k = 0; k < count - length; k += step) {
    const CorrelationSums::Estimate estimate = sums.At(k);
    const bool surelyKept = estimate.r && (*estimate.r - estimate.error >= settings.upper ||
                                           *estimate.r + estimate.error <= settings.lower);
    const bool surelyDropped =
        estimate.r && *estimate.r - estimate.error > settings.lower && *estimate.r + estimate.error < settings.upper;
    // Where the rounding could matter to what is written, the shift's own sums decide.
    const bool settled = estimate.r ? surelyDropped || (estimate.certain && surelyKept) : estimate.certain;
    const std::optional<double> r = settled ? estimate.r : Pearson(source + first, other + k, length);
    if (!r) {
      out[static_cast<size_t>(k + half)] = kUndefinedValue;
    } else if (*r >= settings.upper || *r <= settings.lower) {
      out[static_cast<size_t>(k + half)] = *r;
    }
  }
  return out;
}

HodogramQuantities Hodogram(const double* x, const double* y, int64_t count) {
  HodogramQuantities h;
  h.area.reserve(static_cast<size_t>(count));
  h.magnitude.reserve(static_cast<size_t>(count));
  double area = 0;
  const auto usable = [&](int64_t j) { return IsUsable(x[j]) && IsUsable(y[j]); };
  for (int64_t j = 0; j < count; ++j) {
    // A fill value would carry its size into every later area: such a point is undefined
    // and the step to it adds nothing.
    if (!usable(j)) {
      h.area.push_back(kUndefinedValue);
      h.magnitude.push_back(kUndefinedValue);
      continue;
    }
    int64_t next = std::min(j + 1, count - 1);
    if (!usable(next)) next = j;
    const double r1 = std::hypot(x[j], y[j]), r2 = std::hypot(x[next], y[next]);
    area += 0.5 * (r1 + r2) * (std::atan2(x[next], y[next]) - std::atan2(x[j], y[j]));
    h.area.push_back(area);
    h.magnitude.push_back(r1);
  }
  return h;
}

}  // namespace tavlin
