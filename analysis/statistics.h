#pragma once
// Summary statistics, mean removal, sliding correlation and hodogram quantities.
#include <cstdint>
#include <optional>
#include <vector>

namespace tavlin {

struct KernelProgress;

struct SeriesStatistics {
  int64_t count = 0;  // values that took part
  double mean = 0, standardDeviation = 0, minimum = 0, maximum = 0;
};

// Over the values that take part (all but finite values of magnitude >= 1e30): mean,
// population standard deviation, minimum and maximum. No value: std::nullopt ("no data").
std::optional<SeriesStatistics> ComputeStatistics(const double* values, int64_t count);

// Subtracts the mean of the usable values (finite, magnitude below 1e30) from each of them;
// the others stay. False, and nothing changed, when there is no usable value.
bool SubtractMean(double* values, int64_t count);

struct CorrelationSettings {
  int64_t step = 1;     // shift between tries (below 1 counts as 1)
  double upper = 0.9;   // kept when r >= upper
  double lower = -0.9;  // or r <= lower
};

// How a sliding correlation's coefficients were found: the shifts it tried, and those of them
// whose coefficient came from their own one-pass sums (`Pearson`) rather than from the
// transforms, because the bound of the transforms' rounding left a doubt.
struct CorrelationCounts {
  int64_t shifts = 0;
  int64_t ownSums = 0;
};

// Slides source[first .. first + length - 1] along other[0 .. count - 1] in steps; at each
// shift k < count - length the Pearson coefficient of the pairs of usable values is stored
// at k + length / 2 when it passes a threshold, and 1e99 (undefined) when the shift has no
// coefficient (fewer than 2 usable pairs, or no spread). Everything else is 0. All shifts
// come from transforms of the segment and of blocks of the series, on the analysis
// threads, whatever the thresholds keep; a written coefficient is within 1e-12 of the
// shift's own `Pearson` (docs/correlation.md). With a progress window the bar follows the
// shifts and Cancel stops the run, which then returns no values. `counts`, when given, says
// how the coefficients were found.
std::vector<double> SlidingCorrelation(const double* source, int64_t sourceCount, int64_t first, int64_t length,
                                       const double* other, int64_t count, const CorrelationSettings& settings,
                                       KernelProgress* progress = nullptr, CorrelationCounts* counts = nullptr);

// Pearson coefficient of the usable pairs; std::nullopt without 2 pairs or without spread.
std::optional<double> Pearson(const double* x, const double* y, int64_t count);

struct HodogramQuantities {
  std::vector<double> area, magnitude;
};

// Magnitude[j] = |(x[j], y[j])|; Area[j] = running sum of 0.5 (r1 + r2) (a2 - a1) with
// a = atan2(x, y) of the point and the next one (the last point with itself). A point
// with a fill value gets 1e99 in both and the step to it adds no area.
HodogramQuantities Hodogram(const double* x, const double* y, int64_t count);

}  // namespace tavlin
