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

// Counts of value ranks in a binary indexed tree: insert, erase and the k-th smallest in
// O(log n).
class RankCounts {
 public:
  explicit RankCounts(size_t size) : tree_(size + 1, 0) {
    while (top_ * 2 <= size) top_ *= 2;
  }
  void Change(size_t rank, int64_t delta) {
    total_ += delta;
    for (size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  int64_t Total() const { return total_; }
  // Rank of the k-th smallest (1-based k).
  size_t Kth(int64_t k) const {
    size_t position = 0;
    for (size_t step = top_; step > 0; step /= 2) {
      if (position + step < tree_.size() && tree_[position + step] < k) {
        position += step;
        k -= tree_[position];
      }
    }
    return position;
  }

 private:
  std::vector<int64_t> tree_;
  size_t top_ = 1;
  int64_t total_ = 0;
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
  for (int64_t i = 0; i < count; ++i) {
    double sum = 0;
    if (i >= half && i + half < count) {
      const double* base = values + (i - half);
      for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * base[j];
    } else {
      for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * values[mirrored(i + j - half)];
    }
    result.values[static_cast<size_t>(i)] = sum;
  }
  return result;
}

KernelResult RunningMedian(const double* values, int64_t count, int64_t window) {
  KernelResult result;
  result.values.assign(static_cast<size_t>(count), kUndefinedValue);
  if (window < 1 || count < 1) return result;
  const auto valid = [](double v) { return TakesPart(v) && !std::isnan(v); };
  // Rank every valid value once; the window then holds ranks.
  std::vector<int64_t> order;
  order.reserve(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    if (valid(values[k])) order.push_back(k);
  }
  std::sort(order.begin(), order.end(),
            [values](int64_t a, int64_t b) { return values[a] < values[b] || (values[a] == values[b] && a < b); });
  std::vector<int64_t> rank(static_cast<size_t>(count), -1);
  std::vector<double> sorted(order.size());
  for (size_t r = 0; r < order.size(); ++r) {
    rank[static_cast<size_t>(order[r])] = static_cast<int64_t>(r);
    sorted[r] = values[order[r]];
  }
  RankCounts window_counts(order.size());
  SlideClampedWindow(
      count, window,
      [&](int64_t k, int64_t times) {
        if (rank[static_cast<size_t>(k)] >= 0)
          window_counts.Change(static_cast<size_t>(rank[static_cast<size_t>(k)]), times);
      },
      [&](int64_t k) {
        if (rank[static_cast<size_t>(k)] >= 0)
          window_counts.Change(static_cast<size_t>(rank[static_cast<size_t>(k)]), -1);
      },
      [&](int64_t i) {
        const int64_t n = window_counts.Total();
        if (n == 0) return;
        const double upper = sorted[window_counts.Kth(n / 2 + 1)];
        result.values[static_cast<size_t>(i)] = n % 2 ? upper : 0.5 * (sorted[window_counts.Kth(n / 2)] + upper);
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
