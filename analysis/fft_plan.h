#pragma once
// The working part of CSingletonFFT: a forward transform of one length over contiguous
// complex values, as a self-sorting (Stockham) sequence of butterfly passes, one per
// factor. Large odd factors run as chirp-z passes. See docs/fft.md.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tavlin {

struct Cx {
  double re;
  double im;
};

class ChirpZ;

// Singleton's factor list of a length: square factors (4 for each 16, then odd j for each
// j^2, then 2 for a remaining 4), the square-free middle, the square factors mirrored.
std::vector<int> SingletonFactors(int64_t length, int* squareCount = nullptr);

class FftPlan {
 public:
  // factors must multiply to length.
  FftPlan(int64_t length, const std::vector<int>& factors);
  ~FftPlan();
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  int64_t Length() const { return length_; }
  // The forward transform (exponent sign -1) of data[0 .. length-1], in place.
  void Forward(Cx* data);
  // The work array the caller may fill and transform in place (length values).
  std::vector<Cx>& Work() { return work_; }

  // Odd factors above this run as chirp-z passes.
  static constexpr int kDirectOddLimit = 64;

 private:
  struct Stage {
    int radix;
    int64_t groups;            // m: sub-transform length after this pass
    int64_t stride;            // s: product of the factors before it
    std::vector<Cx> twiddles;  // (radix - 1) per group
  };
  void RunStage(const Stage& stage, const Cx* in, Cx* out);
  void GeneralStage(const Stage& stage, const Cx* in, Cx* out);

  int64_t length_;
  std::vector<Stage> stages_;
  std::vector<Cx> work_;
  std::vector<Cx> scratch_;
  // One butterfly's inputs, outputs, symmetric sums and differences (general odd factors).
  std::vector<Cx> gathered_, transformed_, sums_, diffs_;
  std::map<int, std::unique_ptr<ChirpZ>> chirps_;
  std::map<int, std::vector<Cx>> roots_;  // exp(-2 pi i j / p), j < p, for direct odd factors
};

}  // namespace tavlin
