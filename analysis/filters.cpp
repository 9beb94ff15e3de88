#include "analysis/filters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/fill_values.h"
#include "analysis/sliding_sum.h"

namespace tavlin {

namespace {

// Walks a window of `window` indices i - window/2 + l (l = 0 .. window-1), each clamped to
// 0 .. count-1, over i = 0 .. count-1: add(index, times) for the first window, then one
// remove(index) and one add(index, 1) per step; emit(i) after each.
template <typename Add, typename Remove, typename Emit>
void SlideClampedWindow(int64_t count, int64_t window, Add add, Remove remove, Emit emit) {
  const int64_t half = window / 2;
  const int64_t low = -half;
  const int64_t high = window - 1 - half;
  if (low < 0) add(0, std::min<int64_t>(high, -1) - low + 1);
  for (int64_t k = std::max<int64_t>(low, 0); k <= std::min<int64_t>(high, count - 1); ++k) add(k, 1);
  if (high > count - 1) add(count - 1, high - std::max<int64_t>(low, count) + 1);
  const auto clamp = [count](int64_t k) { return std::clamp<int64_t>(k, 0, count - 1); };
  for (int64_t i = 0; i < count; ++i) {
    emit(i);
    if (i + 1 < count) {
      remove(clamp(i - half));
      add(clamp(i - half + window), 1);
    }
  }
}

// The valid values of a window in ascending order, with their multiplicities: a value is
// taken out and another put in by one shift of the values between their places, so a step
// costs two binary searches and a move of the values between the two (at most the window).
class SortedWindow {
 public:
  explicit SortedWindow(int64_t window) { values_.reserve(static_cast<size_t>(std::max<int64_t>(window, 0))); }
  void Insert(double v, int64_t times) {
    values_.insert(std::upper_bound(values_.begin(), values_.end(), v), static_cast<size_t>(times), v);
  }
  // Takes out one copy of `out` and puts in `in`; a null value is one that does not take part.
  void Replace(const double* out, const double* in) {
    if (out == nullptr) {
      if (in != nullptr) Insert(*in, 1);
      return;
    }
    const auto from = std::lower_bound(values_.begin(), values_.end(), *out);
    if (in == nullptr) {
      values_.erase(from);
      return;
    }
    const auto to = std::lower_bound(values_.begin(), values_.end(), *in);
    if (to > from) {
      std::move(from + 1, to, from);
      *(to - 1) = *in;
    } else {
      std::move_backward(to, from, from + 1);
      *to = *in;
    }
  }
  bool Empty() const { return values_.empty(); }
  // The middle value, or the mean of the two middle values of an even count.
  double Median() const {
    const size_t n = values_.size();
    const double upper = values_[n / 2];
    return n % 2 ? upper : 0.5 * (values_[n / 2 - 1] + upper);
  }

