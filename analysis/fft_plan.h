#pragma once
// The working part of CSingletonFFT: a forward transform of one length over contiguous
// complex values, as a self-sorting (Stockham) sequence of butterfly passes, one per
// factor. Large odd factors run as chirp-z passes; long lengths of factors 2, 3 and 5 in
// four steps over cache-sized batches, shared among threads. See docs/fft.md.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tavlin {

struct Cx {
  double re;
  double im;
};

inline Cx Mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx Add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx Sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx Conj(Cx a) { return {a.re, -a.im}; }

// The spectra of two real series u and v from the spectrum z of u + i v, at bin k (z) and
// its mirror n - k (mirror): U = (z + conj(mirror)) / 2, V = (z - conj(mirror)) / 2i.
struct SplitSpectra {
  Cx u, v;
};
inline SplitSpectra Split(Cx z, Cx mirror) {
  const Cx m = Conj(mirror);
  return {{0.5 * (z.re + m.re), 0.5 * (z.im + m.im)}, {0.5 * (z.im - m.im), -0.5 * (z.re - m.re)}};
}

class ChirpZ;
class FourStep;

// Allocates arrays of 4 MiB and more on 2 MiB boundaries and asks the kernel for huge pages:
// a transform of a million points otherwise spends most of a one-off call taking page
// faults on its fresh work arrays.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr size_t kHugePage = size_t{2} << 20;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < 2 * kHugePage) return std::allocator<T>().allocate(n);
    void* block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
    if (!block) throw std::bad_alloc();
    madvise(block, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) {
    if (n * sizeof(T) < 2 * kHugePage) {
      std::allocator<T>().deallocate(block, n);
    } else {
      std::free(block);
    }
  }
  friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

using CxBuffer = std::vector<Cx, LargePageAllocator<Cx>>;

// Values left uninitialised (each is written before it is read), on large pages when many:
// zeroing the middle array of a transform of a million points cost a tenth of the transform.
template <typename T>
class RawArray {
 public:
  explicit RawArray(size_t size = 0) : size_(size), values_(size ? LargePageAllocator<T>().allocate(size) : nullptr) {}
  ~RawArray() {
    if (values_) LargePageAllocator<T>().deallocate(values_, size_);
  }
  RawArray(const RawArray&) = delete;
  RawArray& operator=(const RawArray&) = delete;
  RawArray(RawArray&& other) noexcept : size_(other.size_), values_(other.values_) {
    other.size_ = 0;
    other.values_ = nullptr;
  }
  RawArray& operator=(RawArray&& other) noexcept {
    std::swap(size_, other.size_);
    std::swap(values_, other.values_);
    return *this;
  }
  T* data() const { return values_; }
  T& operator[](int64_t j) const { return values_[j]; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  T* values_;
};

// exp(-2 pi i j / n) for any j < n from two tables of about sqrt(n) entries each (a fine
// and a coarse step), one complex product per root: the rotation factors of a plan without
// tables of n entries, which would cost more to fill than the transform itself.
class RootTable {
 public:
  explicit RootTable(int64_t n);
  Cx At(int64_t j) const {
    return Mul(coarse_[static_cast<size_t>(j >> shift_)], fine_[static_cast<size_t>(j & mask_)]);
  }

 private:
  int shift_ = 0;
  int64_t mask_ = 0;
  std::vector<Cx> fine_, coarse_;
};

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
  // The same of the values re[j * step] + i im[j * step], j < length, in place; with
  // `conjugate` the imaginary parts are negated on the way in and out (the inverse direction).
  void Forward(double* re, double* im, int64_t step, bool conjugate);
  // The work array the caller may fill and transform in place (length values).
  CxBuffer& Work();

  // Odd factors above this run as chirp-z passes.
  static constexpr int kDirectOddLimit = 64;
  // Lengths from this on with factors 2, 3 and 5 only run in four steps.
  static constexpr int64_t kFourStepFrom = 8192;

 private:
  struct Stage {
    int radix;
    int64_t groups;    // m: sub-transform length after this pass
    int64_t stride;    // s: product of the factors before it
    int64_t rootStep;  // rotation factor w_(pm)^j is roots_.At(j x rootStep)
  };
  void RunStage(const Stage& stage, const Cx* in, Cx* out);
  void GeneralStage(const Stage& stage, const Cx* in, Cx* out);

  int64_t length_;
  RootTable roots_;
  std::vector<Stage> stages_;
  CxBuffer work_;
  CxBuffer scratch_;
  // One butterfly's inputs, outputs, symmetric sums and differences (general odd factors).
  std::vector<Cx> gathered_, transformed_, sums_, diffs_;
  std::map<int, std::unique_ptr<ChirpZ>> chirps_;
  std::map<int, std::vector<Cx>> oddRoots_;  // exp(-2 pi i j / p), j < p, for direct odd factors
  std::unique_ptr<FourStep> fourStep_;       // long lengths of factors 2, 3 and 5 only
};

}  // namespace tavlin
