/*
 * Fits polynomials by least squares, over a whole series or a moving window, and builds an
 * end-tapered straight line. PolynomialFit allocates the output and the pair buffers, then
 * FitWindows steps through the windows while WindowFitter gathers valid pairs, solves and
 * evaluates. The fitter writes straight into PolynomialFit's result, so both allocations must come
 * before the first Fit. A cancel or memory failure travels back as false with the reason kept in
 * the fitter, and the partial result is dropped for an empty one. TaperFit shares none of this and
 * solves its line in closed form.
 */
#include "analysis/fits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/fill_values.h"
#include "platform/progress.h"
#include "platform/try_allocate.h"

namespace tavlin {

LeastSquaresFit LeastSquaresPolynomial(const double* x, const double* y, int64_t pairs, int terms) {
  const auto n = static_cast<size_t>(terms);
  const auto m = static_cast<size_t>(pairs);
  LeastSquaresFit fit;
  fit.coefficients.assign(n, 0.0);
  // The early returns rely on the zeros just assigned: coefficients stay 0 until back
  // substitution.
  if (m < n || n == 0) return fit;
  // Householder QR of the Vandermonde columns x^k, each scaled to unit length: the normal
  // equations square the condition number and lose a degree-10 fit entirely.
  std::vector<double> a, rhs, scale(n, 0.0);
  if (!TryAllocate(a, m * n) || !TryAllocate(rhs, m)) {
    fit.memoryShort = true;
    return fit;
  }
  std::copy(y, y + pairs, rhs.begin());
  for (size_t i = 0; i < m; ++i) {
    double power = 1.0;
    for (size_t k = 0; k < n; ++k) {
      // Stored column by column, x^k at a[k * m] onward, so a reflection can run over one
      // contiguous column.
      a[k * m + i] = power;
      power *= x[i];
    }
  }
  for (size_t k = 0; k < n; ++k) {
    double norm = 0;
    for (size_t i = 0; i < m; ++i) norm += a[k * m + i] * a[k * m + i];
    // A zero column gets scale 0, stays zero, and is caught below as dependent.
    scale[k] = norm > 0 ? 1.0 / std::sqrt(norm) : 0.0;
    for (size_t i = 0; i < m; ++i) a[k * m + i] *= scale[k];
  }
  std::vector<double> diagonal(n);
  for (size_t k = 0; k < n; ++k) {
    double* column = &a[k * m];
    double norm = 0;
    for (size_t i = k; i < m; ++i) norm += column[i] * column[i];
    norm = std::sqrt(norm);
    // The columns started at unit length, so this limit is relative and does not depend on the
    // units of x.
    if (norm < 1e-13) return fit;  // columns dependent: no unique polynomial
    // Alpha takes the sign opposite to column[k], so the subtraction adds magnitudes and loses no
    // digits. A column (3, 4) has norm 5, alpha -5, v = (8, 4) and vv = 80 = 64 + 16.
    const double alpha = column[k] > 0 ? -norm : norm;
    column[k] -= alpha;                        // v = column - alpha e_k, applied as I - 2 v v^T / (v^T v)
    const double vv = -2 * alpha * column[k];  // v^T v = 2 norm^2 - 2 alpha x_k
    // The diagonal of R needs its own array because column[k] now holds the head of v.
    diagonal[k] = alpha;
    const auto reflect = [&](double* target) {
      double dot = 0;
      for (size_t i = k; i < m; ++i) dot += column[i] * target[i];
      const double factor = 2 * dot / vv;
      for (size_t i = k; i < m; ++i) target[i] -= factor * column[i];
    };
    for (size_t j = k + 1; j < n; ++j) reflect(&a[j * m]);
    // The right-hand side takes the same reflections as the columns, which makes its first n
    // entries the triangular system's right side.
    reflect(rhs.data());
  }
  // Back substitution from the last term down; row k of R lies at a[j * m + k] for j > k, above
  // the stored reflection vectors.
  for (size_t k = n; k-- > 0;) {
    double value = rhs[k];
    for (size_t j = k + 1; j < n; ++j) value -= a[j * m + k] * fit.coefficients[j];
    fit.coefficients[k] = value / diagonal[k];
  }
  // The solution belongs to the scaled columns; multiplying by the same factors gives the
  // coefficients of the plain powers of x.
  for (size_t k = 0; k < n; ++k) fit.coefficients[k] *= scale[k];
  double chi = 0;
  for (size_t i = 0; i < m; ++i) {
    double model = 0;
    for (size_t k = n; k-- > 0;) model = model * x[i] + fit.coefficients[k];
    chi += (y[i] - model) * (y[i] - model);
  }
  // With as many pairs as terms there are no degrees of freedom left, and the division would be by
  // zero.
  fit.chiSquare = pairs > terms ? chi / static_cast<double>(pairs - terms) : 0.0;
  return fit;
}

namespace {

// Reports each time another 1000 records have entered the windows.
class PointTicker {
 public:
  static constexpr int64_t kPointsPerStep = 1000;