 private:
  std::vector<double> values_;
};

}  // namespace

double TimeStep(const double* times, int64_t count, std::string& message) {
  const double step = count >= 2 ? times[1] - times[0] : 0.0;
  if (!(step > 0) || !std::isfinite(step)) {
    message = kTimeStepMessage;
    return 0.0;
  }
  return step;
}

PointsPerPeriodResult PointsPerPeriod(const double* times, int64_t count, double frequency) {
  PointsPerPeriodResult result;
  const double step = TimeStep(times, count, result.message);
  if (step == 0.0) return result;
  const double points = std::floor(1.0 / (step * frequency));
  if (!(points >= 1)) {
    result.message = "Resolution too low, please pick a different frequency.";
    return result;
  }
  result.points = points > 4e18 ? int64_t{4'000'000'000'000'000'000} : static_cast<int64_t>(points);
  return result;
}

KernelResult RunningAverage(const double* values, int64_t count, int64_t window) {
  KernelResult result;
  result.values.assign(static_cast<size_t>(count), kUndefinedValue);
  if (window < 1 || count < 1) return result;
  SlidingSum sum;
  SlideClampedWindow(
      count, window,
      [&](int64_t k, int64_t times) {
        if (TakesPart(values[k])) sum.Add(values[k], times);
      },
      [&](int64_t k) {
        if (TakesPart(values[k])) sum.Remove(values[k]);
      },
      [&](int64_t i) { result.values[static_cast<size_t>(i)] = sum.Mean(); });
  return result;
}

KernelResult GaussianFilter(const double* values, int64_t count, int64_t pointsPerPeriod, double sigma) {
  if (!(sigma > 0)) return KernelResult::Refusal("The sigma of a Gaussian filter must be greater than 0.");
  const double length = std::trunc(static_cast<double>(pointsPerPeriod) * sigma);
  if (!(length < 2.0 * static_cast<double>(count) + 1)) return KernelResult::Refusal("Gaussian mask too large!");
  int64_t mask = static_cast<int64_t>(length);
  if (mask % 2 == 0) ++mask;
  const int64_t half = (mask - 1) / 2;
  // One reflection at each end must stay inside the data.
  if (half >= count) return KernelResult::Refusal("Gaussian mask too large!");
  std::vector<double> weights(static_cast<size_t>(mask));
  for (int64_t j = 0; j < mask; ++j) {
    const double z = static_cast<double>(j - half) / sigma;
    const double w = std::exp(-0.5 * z * z) / (std::sqrt(6.28318) * sigma);
    weights[static_cast<size_t>(j)] = w < 1e-13 ? 0.0 : w;
  }
  const auto mirrored = [count](int64_t k) {
    if (k < 0) k = -k - 1;
    if (k > count - 1) k = 2 * count - k - 1;
    return k;
  };
  KernelResult result;
  result.values.resize(static_cast<size_t>(count));
  const auto atEdge = [&](int64_t i) {
    double sum = 0;
    for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * values[mirrored(i + j - half)];
    result.values[static_cast<size_t>(i)] = sum;
  };
  const int64_t interiorEnd = std::max<int64_t>(half, count - half);
  for (int64_t i = 0; i < std::min(half, count); ++i) atEdge(i);
  // Inside, kLanes outputs at once, each summed in the same order as alone (the same bits):
  // the lanes, not the terms of one sum, are what the processor runs side by side.
  constexpr int64_t kLanes = 8;
  int64_t i = half;
  for (; i + kLanes <= interiorEnd; i += kLanes) {
    double sums[kLanes] = {};
    const double* base = values + (i - half);
    for (int64_t j = 0; j < mask; ++j) {
      const double w = weights[static_cast<size_t>(j)];
      for (int64_t lane = 0; lane < kLanes; ++lane) sums[lane] += w * base[j + lane];
    }
    std::copy(sums, sums + kLanes, result.values.begin() + i);
  }
  for (; i < interiorEnd; ++i) {
    double sum = 0;
    const double* base = values + (i - half);
    for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * base[j];
    result.values[static_cast<size_t>(i)] = sum;
  }
  for (i = std::max(interiorEnd, std::min(half, count)); i < count; ++i) atEdge(i);
  return result;
}

KernelResult RunningMedian(const double* values, int64_t count, int64_t window) {
  KernelResult result;
  result.values.assign(static_cast<size_t>(count), kUndefinedValue);
  if (window < 1 || count < 1) return result;
  const auto valid = [values](int64_t k) {
    return TakesPart(values[k]) && !std::isnan(values[k]) ? values + k : nullptr;
  };
  SortedWindow sorted(window);
  const double* leaving = nullptr;
  bool sliding = false;  // the first window is built; each step then replaces one value
  SlideClampedWindow(
      count, window,
      [&](int64_t k, int64_t times) {
        if (sliding) {
          sorted.Replace(leaving, valid(k));
        } else if (valid(k) != nullptr) {
          sorted.Insert(values[k], times);
        }
      },
      [&](int64_t k) { leaving = valid(k); },
      [&](int64_t i) {
        sliding = true;
        if (!sorted.Empty()) result.values[static_cast<size_t>(i)] = sorted.Median();
      });
  return result;
}

std::vector<double> Derivative(const double* times, const double* values, int64_t count) {
  std::vector<double> out(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0);
  for (int64_t i = 1; i < count; ++i)
    out[static_cast<size_t>(i)] = (values[i] - values[i - 1]) / (times[i] - times[i - 1]);
  return out;
}

}  // namespace tavlin
