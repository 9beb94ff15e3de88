#pragma once
// A sum over a sliding window of values.
#include <cmath>
#include <cstdint>
#include <limits>

#include "analysis/fill_values.h"

namespace tavlin {

// A sum of finite values with its rounding errors gathered beside it (Knuth's two-sum,
// without branches), so that a value taken out again leaves no trace beyond the last bits.
// A step of a sliding window costs two dependent additions on the sum's own chain; the
// rest runs beside it.
class FiniteSlidingSum {
 public:
  void Add(double v) { error_ += TwoSumError(sum_, v); }
  // Adds v `times` times, as one product and the part of it lost to rounding.
  void Add(double v, int64_t times) {
    const double product = v * static_cast<double>(times);
    error_ += std::fma(v, static_cast<double>(times), -product);
    Add(product);
  }
  // Takes `out` out and puts `in` in.
  void Replace(double out, double in) {
    const double difference = in - out;
    error_ += DifferenceError(in, out, difference);
    Add(difference);
  }
  double Total() const { return sum_ + error_; }

 private:
  // Adds v to `sum` and returns the part of v lost to rounding.
  static double TwoSumError(double& sum, double v) {
    const double total = sum + v;
    const double taken = total - sum;
    const double error = (sum - (total - taken)) + (v - taken);
    sum = total;
    return error;
  }
  // (a - b) - difference, exactly, for difference = a - b rounded.
  static double DifferenceError(double a, double b, double difference) {
    const double taken = difference - a;
    return (a - (difference - taken)) + (-b - taken);
  }
  double sum_ = 0, error_ = 0;
};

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
