#include "analysis/filters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "analysis/analysis_tasks.h"
#include "analysis/fill_values.h"
#include "analysis/sliding_sum.h"
#include "platform/try_allocate.h"
#include "platform/worker_rounds.h"

namespace tavlin {

namespace {

// Blocks of the running average: long enough that summing a window afresh in each costs a
// small part of the block.
int64_t AverageBlockSize(int64_t count, int64_t window) {
  constexpr int64_t kWindowsPerBlock = 16;
  if (window >= count / kWindowsPerBlock) return std::max<int64_t>(count, 1);
  return std::max<int64_t>(1 << 16, window * kWindowsPerBlock);
}

// Blocks of the running median: a step of the sorted window costs a binary search and a
// move of up to the window, so sorting a window afresh costs about as much as a few hundred
// steps whatever its length. A window longer than the series (mostly its end values again
// and again) is held once, not by every thread.
int64_t MedianBlockSize(int64_t count, int64_t window) {
  return window >= count ? std::max<int64_t>(count, 1) : int64_t{1} << 15;
}

// The Gaussian has nothing to start afresh in a block.
constexpr int64_t kGaussianBlockSize = 1 << 15;

// The window of point i is the indices i - window/2 + l (l = 0 .. window-1), each clamped
// to 0 .. count-1: calls add(index, times) for each index of the window of point `first`,
// the clamped ends once with their multiplicity.
template <typename Add>
void AddClampedWindow(int64_t count, int64_t window, int64_t first, Add add) {
  const int64_t low = first - window / 2;
  const int64_t high = low + window - 1;
  if (low < 0) add(0, std::min<int64_t>(high, -1) - low + 1);
  for (int64_t k = std::max<int64_t>(low, 0); k <= std::min<int64_t>(high, count - 1); ++k) add(k, 1);
  if (high > count - 1) add(count - 1, high - std::max<int64_t>(low, count) + 1);
}

// The index leaving the window after point i and the one entering it.
struct WindowStep {
  int64_t out, in;
};
WindowStep StepAfter(int64_t i, int64_t count, int64_t window) {
  const int64_t out = i - window / 2;
  return {std::clamp<int64_t>(out, 0, count - 1), std::clamp<int64_t>(out + window, 0, count - 1)};
}

bool AllUsable(const double* values, int64_t count) {
  bool usable = true;
  for (int64_t k = 0; k < count; ++k) usable &= IsUsable(values[k]);
  return usable;
}

// Running average of the points first .. last-1 when every value its windows reach is
// usable: each window holds `window` values, and the sum needs no checks.
void AverageOfUsableValues(const double* values, int64_t count, int64_t window, int64_t first, int64_t last,
                           double* out) {
  FiniteSlidingSum sum;
  AddClampedWindow(count, window, first, [&](int64_t k, int64_t times) { sum.Add(values[k], times); });
  const auto size = static_cast<double>(window);
  const int64_t half = window / 2;
  for (int64_t i = first;; ++i) {
    out[i] = sum.Total() / size;
    if (i + 1 == last) break;
    if (i >= half && i - half + window < count) {  // inside the series: no clamping
      sum.Replace(values[i - half], values[i - half + window]);
    } else {
      const WindowStep step = StepAfter(i, count, window);
      sum.Replace(values[step.out], values[step.in]);
    }
  }
}

// Running average of the points first .. last-1 with fill and non-finite values about.
void AverageOfAnyValues(const double* values, int64_t count, int64_t window, int64_t first, int64_t last, double* out) {
  SlidingSum sum;
  AddClampedWindow(count, window, first, [&](int64_t k, int64_t times) {
    if (TakesPart(values[k])) sum.Add(values[k], times);
  });
  for (int64_t i = first; i < last; ++i) {
    out[i] = sum.Mean();
    if (i + 1 == last) break;
    const WindowStep step = StepAfter(i, count, window);
    if (step.out == step.in) continue;
    if (TakesPart(values[step.out])) sum.Remove(values[step.out]);
    if (TakesPart(values[step.in])) sum.Add(values[step.in], 1);
  }
}

// The valid values of a window (taking part and not NaN: a NaN has no order) in ascending
// order, the clamped ends as many times as they occur, in an array of the window's length.
// A step takes one value out and puts one in: two binary searches find their places and
// the values between the two places move by one.
class SortedWindow {
 public:
  explicit SortedWindow(double* storage) : values_(storage) {}

