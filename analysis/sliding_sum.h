#pragma once
// A sum over a sliding window of values.
#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/fill_values.h"

namespace tavlin {

// A sum that can take values out again: compensated (Neumaier) for the finite values, so
// that small values beside large ones keep their digits, and counts for NaN and the
// infinities, so that one of them leaves no trace once it is out of the window.
class SlidingSum {
 public:
  void Add(double v, int64_t times) {
    count_ += times;
    if (std::isnan(v)) {
      nan_ += times;
    } else if (std::isinf(v)) {
      (v > 0 ? positive_ : negative_) += times;
    } else {
      Accumulate(v * static_cast<double>(times));
    }
  }
  void Remove(double v) {
    --count_;
    if (std::isnan(v)) {
      --nan_;
    } else if (std::isinf(v)) {
      --(v > 0 ? positive_ : negative_);
    } else {
      Accumulate(-v);
    }
  }
  double Mean() const {
    if (count_ == 0) return kUndefinedValue;
    if (nan_ > 0 || (positive_ > 0 && negative_ > 0)) return std::numeric_limits<double>::quiet_NaN();
    if (positive_ > 0) return std::numeric_limits<double>::infinity();
    if (negative_ > 0) return -std::numeric_limits<double>::infinity();
    return (sum_ + compensation_) / static_cast<double>(count_);
  }

 private:
  void Accumulate(double v) {
    const double t = sum_ + v;
    compensation_ += std::abs(sum_) >= std::abs(v) ? (sum_ - t) + v : (v - t) + sum_;
    sum_ = t;
  }
  double sum_ = 0, compensation_ = 0;
  int64_t count_ = 0, nan_ = 0, positive_ = 0, negative_ = 0;
};

}  // namespace tavlin
