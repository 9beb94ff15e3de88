#include "analysis/fft_plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/analysis_tasks.h"
#include "platform/worker_rounds.h"

namespace tavlin {

namespace {

// a * (-i)
inline Cx MulMinusI(Cx a) { return {a.im, -a.re}; }

// exp(-2 pi i numerator / denominator), numerator reduced first for accuracy.
Cx Root(int64_t numerator, int64_t denominator) {
  const double angle =
      -2.0 * std::numbers::pi * static_cast<double>(numerator % denominator) / static_cast<double>(denominator);
  return {std::cos(angle), std::sin(angle)};
}

}  // namespace

// A forward DFT of a prime (or any odd) length p by Bluestein's chirp-z identity
// jk = (j^2 + k^2 - (k-j)^2) / 2: a circular convolution of length M >= 2p - 1, M a power
// of two, done by two transforms of length M and one kernel transformed once.
class ChirpZ {
 public:
  explicit ChirpZ(int p) : p_(p), chirp_(2 * static_cast<int64_t>(p)) {
    int64_t m = 1;
    while (m < 2 * static_cast<int64_t>(p) - 1) m *= 2;
    m_ = m;
    plan_ = std::make_unique<FftPlan>(m_, SingletonFactors(m_));
    kernel_.assign(static_cast<size_t>(m_), Cx{0, 0});
    ForEachChirp([&](int64_t k, Cx c) {
      kernel_[static_cast<size_t>(k)] = Conj(c);
      if (k > 0) kernel_[static_cast<size_t>(m_ - k)] = Conj(c);
    });
    plan_->Forward(kernel_.data());
    const double inverse = 1.0 / static_cast<double>(m_);
    for (Cx& value : kernel_) value = {value.re * inverse, value.im * inverse};
  }

  // in and out may be the same array.
  void Transform(const Cx* in, Cx* out) {
    CxBuffer& work = plan_->Work();
    ForEachChirp([&](int64_t k, Cx c) { work[static_cast<size_t>(k)] = Mul(in[k], c); });
    std::fill(work.begin() + p_, work.end(), Cx{0, 0});
    plan_->Forward(work.data());
    for (size_t k = 0; k < work.size(); ++k) work[k] = Conj(Mul(work[k], kernel_[k]));
    plan_->Forward(work.data());
    ForEachChirp([&](int64_t k, Cx c) { out[k] = Mul(c, Conj(work[static_cast<size_t>(k)])); });
  }

 private:
  // visit(k, exp(-pi i k^2 / p)) for k < p, k^2 reduced modulo 2p exactly as it goes.
  template <typename Visit>
  void ForEachChirp(Visit visit) const {
    const int64_t period = 2 * static_cast<int64_t>(p_);
    int64_t square = 0;
    for (int64_t k = 0; k < p_; ++k) {
      visit(k, chirp_.At(square));
      square += 2 * k + 1;
      while (square >= period) square -= period;
    }
  }