  static bool Valid(double v) { return TakesPart(v) && !std::isnan(v); }

  // The window of point `first`.
  void Fill(const double* values, int64_t count, int64_t window, int64_t first) {
    size_ = 0;
    AddClampedWindow(count, window, first, [&](int64_t k, int64_t times) {
      if (!Valid(values[k])) return;
      std::fill_n(values_ + size_, times, values[k]);
      size_ += static_cast<size_t>(times);
    });
    std::sort(values_, values_ + size_);
  }

  // Takes out one copy of `out` and puts in `in`, each only when valid.
  void Replace(double out, double in) {
    const bool outValid = Valid(out), inValid = Valid(in);
    if (outValid && inValid) {
      const size_t from = Place(out), to = Place(in);
      if (to > from) {
        std::memmove(values_ + from, values_ + from + 1, (to - from - 1) * sizeof(double));
        values_[to - 1] = in;
      } else {
        std::memmove(values_ + to + 1, values_ + to, (from - to) * sizeof(double));
        values_[to] = in;
      }
    } else if (outValid) {
      const size_t from = Place(out);
      std::memmove(values_ + from, values_ + from + 1, (--size_ - from) * sizeof(double));
    } else if (inValid) {
      const size_t to = Place(in);
      std::memmove(values_ + to + 1, values_ + to, (size_++ - to) * sizeof(double));
      values_[to] = in;
    }
  }

  bool Empty() const { return size_ == 0; }
  // The middle value, or the mean of the two middle values of an even count.
  double Median() const {
    const double upper = values_[size_ / 2];
    return size_ % 2 ? upper : 0.5 * (values_[size_ / 2 - 1] + upper);
  }

 private:
  // The place of the first value not below v.
  size_t Place(double v) const { return static_cast<size_t>(std::lower_bound(values_, values_ + size_, v) - values_); }

