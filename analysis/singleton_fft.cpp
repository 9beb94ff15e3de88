/*
 * Transforms complex arrays in place, one dimension after another. Perform checks the lengths and
 * calls Radix once per dimension with a growing span; Radix factors the length, obtains a plan and
 * runs it along every line of that dimension, and Perform scales at the end. A plan is owned
 * jointly by the engine and a slot of the calling thread, so it can outlive either. Smooth and
 * SwapHalves work on plain real arrays and use no plan.
 */
#include "analysis/singleton_fft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numeric>

#include "analysis/fft_plan.h"
#include "analysis/sliding_sum.h"

namespace tavlin {

namespace {

// The plan of the last length transformed on this thread, kept after its engine is gone (up
// to a bound on its arrays): a command transforming the length the previous one did, or
// several traces of one length, builds the plan and touches fresh work arrays only once.
constexpr int64_t kMostKeptPoints = int64_t{1} << 21;
// One slot per thread, so looking it up takes no lock; an engine still holding a plan keeps it
// alive after the slot moves on.
thread_local std::shared_ptr<FftPlan> keptPlan;

// The factors matter only when a plan is built, since a kept plan is matched by length alone. A
// length above the bound leaves the slot's earlier plan in place.
std::shared_ptr<FftPlan> SharedPlan(int length, const std::vector<int>& factors) {
  if (keptPlan && keptPlan->Length() == length) return keptPlan;
  auto plan = std::make_shared<FftPlan>(length, factors);
  if (length <= kMostKeptPoints) keptPlan = plan;
  return plan;
}

}  // namespace

CSingletonFFT::CSingletonFFT() = default;
CSingletonFFT::~CSingletonFFT() = default;

void CSingletonFFT::FreeBuffers() {
  // The slot is emptied only when it holds this engine's plan; one kept from another engine stays.
  if (keptPlan == plan_) keptPlan.reset();
  plan_.reset();
  spaceHeld_ = 0;
  permutationHeld_ = 0;
}

std::vector<int> CSingletonFFT::Factorize(int64_t length) { return SingletonFactors(length); }

// Drops the plan and the held sizes as well, so the next call starts from the bounds it passes
// itself.
int CSingletonFFT::Fail(bool tooManyFactors) {
  if (tooManyFactors) std::fputs("Error: Radix() - exceeded number of factors\n", stderr);
  std::fputs("Error: Radix() - insufficient memory.\n", stderr);
  FreeBuffers();
  return -1;
}

FftPlan& CSingletonFFT::PlanFor(int length) {
  if (!plan_ || plan_->Length() != length) {
    // Lets go of the old plan first: if building the new one throws, the engine holds none.
    plan_.reset();
    plan_ = SharedPlan(length, factors_);
  }
  return *plan_;
}

int CSingletonFFT::Radix(double re[], double im[], int total, int passLength, int span, int sign, int maxFactors,
                         int maxPermutation) {
  // A transform of length 1 leaves its value unchanged.
  if (passLength < 2) return 0;
  // The held sizes only grow; a later, shorter transform uses what is held.
  spaceHeld_ = std::max<int64_t>(spaceHeld_, maxFactors);
  permutationHeld_ = std::max<int64_t>(permutationHeld_, maxPermutation);

  int squareCount = 0;
  std::vector<int> factors = SingletonFactors(passLength, &squareCount);
  if (static_cast<int>(factors.size()) > kMaxFactors) {
    factors_.clear();
    return Fail(true);
  }
  factors_ = std::move(factors);
  int64_t middleProduct = 1;
  int middleCount = 0;
  for (size_t i = 0; i < factors_.size(); ++i) {
    const int f = factors_[i];
    // Perform passes its largest length for both bounds, and no factor exceeds its length, so this
    // refusal concerns direct callers with smaller bounds.
    if (f > 5 && f > spaceHeld_) return Fail(false);
    const auto square = static_cast<size_t>(squareCount);
    // Skips the square factors at both ends of the list. For 3, 2, 5, 3 with a square count of 1
    // the middle is 2 and 5, its product 10, and the permutation bound must be at least 9.
    if (i >= square && i < factors_.size() - square) {
      middleProduct *= f;
      ++middleCount;
    }
  }
  if (middleCount > 1 && middleProduct - 1 > permutationHeld_) return Fail(false);

  try {
    FftPlan& plan = PlanFor(passLength);
    const int64_t stride = std::abs(sign);
    // Distance between consecutive values of one line. For lengths 4 and 3 the second pass has
    // span 12 and passLength 3, so at stride 1 it runs four lines, the first over indices 0, 4 and
    // 8.
    const int64_t step = static_cast<int64_t>(span / passLength) * stride;
    for (int64_t block = 0; block < total / span; ++block) {
      for (int64_t offset = 0; offset < span / passLength; ++offset) {
        const int64_t base = (block * span + offset) * stride;
        plan.Forward(re + base, im + base, step, sign > 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(false);
  }
  return 0;
}

int CSingletonFFT::Perform(int dimensionCount, const int dims[], double re[], double im[], int sign, double scaling) {
  std::vector<int> lengths;
  bool valid = true;
  if (dimensionCount == 0 || dims[0] == 0) {
    // Reads up to the 0 entry, which must be present; a negative length is noted and refused
    // below.
    for (const int* d = dims; *d != 0; ++d) {
      if (*d < 0) valid = false;
      lengths.push_back(*d);
    }
  } else {
    lengths.assign(dims, dims + dimensionCount);
    for (int d : lengths) valid = valid && d > 0;
  }
  if (!valid || lengths.empty() || dimensionCount < 0) {
    std::fputs("Error: Perform() - dimension error\n", stderr);
    FreeBuffers();
    return -1;
  }
  int64_t total = 1;
  int largest = 1;
  for (int d : lengths) {
    total *= d;
    largest = std::max(largest, d);
  }
  int64_t span = 1;
  for (int d : lengths) {
    span *= d;
    const int result = Radix(re, im, static_cast<int>(total), d, static_cast<int>(span), sign, largest, largest);
    // The passes before a failure have already rewritten the arrays, so the input is not restored.
    if (result != 0) return result;
  }
  if (scaling == 0.0 || scaling == 1.0) return 0;
  // With 16 values, -1 divides by 16 and any other negative scaling, such as -2, divides by 4.
  if (scaling < 0) scaling = scaling == -1.0 ? static_cast<double>(total) : std::sqrt(static_cast<double>(total));
  const double factor = 1.0 / scaling;
  const int64_t stride = std::abs(sign);
  for (int64_t j = 0; j < total; ++j) {
    re[j * stride] *= factor;
    im[j * stride] *= factor;
  }
  return 0;
}

// An even width reaches one further back than forward: width 4 covers k - 2 to k + 1.
void CSingletonFFT::Smooth(int dimensionCount, const int dims[], double values[], int width) {
  if (dimensionCount != 1 || width == 1 || width < 1) return;
  const int64_t n = dims[0];
  const int64_t half = width / 2;
  // Window of output k: indices k - half .. k - half + width - 1, clipped to the data; slid
  // one index at a time, so the cost does not grow with the width.
  SlidingSum sum;
  // Loads the window of output 0, which has only its forward part: indices 0 and 1 for width 4.
  for (int64_t j = 0; j <= std::min(n - 1, width - 1 - half); ++j) sum.Add(values[j], 1);
  // Results go to a separate array because values leaving the window later must still be the
  // original ones.
  std::vector<double> smoothed(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    smoothed[static_cast<size_t>(k)] = sum.Mean();
    // Prepares the window of k + 1 after output k is stored. For width 4 and k = 2, index 0 leaves
    // and index 4 enters, giving 1 to 4.
    const int64_t leaving = k - half, entering = k - half + width;
    if (leaving >= 0 && leaving < n) sum.Remove(values[leaving]);
    if (entering >= 0 && entering < n) sum.Add(values[entering], 1);
  }
  std::copy(smoothed.begin(), smoothed.end(), values);
}

void CSingletonFFT::SwapHalves(int dimensionCount, const int dims[], double values[]) {
  if (dimensionCount != 1) return;
  const int n = dims[0];
  const int half = n / 2;
  const int odd = n % 2;
  // For odd lengths the partner index skips the middle: with 5 values, 0 pairs with 3 and 1 with
  // 4.
  for (int i = 0; i < half; ++i) std::swap(values[i], values[i + half + odd]);
  // Must follow the exchange, since the neighbours are read in their new places: for a, b, c, d, e
  // they are e and a. A single value is left alone, having no neighbours.
  if (odd && n > 1) values[half] = (std::abs(values[half + 1]) + std::abs(values[half - 1])) * 0.5;
}

}  // namespace tavlin