  PointTicker(Progress& progress, int64_t count) : progress_(progress) {
    progress.SetRange(0, static_cast<int>(count / kPointsPerStep + 2));
    progress.SetStep(1);
    progress.SetPos(0);
  }

  // False once Cancel was pressed.
  bool Reached(int64_t point) {
    // One call moves the bar at most one step, so records must be passed singly and in rising
    // order. A series of 2500 records steps at 1000 and 2000.
    if (point < next_) return true;
    next_ += kPointsPerStep;
    progress_.SetStatus("Processing point " + std::to_string(point));
    progress_.StepIt();
    return !progress_.CheckCancel();
  }

 private:
  Progress& progress_;
  int64_t next_ = kPointsPerStep;
};

enum class FitStop { None, Cancelled, MemoryShort };

// Fits records [begin, end) and sets the output for records [setBegin, setEnd); records from
// `entering` on are new to the windows and counted by the ticker.
class WindowFitter {
 public:
  WindowFitter(const double* times, const double* values, int terms, PolynomialFitResult& result, bool keep,
               PointTicker& ticker)
      : times_(times), values_(values), terms_(terms), result_(result), keep_(keep), ticker_(ticker) {}

  // Room for the pairs of the largest window; false when memory is short.
  bool Reserve(int64_t window) {
    // Fit writes the buffers without a bounds check, so this size must cover the longest window
    // passed to it.
    return TryAllocate(x_, static_cast<size_t>(window)) && TryAllocate(y_, static_cast<size_t>(window));
  }

  // False when the fit stopped (stop() says why).
  bool Fit(int64_t begin, int64_t end, int64_t setBegin, int64_t setEnd, int64_t entering) {
    double origin = 0;
    bool haveOrigin = false;
    size_t pairs = 0;
    for (int64_t r = begin; r < end; ++r) {
      if (r >= entering && !ticker_.Reached(r)) return Stop(FitStop::Cancelled);
      if (!TakesPart(times_[r])) continue;
      // The origin is the first valid time even if its value is missing; small offsets keep the
      // high powers manageable.
      if (!haveOrigin) {
        origin = times_[r];
        haveOrigin = true;
      }
      if (TakesPart(values_[r])) {
        x_[pairs] = times_[r] - origin;
        y_[pairs] = values_[r];
        ++pairs;
      }
    }
    double* out = result_.values.data();
    // Such a window stores no coefficients, so positions in windowCoefficients need not match
    // window numbers.
    if (static_cast<int64_t>(pairs) <= terms_) {
      std::fill(out + setBegin, out + setEnd, kUndefinedValue);
      return true;
    }
    const LeastSquaresFit fit = LeastSquaresPolynomial(x_.data(), y_.data(), static_cast<int64_t>(pairs), terms_);
    if (fit.memoryShort) return Stop(FitStop::MemoryShort);
    // Every window's coefficients of a long series take more memory than its values.
    if (keep_ && !TryAllocating([&] { result_.windowCoefficients.push_back(fit.coefficients); })) {
      return Stop(FitStop::MemoryShort);
    }
    // Overwritten by each solved window, so it describes the whole series only when a single
    // window covers everything.
    result_.wholeSeries = fit;
    // Taking both minimum and maximum lets the times run backwards too.
    const double low = std::min(x_[0], x_[pairs - 1]), high = std::max(x_[0], x_[pairs - 1]);
    for (int64_t r = setBegin; r < setEnd; ++r) {
      const double x = times_[r] - origin;
      // Written as a negated range test so that a NaN offset is also left undefined. A record with
      // a valid time but a missing value still gets the polynomial's value.
      if (!TakesPart(times_[r]) || !(x >= low && x <= high)) {
        out[r] = kUndefinedValue;
        continue;
      }
      double value = 0;
      for (int k = terms_ - 1; k >= 0; --k) value = value * x + fit.coefficients[static_cast<size_t>(k)];
      out[r] = value;
    }
    return true;
  }

  FitStop stop() const { return stop_; }

 private:
  bool Stop(FitStop why) {
    stop_ = why;
    return false;
  }