  int p_;
  int64_t m_ = 1;
  RootTable chirp_;
  CxBuffer kernel_;
  std::unique_ptr<FftPlan> plan_;
};

RootTable::RootTable(int64_t n) {
  while ((int64_t{1} << (2 * shift_)) < n) ++shift_;
  mask_ = (int64_t{1} << shift_) - 1;
  fine_.resize(static_cast<size_t>(mask_ + 1));
  for (int64_t j = 0; j <= mask_; ++j) fine_[static_cast<size_t>(j)] = Root(j, n);
  coarse_.resize(static_cast<size_t>((n >> shift_) + 1));
  for (int64_t i = 0; i < static_cast<int64_t>(coarse_.size()); ++i) {
    coarse_[static_cast<size_t>(i)] = Root(i << shift_, n);
  }
}

// ---------------------------------------------------------------------------------------
// Long lengths: the four-step decomposition on separate real and imaginary arrays.

namespace {

using Doubles = RawArray<double>;

// Sequences transformed side by side in a batch: value j of sequence b sits at j * batch + b,
// so every butterfly loop runs over `batch` (or more) neighbouring values and a batch of
// columns is read as whole cache lines.
constexpr int64_t kBatch = 16;
// Rows of a column batch are asked for this many rows ahead of their turn.
constexpr int64_t kPrefetchRows = 8;
// Workers sharing the batches of one transform, from this length on (shorter transforms
// took longer shared, as waking the threads cost more than their share of the work).
constexpr size_t kMostWorkers = 8;
constexpr int64_t kThreadsFrom = int64_t{1} << 18;
constexpr int64_t kPiecesPerWorker = 4;

// Two neighbouring doubles, worked on as one value: the compiler maps the arithmetic to
// whatever vector instructions the target has.
using Lanes = double __attribute__((vector_size(16)));
constexpr int64_t kLanes = sizeof(Lanes) / sizeof(double);

template <typename T>
T Load(const double* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}
template <typename T>
void Store(double* to, T value) {
  std::memcpy(to, &value, sizeof value);
}

// A complex value (or kLanes of them) in registers, for the butterflies on split arrays.
template <typename T>
struct Pair {
  T re, im;
};
template <typename T>
Pair<T> operator+(Pair<T> a, Pair<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <typename T>
Pair<T> operator-(Pair<T> a, Pair<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <typename T, typename U>
Pair<T> operator*(Pair<T> a, Pair<U> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <typename T>
Pair<T> operator*(double f, Pair<T> a) {
  return {f * a.re, f * a.im};
}
template <typename T>
Pair<T> TimesMinusI(Pair<T> a) {
  return {a.im, -a.re};
}

// Reads and writes value j of a pair of split arrays.
struct SplitRef {
  double* re;
  double* im;
  Pair<double> Get(int64_t j) const { return {re[j], im[j]}; }
  void Set(int64_t j, Pair<double> v) const {
    re[j] = v.re;
    im[j] = v.im;
  }
};

// One group of a self-sorting pass of radix P on split arrays: the P inputs
// x[i + r span] give y[i + k s] = (sum_r x_r w_P^(rk)) w[k - 1], for i < s; kLanes values
// of i at a time, the rest one by one.
template <int P, typename T, typename Butterfly>
void SplitGroupLanes(int64_t i, int64_t s, int64_t span, const double* xRe, const double* xIm, double* yRe, double* yIm,
                     const Pair<double>* w, Butterfly butterfly) {
  Pair<T> a[P];
  for (int r = 0; r < P; ++r) a[r] = {Load<T>(xRe + i + r * span), Load<T>(xIm + i + r * span)};
  butterfly(a);
  Store(yRe + i, a[0].re);
  Store(yIm + i, a[0].im);
  for (int k = 1; k < P; ++k) {
    const Pair<T> v = a[k] * w[k - 1];
    Store(yRe + i + k * s, v.re);
    Store(yIm + i + k * s, v.im);
  }
}

template <int P, typename Butterfly>
void SplitGroup(int64_t s, int64_t span, const double* xRe, const double* xIm, double* yRe, double* yIm,
                const Pair<double>* w, Butterfly butterfly) {
  int64_t i = 0;
  for (; i + kLanes <= s; i += kLanes) SplitGroupLanes<P, Lanes>(i, s, span, xRe, xIm, yRe, yIm, w, butterfly);
  for (; i < s; ++i) SplitGroupLanes<P, double>(i, s, span, xRe, xIm, yRe, yIm, w, butterfly);
}

// One self-sorting pass of radix P: for each group q, the P inputs x[s(q + r m) + i] give
// y[s(P q + k) + i] = (sum_r x_r w_P^(rk)) w_(Pm)^(qk), the rotation factors w_(Pm)^(qk),
// k = 1 .. P-1, read from `roots` at q (P - 1) + k - 1.
template <int P, typename Butterfly>
void SplitPass(int64_t m, int64_t s, SplitRef x, SplitRef y, const Pair<double>* roots, Butterfly butterfly) {
  for (int64_t q = 0; q < m; ++q) {
    SplitGroup<P>(s, s * m, x.re + s * q, x.im + s * q, y.re + s * P * q, y.im + s * P * q, roots + q * (P - 1),
                  butterfly);
  }
}

// The butterflies, in place on a[0 .. P-1]: a_k <- sum_r a_r exp(-2 pi i r k / P).
struct Butterfly2 {
  template <typename T>
  void operator()(Pair<T>* a) const {
    const Pair<T> sum = a[0] + a[1], difference = a[0] - a[1];
    a[0] = sum;
    a[1] = difference;
  }
};

struct Butterfly3 {
  template <typename T>
  void operator()(Pair<T>* a) const {
    constexpr double kSin60 = 0.8660254037844386;
    const Pair<T> t = a[1] + a[2];
    const Pair<T> mid = a[0] - 0.5 * t;
    const Pair<T> rot = TimesMinusI(kSin60 * (a[1] - a[2]));
    a[0] = a[0] + t;
    a[1] = mid + rot;
    a[2] = mid - rot;
  }
};

struct Butterfly4 {
  template <typename T>
  void operator()(Pair<T>* a) const {
    const Pair<T> t0 = a[0] + a[2], t1 = a[0] - a[2];
    const Pair<T> t2 = a[1] + a[3], t3 = TimesMinusI(a[1] - a[3]);
    a[0] = t0 + t2;
    a[1] = t1 + t3;
    a[2] = t0 - t2;
    a[3] = t1 - t3;
  }
};

struct Butterfly5 {
  template <typename T>
  void operator()(Pair<T>* a) const {
    constexpr double kCos72 = 0.3090169943749474, kSin72 = 0.9510565162951535;
    constexpr double kCos144 = kCos72 * kCos72 - kSin72 * kSin72, kSin144 = 2 * kCos72 * kSin72;
    const Pair<T> t1 = a[1] + a[4], t2 = a[2] + a[3], t3 = a[1] - a[4], t4 = a[2] - a[3];
    const Pair<T> m1 = a[0] + kCos72 * t1 + kCos144 * t2, m2 = a[0] + kCos144 * t1 + kCos72 * t2;
    const Pair<T> n1 = TimesMinusI(kSin72 * t3 + kSin144 * t4), n2 = TimesMinusI(kSin144 * t3 - kSin72 * t4);
    a[0] = a[0] + t1 + t2;
    a[1] = m1 + n1;
    a[2] = m2 + n2;
    a[3] = m2 - n2;
    a[4] = m1 - n1;
  }
};

}  // namespace

// A transform of one length (factors 2, 3 and 5 only) of a batch of sequences side by side,
// as self-sorting passes of radix 4 (then 2), 3 and 5 between two pairs of split arrays.
class BatchTransform {
 public:
  explicit BatchTransform(int64_t length) {
    int64_t rest = length;
    std::vector<int> radices;
    for (int radix : {4, 2, 3, 5}) {
      while (rest % radix == 0) {
        radices.push_back(radix);
        rest /= radix;
      }
    }
    int64_t subLength = length, stride = 1;
    for (int radix : radices) {
      const int64_t m = subLength / radix;
      stages_.push_back({radix, m, stride, roots_.size()});
      for (int64_t q = 0; q < m; ++q) {
        for (int k = 1; k < radix; ++k) {
          const Cx w = Root(q * k, subLength);
          roots_.push_back({w.re, w.im});
        }
      }
      subLength = m;
      stride *= radix;
    }
  }

  // Transforms `batch` sequences held in `a`, using `b` as scratch; the result is in
  // whichever of the two the returned reference names.
  SplitRef Run(SplitRef a, SplitRef b, int64_t batch) const {
    for (const Stage& stage : stages_) {
      const int64_t m = stage.groups, s = stage.stride * batch;
      const Pair<double>* roots = roots_.data() + stage.rootsAt;
      switch (stage.radix) {
        case 2: SplitPass<2>(m, s, a, b, roots, Butterfly2()); break;
        case 3: SplitPass<3>(m, s, a, b, roots, Butterfly3()); break;
        case 4: SplitPass<4>(m, s, a, b, roots, Butterfly4()); break;
        default: SplitPass<5>(m, s, a, b, roots, Butterfly5()); break;
      }
      std::swap(a, b);
    }
    return a;
  }

 private:
  struct Stage {
    int radix;
    int64_t groups;
    int64_t stride;
    size_t rootsAt;
  };
  std::vector<Stage> stages_;
  std::vector<Pair<double>> roots_;
};

// The transform of n = n1 n2 values x[n2 j1 + j2] in four steps: transforms of length n1
// down the n2 columns, a rotation of each result by w_n^(j2 k1), transforms of length n2
// along the n1 rows, the result read out transposed: X[k1 + n1 k2]. Columns and rows are
// taken kBatch at a time into arrays that stay in the processor's cache, so the data makes
// two round trips through memory rather than one per factor.
class FourStep {
 public:
  FourStep(int64_t n, int64_t n1)
      : n1_(n1),
        n2_(n / n1),
        middleStride_(n1 + kBatch),
        roots_(n),
        columns_(n1),
        rows_(n / n1),
        batchRoots_(static_cast<size_t>(n1 * kBatch)),
        middleRe_(static_cast<size_t>(n2_ * middleStride_)),
        middleIm_(static_cast<size_t>(n2_ * middleStride_)) {
    for (int64_t k1 = 0; k1 < n1_; ++k1) {
      for (int64_t t = 0; t < kBatch; ++t) {
        const Cx w = roots_.At(k1 * t);
        batchRoots_[static_cast<size_t>(k1 * kBatch + t)] = {w.re, w.im};
      }
    }
  }

  void Run(double* re, double* im, int64_t step, bool conjugate) {
    const double sign = conjugate ? -1.0 : 1.0;
    switch (step) {  // the usual steps known to the compiler
      case 1: RunWithStep<1>(re, im, step, sign); break;
      case 2: RunWithStep<2>(re, im, step, sign); break;
      default: RunWithStep<0>(re, im, step, sign); break;
    }
  }

 private:
  // The arrays of one worker: a batch, its scratch, the rotation factors of a column batch.
  struct Workspace {
    explicit Workspace(size_t size, size_t roots)
        : re(size), im(size), scratchRe(size), scratchIm(size), columnRoots(roots) {}
    Doubles re, im, scratchRe, scratchIm;
    std::vector<Pair<double>> columnRoots;
    std::atomic<bool> taken{false};  // by a thread, while it does a piece of the batches
  };

  // The batches of `total` columns (or rows) start where a value starts a cache line, so
  // that the rows of a batch are read and written as whole lines: the lines of a column lie
  // far apart in memory and share a few cache sets, and a line read by halves would be
  // fetched twice. The first batch holds the values before the first such start.
  struct Batches {
    int64_t lead, total;
    int64_t First(int64_t index) const {
      return index == 0 || lead == 0 ? index * kBatch : lead + (index - 1) * kBatch;
    }
    int64_t Count() const {
      return lead == 0 ? (total + kBatch - 1) / kBatch : 1 + (total - lead + kBatch - 1) / kBatch;
    }
    int64_t Size(int64_t index) const { return std::min(First(index + 1), total) - First(index); }
  };
  static int64_t LeadToCacheLine(const double* values, int64_t step) {
    constexpr int64_t kLine = 64;
    const auto offset = static_cast<int64_t>(reinterpret_cast<uintptr_t>(values) % kLine);
    const int64_t bytes = (kLine - offset) % kLine, valueBytes = step * static_cast<int64_t>(sizeof(double));
    return bytes % valueBytes == 0 ? bytes / valueBytes : 0;
  }

  // kStep 0: the step given at run time.
  template <int64_t kStep>
  void RunWithStep(double* re, double* im, int64_t runtimeStep, double sign) {
    const int64_t step = kStep ? kStep : runtimeStep;
    const int64_t lead = LeadToCacheLine(re, step);
    const Batches columns{lead, n2_}, rows{lead, n1_};
    ForEachBatch(columns, [&](Workspace& space, int64_t c, int64_t count) {
      const SplitRef batch{space.re.data(), space.im.data()}, scratch{space.scratchRe.data(), space.scratchIm.data()};
      for (int64_t j1 = 0; j1 < n1_; ++j1) {
        const int64_t from = (j1 * n2_ + c) * step;
        __builtin_prefetch(re + from + kPrefetchRows * n2_ * step);
        __builtin_prefetch(im + from + kPrefetchRows * n2_ * step);
        for (int64_t t = 0; t < count; ++t)
          batch.Set(j1 * count + t, {re[from + t * step], sign * im[from + t * step]});
      }
      StoreRotatedColumns(space, columns_.Run(batch, scratch, count), c, count);
    });
    ForEachBatch(rows, [&](Workspace& space, int64_t r, int64_t count) {
      const SplitRef batch{space.re.data(), space.im.data()}, scratch{space.scratchRe.data(), space.scratchIm.data()};
      for (int64_t j2 = 0; j2 < n2_; ++j2) {
        const int64_t from = j2 * middleStride_ + r;
        for (int64_t t = 0; t < count; ++t) batch.Set(j2 * count + t, {middleRe_[from + t], middleIm_[from + t]});
      }
      const SplitRef done = rows_.Run(batch, scratch, count);
      for (int64_t k2 = 0; k2 < n2_; ++k2) {
        const int64_t to = (r + n1_ * k2) * step;
        for (int64_t t = 0; t < count; ++t) {
          re[to + t * step] = done.re[k2 * count + t];
          im[to + t * step] = sign * done.im[k2 * count + t];
        }
      }
    });
  }

  // work(workspace, first, count) for every batch, shared out among the threads when the
  // length is worth it and they are free. Each batch is done the same way whichever thread
  // takes it, in whichever workspace.
  template <typename Work>
  void ForEachBatch(const Batches& batches, Work work) {
    const int64_t count = batches.Count();
    if (spaces_.empty()) spaces_.push_back(NewWorkspace());
    if (n1_ * n2_ >= kThreadsFrom) {
      SharedTasks& tasks = AnalysisTasks();
      const auto workers = static_cast<int64_t>(std::min<size_t>(tasks.Workers(), kMostWorkers));
      while (static_cast<int64_t>(spaces_.size()) < workers) spaces_.push_back(NewWorkspace());
      // A few pieces per worker, so that a worker woken late leaves its share to the others.
      const int64_t pieces = std::min(count, workers * kPiecesPerWorker);
      const auto piece = [&](size_t index) {
        Workspace& space = FreeWorkspace();
        for (auto b = static_cast<int64_t>(index); b < count; b += pieces)
          work(space, batches.First(b), batches.Size(b));
        space.taken.store(false, std::memory_order_release);
      };
      if (workers > 1 && tasks.TryRun(static_cast<size_t>(pieces), piece)) return;
    }
    for (int64_t b = 0; b < count; ++b) work(*spaces_[0], batches.First(b), batches.Size(b));
  }

  // A workspace no other thread is using: there is one per worker.
  Workspace& FreeWorkspace() {
    for (;;) {
      for (const auto& space : spaces_) {
        if (!space->taken.exchange(true, std::memory_order_acquire)) return *space;
      }
    }
  }

  std::unique_ptr<Workspace> NewWorkspace() const {
    return std::make_unique<Workspace>(static_cast<size_t>(std::max(n1_, n2_) * kBatch), static_cast<size_t>(n1_));
  }

  // Columns c .. c + count - 1 transformed (value k1 of column c + t at k1 count + t), times
  // w_n^(j k1) for column j = c + t, stored as rows j of the middle array. The factor is
  // taken as w_n^(g k1) w_n^((j - g) k1) with g the multiple of kBatch at or below j, a split
  // fixed by the column alone: where the batches start depends on the arrays' alignment, and
  // a split by batch would round the factor (and the transform) differently for the same
  // values in another array.
  void StoreRotatedColumns(Workspace& space, SplitRef done, int64_t c, int64_t count) {
    Pair<double>* base = space.columnRoots.data();
    int64_t baseGroup = -1;
    for (int64_t t = 0; t < count; ++t) {
      const int64_t column = c + t, group = column - column % kBatch;
      if (group != baseGroup) {
        for (int64_t k1 = 0, j = 0; k1 < n1_; ++k1, j += group) {
          const Cx w = roots_.At(j);
          base[k1] = {w.re, w.im};
        }
        baseGroup = group;
      }
      double* toRe = middleRe_.data() + column * middleStride_;
      double* toIm = middleIm_.data() + column * middleStride_;
      const Pair<double>* w = batchRoots_.data() + (column - group);
      for (int64_t k1 = 0; k1 < n1_; ++k1) {
        const Pair<double> v = done.Get(k1 * count + t) * (base[k1] * w[k1 * kBatch]);
        toRe[k1] = v.re;
        toIm[k1] = v.im;
      }
    }
  }

  // Rows of the middle array are a little longer than n1: at a stride of a power of two
  // they would all fall in the same few cache sets.
  int64_t n1_, n2_, middleStride_;
  RootTable roots_;
  BatchTransform columns_, rows_;
  std::vector<Pair<double>> batchRoots_;  // w_n^(t k1) at k1 kBatch + t
  Doubles middleRe_, middleIm_;
  std::vector<std::unique_ptr<Workspace>> spaces_;
};

namespace {

// The four-step split n = n1 n2 of a long length with factors 2, 3 and 5 only (n1 the
// largest divisor not above sqrt n), or 0 when the length is short or has other factors.
int64_t FourStepSplit(int64_t n) {
  if (n < FftPlan::kFourStepFrom) return 0;
  int64_t rest = n;
  for (int64_t f : {2, 3, 5}) {
    while (rest % f == 0) rest /= f;
  }
  if (rest != 1) return 0;
  int64_t n1 = 1;
  for (int64_t d = 1; d * d <= n; ++d) {
    if (n % d == 0) n1 = d;
  }
  return n1;
}

}  // namespace

std::vector<int> SingletonFactors(int64_t length, int* squareCount) {
  std::vector<int> square;
  std::vector<int> middle;
  int64_t rest = length;
  while (rest % 16 == 0) {
    square.push_back(4);
    rest /= 16;
  }
  for (int64_t j = 3; j * j <= rest; j += 2) {
    while (rest % (j * j) == 0) {
      square.push_back(static_cast<int>(j));
      rest /= j * j;
    }
  }
  if (rest <= 4) {
    if (rest > 1) middle.push_back(static_cast<int>(rest));
  } else {
    // The 4 taken out here is a square factor 2 x 2 and is mirrored with the others.
    if (rest % 4 == 0) {
      square.push_back(2);
      rest /= 4;
    }
    for (int64_t j = 2; j <= rest; j = (j == 2) ? 3 : j + 2) {
      if (j * j > rest) {  // what is left is prime
        middle.push_back(static_cast<int>(rest));
        break;
      }
      if (rest % j == 0) {
        middle.push_back(static_cast<int>(j));
        rest /= j;
      }
    }
  }
  if (squareCount) *squareCount = static_cast<int>(square.size());
  std::vector<int> factors = square;
  factors.insert(factors.end(), middle.begin(), middle.end());
  factors.insert(factors.end(), square.rbegin(), square.rend());
  return factors;
}

FftPlan::FftPlan(int64_t length, const std::vector<int>& factors) : length_(length), roots_(length) {
  if (const int64_t n1 = FourStepSplit(length)) {
    fourStep_ = std::make_unique<FourStep>(length, n1);
    return;
  }
  int64_t subLength = length;
  int64_t stride = 1;
  for (int radix : factors) {
    Stage stage{radix, subLength / radix, stride, length / subLength};
    if (radix > kDirectOddLimit) {
      if (!chirps_.count(radix)) chirps_[radix] = std::make_unique<ChirpZ>(radix);
    } else if (radix > 5 && !oddRoots_.count(radix)) {
      std::vector<Cx> roots(static_cast<size_t>(radix));
      for (int j = 0; j < radix; ++j) roots[static_cast<size_t>(j)] = Root(j, radix);
      oddRoots_[radix] = std::move(roots);
    }
    stages_.push_back(std::move(stage));
    subLength /= radix;
    stride *= radix;
  }
}

FftPlan::~FftPlan() = default;

CxBuffer& FftPlan::Work() {
  if (work_.empty()) work_.resize(static_cast<size_t>(length_));
  return work_;
}

void FftPlan::Forward(Cx* data) {
  if (fourStep_) {
    fourStep_->Run(&data->re, &data->im, 2, false);
    return;
  }
  if (stages_.size() == 1 && stages_[0].radix > kDirectOddLimit) {  // one chirp-z pass, in place
    chirps_.at(stages_[0].radix)->Transform(data, data);
    return;
  }
  if (scratch_.empty()) scratch_.resize(static_cast<size_t>(length_));
  Cx* in = data;
  Cx* out = scratch_.data();
  for (const Stage& stage : stages_) {
    RunStage(stage, in, out);
    std::swap(in, out);
  }
  if (in != data) std::copy(in, in + length_, data);
}

void FftPlan::Forward(double* re, double* im, int64_t step, bool conjugate) {
  if (fourStep_) {
    fourStep_->Run(re, im, step, conjugate);
    return;
  }
  CxBuffer& run = Work();
  const double direction = conjugate ? -1.0 : 1.0;
  for (int64_t j = 0; j < length_; ++j) run[static_cast<size_t>(j)] = {re[j * step], direction * im[j * step]};
  Forward(run.data());
  for (int64_t j = 0; j < length_; ++j) {
    re[j * step] = run[static_cast<size_t>(j)].re;
    im[j * step] = direction * run[static_cast<size_t>(j)].im;
  }
}

// One self-sorting decimation-in-frequency pass: for each group q and each of the s
// interleaved sub-transforms, the radix inputs x[s(q + r m)] give the outputs
// y[s(p q + k)] = (sum_r x_r w_p^(rk)) w_(pm)^(qk).
void FftPlan::RunStage(const Stage& stage, const Cx* x, Cx* y) {
  const int64_t m = stage.groups;
  const int64_t s = stage.stride;
  const auto w = [&](int64_t q) { return roots_.At(q * stage.rootStep); };
  switch (stage.radix) {
    case 2:
      for (int64_t q = 0; q < m; ++q) {
        const Cx w1 = w(q);
        const Cx* x0 = x + s * q;
        const Cx* x1 = x0 + s * m;
        Cx* y0 = y + s * 2 * q;
        Cx* y1 = y0 + s;
        for (int64_t i = 0; i < s; ++i) {
          const Cx a = x0[i], b = x1[i];
          y0[i] = Add(a, b);
          y1[i] = Mul(Sub(a, b), w1);
        }
      }
      return;
    case 3: {
      constexpr double kSin60 = 0.8660254037844386;
      for (int64_t q = 0; q < m; ++q) {
        const Cx w1 = w(q), w2 = Mul(w1, w1);
        const Cx* x0 = x + s * q;
        const Cx* x1 = x0 + s * m;
        const Cx* x2 = x1 + s * m;
        Cx* y0 = y + s * 3 * q;
        for (int64_t i = 0; i < s; ++i) {
          const Cx a0 = x0[i], t = Add(x1[i], x2[i]);
          const Cx mid = {a0.re - 0.5 * t.re, a0.im - 0.5 * t.im};
          const Cx d = Sub(x1[i], x2[i]);
          const Cx rot = {kSin60 * d.im, -kSin60 * d.re};  // d * (-i sin 60)
          y0[i] = Add(a0, t);
          y0[i + s] = Mul(Add(mid, rot), w1);
          y0[i + 2 * s] = Mul(Sub(mid, rot), w2);
        }
      }
      return;
    }
    case 4:
      for (int64_t q = 0; q < m; ++q) {
        const Cx w1 = w(q), w2 = Mul(w1, w1), w3 = Mul(w2, w1);
        const Cx* x0 = x + s * q;
        const Cx* x1 = x0 + s * m;
        const Cx* x2 = x1 + s * m;
        const Cx* x3 = x2 + s * m;
        Cx* y0 = y + s * 4 * q;
        for (int64_t i = 0; i < s; ++i) {
          const Cx t0 = Add(x0[i], x2[i]), t1 = Sub(x0[i], x2[i]);
          const Cx t2 = Add(x1[i], x3[i]), t3 = MulMinusI(Sub(x1[i], x3[i]));
          y0[i] = Add(t0, t2);
          y0[i + s] = Mul(Add(t1, t3), w1);
          y0[i + 2 * s] = Mul(Sub(t0, t2), w2);
          y0[i + 3 * s] = Mul(Sub(t1, t3), w3);
        }
      }
      return;
    case 5: {
      constexpr double kCos72 = 0.3090169943749474, kSin72 = 0.9510565162951535;
      constexpr double kCos144 = kCos72 * kCos72 - kSin72 * kSin72, kSin144 = 2 * kCos72 * kSin72;
      for (int64_t q = 0; q < m; ++q) {
        const Cx w1 = w(q), w2 = Mul(w1, w1), w3 = Mul(w2, w1), w4 = Mul(w2, w2);
        const Cx* x0 = x + s * q;
        Cx* y0 = y + s * 5 * q;
        for (int64_t i = 0; i < s; ++i) {
          const Cx a0 = x0[i], a1 = x0[i + s * m], a2 = x0[i + 2 * s * m], a3 = x0[i + 3 * s * m],
                   a4 = x0[i + 4 * s * m];
          const Cx t1 = Add(a1, a4), t2 = Add(a2, a3), t3 = Sub(a1, a4), t4 = Sub(a2, a3);
          const Cx m1 = {a0.re + kCos72 * t1.re + kCos144 * t2.re, a0.im + kCos72 * t1.im + kCos144 * t2.im};
          const Cx m2 = {a0.re + kCos144 * t1.re + kCos72 * t2.re, a0.im + kCos144 * t1.im + kCos72 * t2.im};
          const Cx n1 = {kSin72 * t3.re + kSin144 * t4.re, kSin72 * t3.im + kSin144 * t4.im};
          const Cx n2 = {kSin144 * t3.re - kSin72 * t4.re, kSin144 * t3.im - kSin72 * t4.im};
          y0[i] = {a0.re + t1.re + t2.re, a0.im + t1.im + t2.im};
          y0[i + s] = Mul(Add(m1, MulMinusI(n1)), w1);
          y0[i + 2 * s] = Mul(Add(m2, MulMinusI(n2)), w2);
          y0[i + 3 * s] = Mul(Sub(m2, MulMinusI(n2)), w3);
          y0[i + 4 * s] = Mul(Sub(m1, MulMinusI(n1)), w4);
        }
      }
      return;
    }
    default: GeneralStage(stage, x, y);
  }
}

// Any other odd factor: a direct butterfly over symmetric sums and differences, or a
// chirp-z transform when the factor is large.
void FftPlan::GeneralStage(const Stage& stage, const Cx* x, Cx* y) {
  const int p = stage.radix;
  const int64_t m = stage.groups;
  const int64_t s = stage.stride;
  const auto size = static_cast<size_t>(p);
  if (gathered_.size() < size) {
    gathered_.resize(size);
    transformed_.resize(size);
    sums_.resize(size);
    diffs_.resize(size);
  }
  Cx* a = gathered_.data();
  Cx* b = transformed_.data();
  Cx* sums = sums_.data();
  Cx* diffs = diffs_.data();
  ChirpZ* chirp = p > kDirectOddLimit ? chirps_.at(p).get() : nullptr;
  const Cx* roots = chirp ? nullptr : oddRoots_.at(p).data();
  const int64_t length = p * m;  // w_(pm)^(qk), qk reduced modulo pm
  const int half = (p - 1) / 2;
  for (int64_t q = 0; q < m; ++q) {
    for (int64_t i = 0; i < s; ++i) {
      for (int r = 0; r < p; ++r) a[r] = x[i + s * (q + r * m)];
      if (chirp) {
        chirp->Transform(a, b);
      } else {
        Cx total = a[0];
        for (int r = 1; r <= half; ++r) {
          sums[r] = Add(a[r], a[p - r]);
          diffs[r] = Sub(a[r], a[p - r]);
          total = Add(total, sums[r]);
        }
        b[0] = total;
        for (int k = 1; k <= half; ++k) {
          Cx even = a[0];
          Cx odd = {0, 0};  // sum of sin * differences; roots hold -sin
          int j = 0;
          for (int r = 1; r <= half; ++r) {
            j += k;
            if (j >= p) j -= p;
            const Cx root = roots[j];
            const Cx sr = sums[r], dr = diffs[r];
            even = {even.re + root.re * sr.re, even.im + root.re * sr.im};
            odd = {odd.re + root.im * dr.re, odd.im + root.im * dr.im};
          }
          // b_k = even + i odd, b_(p-k) = even - i odd (root.im = -sin)
          b[k] = {even.re - odd.im, even.im + odd.re};
          b[p - k] = {even.re + odd.im, even.im - odd.re};
        }
      }
      Cx* out = y + i + s * p * q;
      out[0] = b[0];
      if (q == 0) {
        for (int k = 1; k < p; ++k) out[s * k] = b[k];
      } else {
        int64_t j = 0;
        for (int k = 1; k < p; ++k) {
          j += q;
          if (j >= length) j -= length;
          out[s * k] = Mul(b[k], roots_.At(j * stage.rootStep));
        }
      }
    }
  }
}

}  // namespace tavlin