  double* values_;
  size_t size_ = 0;
};

// Running median of the points first .. last-1 by a sorted window kept in `storage`.
void MedianBySortedWindow(const double* values, int64_t count, int64_t window, int64_t first, int64_t last,
                          double* storage, double* out) {
  SortedWindow sorted(storage);
  sorted.Fill(values, count, window, first);
  for (int64_t i = first; i < last; ++i) {
    out[i] = sorted.Empty() ? kUndefinedValue : sorted.Median();
    if (i + 1 == last) break;
    const WindowStep step = StepAfter(i, count, window);
    if (step.out != step.in) sorted.Replace(values[step.out], values[step.in]);
  }
}

// A short window whose values are all valid is sorted afresh at each point by a sorting
// network, several points at a time side by side: no branch depends on the values
// (docs/running-median.md).
constexpr int kLongestNetwork = 16;

// Puts the smaller of the values at `low` and `high` at `low` and the larger at `high`,
// each only when something after needs it.
struct Comparator {
  int low = 0, high = 0;
  bool min = true, max = true;
};

struct MedianNetwork {
  std::array<Comparator, 64> comparators{};
  int size = 0;
};

// Batcher's odd-even merge sort for the next power of two, less the comparators that reach
// past n (the missing inputs would be +infinity, which no comparator moves) and those that
// neither middle value depends on.
constexpr MedianNetwork MakeMedianNetwork(int n) {
  MedianNetwork all;
  int length = 1;
  while (length < n) length *= 2;
  for (int p = 1; p < length; p *= 2) {
    for (int k = p; k >= 1; k /= 2) {
      for (int j = k % p; j + k < length; j += 2 * k) {
        for (int i = 0; i < k && i + j + k < n; ++i) {
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) all.comparators[all.size++] = {i + j, i + j + k};
        }
      }
    }
  }
  bool needed[kLongestNetwork] = {};
  needed[(n - 1) / 2] = needed[n / 2] = true;
  MedianNetwork kept;
  for (int c = all.size - 1; c >= 0; --c) {
    Comparator comparator = all.comparators[c];
    comparator.min = needed[comparator.low];
    comparator.max = needed[comparator.high];
    if (!comparator.min && !comparator.max) continue;
    needed[comparator.low] = needed[comparator.high] = true;
    kept.comparators[kept.size++] = comparator;
  }
  std::reverse(kept.comparators.begin(), kept.comparators.begin() + kept.size);
  return kept;
}

template <int N>
inline constexpr MedianNetwork kMedianNetwork = MakeMedianNetwork(N);

// Two points side by side (SSE2, every x86-64) or four (AVX2).
using TwoLanes = double __attribute__((vector_size(16)));
using FourLanes = double __attribute__((vector_size(32)));

template <Comparator C, typename Lanes>
[[gnu::always_inline]] inline void Compare(Lanes* v) {
  const Lanes a = v[C.low], b = v[C.high];
  if constexpr (C.min) v[C.low] = a < b ? a : b;
  if constexpr (C.max) v[C.high] = a < b ? b : a;
}

template <int N, typename Lanes, size_t... C>
[[gnu::always_inline]] inline void SortForMedian(Lanes* v, std::index_sequence<C...>) {
  (Compare<kMedianNetwork<N>.comparators[C]>(v), ...);
}

// Medians of the points first .. last-1 (at least one vector's worth), whose windows of N
// values lie inside the series and hold valid values only.
template <int N, typename Lanes>
[[gnu::always_inline]] inline void NetworkMedians(const double* values, int64_t first, int64_t last, double* out) {
  constexpr auto kWidth = static_cast<int64_t>(sizeof(Lanes) / sizeof(double));
  for (int64_t i = first;; i += kWidth) {
    i = std::min(i, last - kWidth);  // the last points again with a few before them
    Lanes v[N];
    for (int l = 0; l < N; ++l) std::memcpy(&v[l], values + i - N / 2 + l, sizeof(Lanes));
    SortForMedian<N>(v, std::make_index_sequence<kMedianNetwork<N>.size>{});
    const Lanes median = N % 2 ? v[N / 2] : 0.5 * (v[N / 2 - 1] + v[N / 2]);
    std::memcpy(out + i, &median, sizeof(Lanes));
    if (i + kWidth == last) break;
  }
}

template <int N>
void MedianByNetwork(const double* values, int64_t first, int64_t last, double* out) {
  NetworkMedians<N, TwoLanes>(values, first, last, out);
}

template <int N>
[[gnu::target("avx2")]] void MedianByWideNetwork(const double* values, int64_t first, int64_t last, double* out) {
  NetworkMedians<N, FourLanes>(values, first, last, out);
}

// The fewest points worth a network run: a vector's worth of either width.
constexpr int64_t kNetworkPoints = 4;

using NetworkMedianRun = void (*)(const double*, int64_t, int64_t, double*);

// The network run for a window of 2 .. kLongestNetwork values, else null.
template <int... N>
NetworkMedianRun NetworkFor(int64_t window, std::integer_sequence<int, N...>) {
  static const bool wide = __builtin_cpu_supports("avx2");
  NetworkMedianRun chosen = nullptr;
  ((chosen = window != N + 2 ? chosen : wide ? &MedianByWideNetwork<N + 2> : &MedianByNetwork<N + 2>), ...);
  return chosen;
}

// The first index of values[from .. to) that is not valid, or `to`; the last, or from - 1.
int64_t FirstInvalid(const double* values, int64_t from, int64_t to) {
  while (from < to && SortedWindow::Valid(values[from])) ++from;
  return from;
}
int64_t LastInvalid(const double* values, int64_t from, int64_t to) {
  while (to > from && SortedWindow::Valid(values[to - 1])) --to;
  return to - 1;
}

// Where the network may run: points whose windows lie inside the series and hold valid
// values only.
class CleanWindows {
 public:
  CleanWindows(const double* values, int64_t count, int64_t window)
      : values_(values), window_(window), half_(window / 2), insideEnd_(count - window + half_ + 1) {}
  // The first point from i on (before `last`) whose window is not clean.
  int64_t End(int64_t i, int64_t last) const {
    const int64_t end = std::min(last, insideEnd_);
    if (i < half_ || i >= end) return i;
    const int64_t invalid = FirstInvalid(values_, i - half_, end - 1 - half_ + window_);
    return std::clamp(invalid - window_ + 1 + half_, i, end);
  }
  // The first point from i on (before `last`) whose window is clean, or `last`.
  int64_t Next(int64_t i, int64_t last) const {
    for (i = std::max(i, half_); i < std::min(last, insideEnd_);) {
      const int64_t invalid = LastInvalid(values_, i - half_, i - half_ + window_);
      if (invalid < i - half_) return i;
      i = invalid + 1 + half_;
    }
    return last;
  }

