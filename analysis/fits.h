#pragma once
// Least-squares models of one series: polynomials over the whole series or a moving
// window, and the end-tapered straight line.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/kernel_result.h"

namespace tavlin {

class Progress;

inline constexpr int kMaxPolynomialDegree = 10;
inline constexpr const char* kPolynomialFitMemoryMessage =
    "Unable to allocate sufficient memory to perform polynomial fit";

struct LeastSquaresFit {
  std::vector<double> coefficients;  // a[0] + a[1] x + ... ; all 0 for a singular system
  double chiSquare = 0;
  bool memoryShort = false;  // the working matrix could not be had; coefficients all 0
};

// Least squares of `terms` coefficients, weights 1, by a QR factorisation of the scaled
// Vandermonde matrix (docs/polynomial-fit.md). chiSquare = sum of squared residuals /
// (pairs - terms). Dependent columns (fewer distinct abscissae than terms) give all 0.
// The working matrix holds pairs x terms doubles.
LeastSquaresFit LeastSquaresPolynomial(const double* x, const double* y, int64_t pairs, int terms);

struct PolynomialFitResult {
  std::vector<double> values;  // empty when refused or cancelled
  std::string message;
  bool cancelled = false;
  // With keepCoefficients: the coefficients of every fitted window, in order.
  std::vector<std::vector<double>> windowCoefficients;
  // The fit over the whole series (window >= count).
  LeastSquaresFit wholeSeries;
};

// Each point gets the polynomial fitted to the window of `window` records around it (the
// first window for the first half window, the last window of window - 1 records for the
// end; window >= count: one fit over everything). Times are shifted to the window's first
// valid time; 1e99 where a window has no more valid pairs than terms, and at points whose
// time is a fill value or lies outside the fitted times.
// Progress: the range 0 .. count/1000 + 2, a step and "Processing point %d" each time
// another 1000 records have entered the windows, then "Cleaning up..."; Cancel is checked at
// each step.
PolynomialFitResult PolynomialFit(const double* times, const double* values, int64_t count, int64_t window, int degree,
                                  bool keepCoefficients, Progress& progress);

// A straight line fitted to the `taper` points at each end (index as abscissa, fill values
// left out), tapered to 0 by half cosines over those ends.
KernelResult TaperFit(const double* values, int64_t count, int64_t taper);

}  // namespace tavlin
