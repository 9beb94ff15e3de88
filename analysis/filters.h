#pragma once
// Smoothing filters over one column of values (running average, Gaussian, running median),
// the points-per-period step of the filter command and the time derivative.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/kernel_result.h"

namespace tavlin {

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

// Mean of the `window` values around each point (indices i - window/2 ... i - window/2 +
// window - 1, clamped to the data), over the values that take part; 1e99 where none does
// and everywhere for a window below 1. One pass: a compensated sliding sum.
KernelResult RunningAverage(const double* values, int64_t count, int64_t window);

// Gaussian mask of truncate(N x sigma) points (made odd), weights exp(-((j-h)/sigma)^2/2) /
// (sqrt(6.28318) sigma) not renormalised, indices mirrored at the ends. Refused with
// "Gaussian mask too large!" when the half width h is at or above the count, and for a
// sigma that is not positive.
KernelResult GaussianFilter(const double* values, int64_t count, int64_t pointsPerPeriod, double sigma);

// Median of the valid values (taking part and not NaN) among the `window` values around
// each point, clamped as the running average; 1e99 where none is valid. A sliding
// sorted window of the valid values (docs/running-median.md).
KernelResult RunningMedian(const double* values, int64_t count, int64_t window);

// out[0] = 0, out[i] = (y[i] - y[i-1]) / (t[i] - t[i-1]).
std::vector<double> Derivative(const double* times, const double* values, int64_t count);

}  // namespace tavlin
