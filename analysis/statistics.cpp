/*
 * Computes summary figures, mean removal, correlation and hodogram quantities over plain arrays
 * that may contain fill values. Each function filters values as it reads them, so callers need not
 * compact their data first. ComputeStatistics filters with TakesPart and the others with IsUsable;
 * the two tests are not interchangeable.
 */
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/fill_values.h"

namespace tavlin {

std::optional<SeriesStatistics> ComputeStatistics(const double* values, int64_t count) {
  SeriesStatistics s;
  double sum = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!TakesPart(values[i])) continue;
    // The first value that takes part seeds both extremes. Starting from 0 would report a minimum
    // of 0 for the series 5, 7.
    if (s.count == 0) s.minimum = s.maximum = values[i];
    ++s.count;
    sum += values[i];
    s.minimum = std::min(s.minimum, values[i]);
    s.maximum = std::max(s.maximum, values[i]);
  }
  if (s.count == 0) return std::nullopt;
  s.mean = sum / static_cast<double>(s.count);
  // The deviation needs the finished mean, hence the second pass with the same filter. For 2, 4, 6
  // the squares add up to 8 and the result is sqrt(8 / 3), about 1.63.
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
  // The mean is complete before the first value changes, since the array is overwritten in place.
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
    // Each difference is taken before its mean moves and multiplied by the distance from the mean
    // after it. For x = 1, 3 and y = 2, 6 the second pair gives sxx = 2, syy = 8 and sxy = 4, so r
    // = 1.
    const double dx = x[i] - meanX;
    meanX += dx / n;
    const double dy = y[i] - meanY;
    meanY += dy / n;
    sxx += dx * (x[i] - meanX);
    syy += dy * (y[i] - meanY);
    sxy += dx * (y[i] - meanY);
  }
  // Written as negated comparisons so that a NaN spread is refused along with a zero one.
  if (n < 2 || !(sxx > 0) || !(syy > 0)) return std::nullopt;
  // Rounding can push the quotient slightly beyond 1 in magnitude.
  return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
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
    // The last point, and a point before an unusable one, is paired with itself: its angle change
    // is zero and the running area stays as it was.
    int64_t next = std::min(j + 1, count - 1);
    if (!usable(next)) next = j;
    const double r1 = std::hypot(x[j], y[j]), r2 = std::hypot(x[next], y[next]);
    // Mean radius times the change in angle, the angle being measured from the y axis. From (0, 1)
    // to (1, 0) this adds 0.5 * 2 * pi / 2, about 1.57, and that step is already included in the
    // area of its starting point.
    area += 0.5 * (r1 + r2) * (std::atan2(x[next], y[next]) - std::atan2(x[j], y[j]));
    h.area.push_back(area);
    h.magnitude.push_back(r1);
  }
  return h;
}

}  // namespace tavlin
