#pragma once
// The one discrete Fourier transform engine of the program: complex data of one or more
// dimensions, in place, on separate arrays of real and imaginary parts.
//
// Every length is accepted. A length is split into the factor list of Singleton's
// mixed-radix scheme (square factors mirrored around a square-free middle, at most 11
// factors); factors 2, 3, 4 and 5 have dedicated butterflies, other odd factors a general
// butterfly, and a large prime factor a chirp-z (Bluestein) pass whose cost grows as
// n log n. The plan of a length (rotation factors and work arrays) is kept between calls,
// so repeated transforms of one length allocate nothing after the first; the thread keeps the
// last plan (up to 2^21 points) for the next engine too. See docs/fft.md.
#include <cstdint>
#include <memory>
#include <vector>

namespace tavlin {

class FftPlan;

class CSingletonFFT {
 public:
  static constexpr int kMaxFactors = 11;

  CSingletonFFT();
  ~CSingletonFFT();
  CSingletonFFT(const CSingletonFFT&) = delete;
  CSingletonFFT& operator=(const CSingletonFFT&) = delete;

  // Transforms the whole array. dims holds dimensionCount lengths (first varying fastest);
  // with a count of 0 (or dims[0] == 0) dims is a list ended by a 0 entry. sign < 0 is
  // the forward transform, > 0 the inverse direction; |sign| is the stride between
  // consecutive values. scaling: 0 or 1 leave the raw sums, -1 divides by the total,
  // below -1 by its square root, any other positive value divides by that value.
  // Returns 0, or -1 after a message on the standard error stream.
  int Perform(int dimensionCount, const int dims[], double re[], double im[], int sign, double scaling);

  // One pass over one dimension: every run of passLength values spaced span / passLength
  // apart. maxFactors bounds a general odd factor, maxPermutation the square-free middle.
  int Radix(double re[], double im[], int total, int passLength, int span, int sign, int maxFactors,
            int maxPermutation);

  void FreeBuffers();

  // Boxcar mean of `width` values around each value, clipped at the ends (1 dimension only).
  void Smooth(int dimensionCount, const int dims[], double values[], int width);
  // Exchanges the two halves (1 dimension only); an odd middle becomes the mean magnitude of
  // its neighbours.
  void SwapHalves(int dimensionCount, const int dims[], double values[]);

  // The factor list of a length (it may be longer than kMaxFactors; Radix refuses that).
  static std::vector<int> Factorize(int64_t length);
  // Factors of the last pass.
  const std::vector<int>& Factors() const { return factors_; }

 private:
  int Fail(bool tooManyFactors);
  FftPlan& PlanFor(int length);

  std::vector<int> factors_;
  int64_t spaceHeld_ = 0;
  int64_t permutationHeld_ = 0;
  std::shared_ptr<FftPlan> plan_;  // shared with the thread's kept plan
};

}  // namespace tavlin