 private:
  const double* values_;
  int64_t window_, half_, insideEnd_;
};

// Running median of the points first .. last-1: by the network where it may run, by the
// sorted window (kept in `storage`) elsewhere.
void MedianOfBlock(const double* values, int64_t count, int64_t window, int64_t first, int64_t last, double* storage,
                   double* out) {
  const NetworkMedianRun network =
      window <= kLongestNetwork ? NetworkFor(window, std::make_integer_sequence<int, kLongestNetwork - 1>{}) : nullptr;
  if (network == nullptr) {
    MedianBySortedWindow(values, count, window, first, last, storage, out);
    return;
  }
  const CleanWindows clean(values, count, window);
  for (int64_t i = first; i < last;) {
    const int64_t cleanEnd = clean.End(i, last);
    if (cleanEnd - i >= kNetworkPoints) {
      network(values, i, cleanEnd, out);
      i = cleanEnd;
      continue;
    }
    const int64_t next = clean.Next(std::max(cleanEnd, i + 1), last);
    MedianBySortedWindow(values, count, window, i, next, storage, out);
    i = next;
  }
}

// The result array of a filter over windows: refused with `memoryMessage` when it cannot be
// had, and all 1e99 for a window below 1; either way the filter is `finished`.
struct WindowFilterStart {
  KernelResult result;
  bool finished = true;
};
WindowFilterStart StartWindowFilter(int64_t count, int64_t window, const char* memoryMessage) {
  WindowFilterStart start;
  if (!TryAllocate(start.result.values, static_cast<size_t>(std::max<int64_t>(count, 0)))) {
    start.result = KernelResult::Refusal(memoryMessage);
  } else if (window < 1) {
    std::fill(start.result.values.begin(), start.result.values.end(), kUndefinedValue);
  } else {
    start.finished = false;
  }
  return start;
}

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

KernelResult RunningAverage(const double* values, int64_t count, int64_t window, FilterProgress* progress) {
  ProgressReport report(progress, count);
  WindowFilterStart start = StartWindowFilter(count, window, kRunningAverageMemoryMessage);
  if (start.finished) return std::move(start.result);
  double* out = start.result.values.data();
  const int64_t half = window / 2;
  const auto block = [&](int64_t first, int64_t last) {
    // The values the windows of this block reach.
    const int64_t low = std::max<int64_t>(first - half, 0);
    const int64_t high = std::min<int64_t>(last - 1 - half + window - 1, count - 1);
    if (AllUsable(values + low, high - low + 1)) {
      AverageOfUsableValues(values, count, window, first, last, out);
    } else {
      AverageOfAnyValues(values, count, window, first, last, out);
    }
  };
  if (!RunInBlocks(count, AverageBlockSize(count, window), report, true, block)) return {};
  return std::move(start.result);
}

KernelResult GaussianFilter(const double* values, int64_t count, int64_t pointsPerPeriod, double sigma,
                            FilterProgress* progress) {
  if (!(sigma > 0)) return KernelResult::Refusal("The sigma of a Gaussian filter must be greater than 0.");
  const double length = std::trunc(static_cast<double>(pointsPerPeriod) * sigma);
  if (!(length < 2.0 * static_cast<double>(count) + 1)) return KernelResult::Refusal(kGaussianMaskMessage);
  int64_t mask = static_cast<int64_t>(length);
  if (mask % 2 == 0) ++mask;
  const int64_t half = (mask - 1) / 2;
  // One reflection at each end must stay inside the data.
  if (half >= count) return KernelResult::Refusal(kGaussianMaskMessage);
  std::vector<double> weights;
  KernelResult result;
  if (!TryAllocate(weights, static_cast<size_t>(mask)) || !TryAllocate(result.values, static_cast<size_t>(count))) {
    return KernelResult::Refusal(kGaussianMaskMessage);
  }
  ProgressReport report(progress, count);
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
  double* out = result.values.data();
  const auto atEdge = [&](int64_t i) {
    double sum = 0;
    for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * values[mirrored(i + j - half)];
    out[i] = sum;
  };
  // Inside, kLanes outputs at once, each summed in the same order as alone (the same bits):
  // the lanes, not the terms of one sum, are what the processor runs side by side.
  const auto inside = [&](int64_t first, int64_t last) {
    constexpr int64_t kLanes = 8;
    int64_t i = first;
    for (; i + kLanes <= last; i += kLanes) {
      double sums[kLanes] = {};
      const double* base = values + (i - half);
      for (int64_t j = 0; j < mask; ++j) {
        const double w = weights[static_cast<size_t>(j)];
        for (int64_t lane = 0; lane < kLanes; ++lane) sums[lane] += w * base[j + lane];
      }
      std::copy(sums, sums + kLanes, out + i);
    }
    for (; i < last; ++i) {
      double sum = 0;
      const double* base = values + (i - half);
      for (int64_t j = 0; j < mask; ++j) sum += weights[static_cast<size_t>(j)] * base[j];
      out[i] = sum;
    }
  };
  const auto block = [&](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) {
      if (i >= half && i < count - half) {
        const int64_t end = std::min(last, count - half);
        inside(i, end);
        i = end - 1;
      } else {
        atEdge(i);
      }
    }
  };
  if (!RunInBlocks(count, kGaussianBlockSize, report, false, block)) return {};
  return result;
}