  const double* times_;
  const double* values_;
  int terms_;
  PolynomialFitResult& result_;
  bool keep_;
  PointTicker& ticker_;
  std::vector<double> x_, y_;
  FitStop stop_ = FitStop::None;
};

// Runs the windows over the series: false when the fitter stopped.
bool FitWindows(WindowFitter& fitter, int64_t count, int64_t window) {
  if (window >= count) return fitter.Fit(0, count, 0, count, 0);
  // The first window sets its first half and middle; each later full window its middle
  // record; the last window of window - 1 records the rest.
  const int64_t middle = window / 2;
  // For 10 records and a window of 5, this sets records 0 to 2, the loop sets 3 to 7, and the
  // final window over records 6 to 9 sets 8 and 9.
  if (!fitter.Fit(0, window, 0, middle + 1, 0)) return false;
  for (int64_t start = 1; start + window <= count; ++start) {
    // Only the last record of a shifted window is new, so the ticker counts it once although it
    // stays in later windows.
    if (!fitter.Fit(start, start + window, start + middle, start + middle + 1, start + window - 1)) return false;
  }
  const int64_t lastSet = count - window + middle + 1;
  // Windows of 1 or 2 leave no tail to set. Otherwise entering equals count, since these records
  // have already been counted.
  return lastSet >= count || fitter.Fit(count - window + 1, count, lastSet, count, count);
}

PolynomialFitResult StoppedFit(FitStop why) {
  PolynomialFitResult stopped;
  if (why == FitStop::Cancelled) stopped.cancelled = true;
  if (why == FitStop::MemoryShort) stopped.message = kPolynomialFitMemoryMessage;
  return stopped;
}

}  // namespace

PolynomialFitResult PolynomialFit(const double* times, const double* values, int64_t count, int64_t window, int degree,
                                  bool keepCoefficients, Progress& progress) {
  PolynomialFitResult result;
  if (degree > kMaxPolynomialDegree || degree < 0) {
    result.message = "Maximum order for the polynomial fit is 10.\nThe order specified was " + std::to_string(degree) +
                     ". Unable to perform fit.";
    return result;
  }
  if (count < 1) return result;
  PointTicker ticker(progress, count);
  WindowFitter fitter(times, values, degree + 1, result, keepCoefficients, ticker);
  // A window wider than the series holds at most count records, and a negative one needs no room.
  if (!TryAllocate(result.values, static_cast<size_t>(count)) ||
      !fitter.Reserve(std::clamp<int64_t>(window, 0, count))) {
    return StoppedFit(FitStop::MemoryShort);
  }
  // A window below 1 runs no fit and returns these undefined values.
  std::fill(result.values.begin(), result.values.end(), kUndefinedValue);
  if (window >= 1 && !FitWindows(fitter, count, window)) return StoppedFit(fitter.stop());
  progress.SetStatus("Cleaning up...");
  return result;
}

KernelResult TaperFit(const double* values, int64_t count, int64_t taper) {
  // A negative taper selects the same end points as its positive counterpart but skips the
  // amplitude scaling below.
  const int64_t ends = taper < 0 ? -taper : taper;
  if (ends == 0) return {};
  // The two ends may meet but not overlap: 10 points accept a taper of 5 and refuse 6.
  if (count / 2 < ends) {
    return KernelResult::Refusal(
        "Taper at ends must be less than half the number of points.\nYou specified a taper of " +
        std::to_string(taper) + " for " + std::to_string(count) + " points.\nUnable to continue...");
  }
  // Least-squares line through the valid end points, index as abscissa: b = Sxy / Sxx.
  double n = 0, sumI = 0, sumY = 0;
  for (int64_t i = 0; i < count; ++i) {
    if ((i < ends || i >= count - ends) && IsUsable(values[i])) {
      n += 1;
      sumI += static_cast<double>(i);
      sumY += values[i];
    }
  }
  KernelResult result;
  result.values.assign(static_cast<size_t>(count), kUndefinedValue);
  if (n == 0) return result;
  const double meanI = sumI / n, meanY = sumY / n;
  // Summing about the means in a second pass avoids subtracting large, nearly equal sums.
  double sxx = 0, sxy = 0;
  for (int64_t i = 0; i < count; ++i) {
    if ((i < ends || i >= count - ends) && IsUsable(values[i])) {
      sxx += (static_cast<double>(i) - meanI) * (static_cast<double>(i) - meanI);
      sxy += (static_cast<double>(i) - meanI) * (values[i] - meanY);
    }
  }
  // A single valid end point gives sxx = 0, and the line is then level through that point.
  const double slope = sxx > 0 ? sxy / sxx : 0.0;
  const double intercept = meanY - slope * meanI;
  // The check above keeps the divisor at half the count or more, so the factor never exceeds 2;
  // 100 points with a taper of 10 give 100 / 90.
  const double scale = taper >= 1 ? static_cast<double>(count) / static_cast<double>(count - taper) : 1.0;
  const double m = static_cast<double>(ends);
  for (int64_t j = 0; j < count; ++j) {
    // With 4 points at each end the weights rise 0, 0.146, 0.5, 0.854 and fall 1, 0.854, 0.5,
    // 0.146.
    double weight = 1.0;
    if (j < ends) {
      weight = 0.5 + 0.5 * std::cos((m + static_cast<double>(j)) * std::numbers::pi / m);
    } else if (j >= count - ends) {
      weight = 0.5 + 0.5 * std::cos(static_cast<double>(j - (count - ends)) * std::numbers::pi / m);
    }
    // The output is the weighted line itself, not the data, so positions with fill values receive
    // numbers too.
    result.values[static_cast<size_t>(j)] = (intercept + slope * static_cast<double>(j)) * weight * scale;
  }
  return result;
}

}  // namespace tavlin
