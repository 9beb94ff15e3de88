#pragma once
// Smoothing filters over one column of values (running average, Gaussian, running median),
// the points-per-period step of the filter command and the time derivative.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/kernel_progress.h"
#include "analysis/kernel_result.h"

namespace tavlin {

class Progress;

// floor(1 / ((t[1] - t[0]) x frequency)). Refused (message) when the times give no step
// (fewer than 2 records, t[1] <= t[0] or not finite) and when the result is below 1
// ("Resolution too low, please pick a different frequency.").
struct PointsPerPeriodResult {
  int64_t points = 0;
  std::string message;
};
PointsPerPeriodResult PointsPerPeriod(const double* times, int64_t count, double frequency);

// The time step t[1] - t[0], or 0 with kTimeStepMessage when there is none.
double TimeStep(const double* times, int64_t count, std::string& message);

// What the filters say when memory is short for their arrays.
inline constexpr const char* kRunningAverageMemoryMessage =
    "Unable to allocate sufficient memory to perform running average.";
inline constexpr const char* kRunningMedianMemoryMessage =
    "Unable to allocate sufficient memory to perform running median.";
inline constexpr const char* kGaussianMaskMessage = "Gaussian mask too large!";

// The progress window a filter runs under and the status text it shows there; without a
// window the filter reports nothing. The running average and the running median show the
// text, set the range 0 .. 100 and the position 0, move the bar one step every
// max(1, count / 100) points done and ask about Cancel as they go; the Gaussian shows the
// text and asks about Cancel but does not move the bar. A filter stopped by Cancel sets
// `cancelled` and returns no values (KernelProgress).
using FilterProgress = KernelProgress;

// Mean of the `window` values around each point (indices i - window/2 ... i - window/2 +
// window - 1, clamped to the data), over the values that take part; 1e99 where none does
// and everywhere for a window below 1. A compensated sliding sum per block of points
// (docs/running-median.md). Refused with "Unable to allocate sufficient memory to perform
// running average." when the result cannot be allocated.
KernelResult RunningAverage(const double* values, int64_t count, int64_t window, FilterProgress* progress = nullptr);

// Gaussian mask of truncate(N x sigma) points (made odd), weights exp(-((j-h)/sigma)^2/2) /
// (sqrt(6.28318) sigma) not renormalised, indices mirrored at the ends. Every value is
// weighed, fill values too. Refused with "Gaussian mask too large!" when the half width h
// is at or above the count or the mask or the result cannot be allocated, and for a sigma
// that is not positive.
KernelResult GaussianFilter(const double* values, int64_t count, int64_t pointsPerPeriod, double sigma,
                            FilterProgress* progress = nullptr);

// Median of the valid values (taking part and not NaN) among the `window` values around
// each point, clamped as the running average; 1e99 where none is valid. A sliding sorted
// window of the valid values per block of points (docs/running-median.md). Refused with
// "Unable to allocate sufficient memory to perform running median." when the result or the
// window cannot be allocated.
KernelResult RunningMedian(const double* values, int64_t count, int64_t window, FilterProgress* progress = nullptr);

// out[0] = 0, out[i] = (y[i] - y[i-1]) / (t[i] - t[i-1]).
std::vector<double> Derivative(const double* times, const double* values, int64_t count);

}  // namespace tavlin