KernelResult RunningMedian(const double* values, int64_t count, int64_t window, FilterProgress* progress) {
  ProgressReport report(progress, count);
  WindowFilterStart start = StartWindowFilter(count, window, kRunningMedianMemoryMessage);
  if (start.finished) return std::move(start.result);
  // Each block sorts a window of its own; one is tried first, so that a window too large
  // for the memory is told before the work begins.
  if (std::vector<double> trial; !TryAllocate(trial, static_cast<size_t>(window))) {
    return KernelResult::Refusal(kRunningMedianMemoryMessage);
  }
  std::atomic<bool> refused{false};
  double* out = start.result.values.data();
  const auto block = [&](int64_t first, int64_t last) {
    std::vector<double> storage;
    if (!TryAllocate(storage, static_cast<size_t>(window))) {
      refused = true;
      return;
    }
    MedianOfBlock(values, count, window, first, last, storage.data(), out);
  };
  if (!RunInBlocks(count, MedianBlockSize(count, window), report, true, block)) return {};
  if (refused) return KernelResult::Refusal(kRunningMedianMemoryMessage);
  return std::move(start.result);
}

std::vector<double> Derivative(const double* times, const double* values, int64_t count) {
  std::vector<double> out(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0);
  for (int64_t i = 1; i < count; ++i)
    out[static_cast<size_t>(i)] = (values[i] - values[i - 1]) / (times[i] - times[i - 1]);
  return out;
}

}  // namespace tavlin
