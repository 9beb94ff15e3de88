#include "analysis/fft_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
