// The Fourier transform engine against numpy.fft (tests/analysis/oracles/fft_oracle.py,
// committed as fft_expected.txt), its factor lists, refusals, scaling and array utilities.
#include "analysis/singleton_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

double Signal(int64_t j) { return static_cast<double>((j * 2654435761LL + 12345) % 1000003) / 1000003.0 - 0.5; }

struct Input {
  std::vector<double> re, im;
};

Input MakeInput(int n) {
  Input in{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n))};
  for (int j = 0; j < n; ++j) {
    in.re[static_cast<size_t>(j)] = Signal(j);
    in.im[static_cast<size_t>(j)] = Signal(j + 7919);
  }
  return in;
}

// Rounding grows like log n; the inputs are of order 1 and sums of order sqrt(n).
double Tolerance(int n) { return 1e-12 * std::sqrt(static_cast<double>(n)) * std::log2(2.0 * n); }

struct ExpectedCase {
  int n = 0;
  bool full = false;
  double energy = 0;
  std::vector<std::pair<int, std::complex<double>>> bins;
};

std::vector<ExpectedCase> ReadExpected() {
  std::ifstream file(test::SourcePath("tests/analysis/fft_expected.txt"));
  std::vector<ExpectedCase> cases;
  std::string line;
  int index = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "full" || word == "bins") {
      ExpectedCase c;
      c.full = word == "full";
      in >> c.n;
      if (!c.full) in >> c.energy;
      cases.push_back(c);
      index = 0;
      continue;
    }
    double re = 0, im = 0;
    int bin = index++;
    if (cases.back().full) {
      re = std::stod(word);
      in >> im;
    } else {
      bin = std::stoi(word);
      in >> re >> im;
    }
    cases.back().bins.emplace_back(bin, std::complex<double>(re, im));
  }
  return cases;
}

TEST(SingletonFftTest, MatchesNumpyForEveryLengthKind) {
  const auto cases = ReadExpected();
  ASSERT_EQ(cases.size(), 25u);
  CSingletonFFT fft;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    Input in = MakeInput(c.n);
    const int dims[] = {c.n};
    ASSERT_EQ(fft.Perform(1, dims, in.re.data(), in.im.data(), -1, 1), 0);
    if (c.full) {
      ASSERT_EQ(static_cast<int>(c.bins.size()), c.n);
    }
    const double tolerance = Tolerance(c.n);
    for (const auto& [bin, value] : c.bins) {
      EXPECT_NEAR(in.re[static_cast<size_t>(bin)], value.real(), tolerance) << "bin " << bin;
      EXPECT_NEAR(in.im[static_cast<size_t>(bin)], value.imag(), tolerance) << "bin " << bin;
    }
    if (!c.full) {
      double energy = 0;
      for (int k = 0; k < c.n; ++k)
        energy += in.re[static_cast<size_t>(k)] * in.re[static_cast<size_t>(k)] +
                  in.im[static_cast<size_t>(k)] * in.im[static_cast<size_t>(k)];
      EXPECT_NEAR(energy / c.energy, 1.0, 1e-12);
    }
  }
}

TEST(SingletonFftTest, InverseDirectionRestoresTheInputAndStrideIsHonoured) {
  CSingletonFFT fft;
  for (int n : {6, 97, 1000, 1031, 19683}) {
    SCOPED_TRACE(n);
    Input in = MakeInput(n);
    const Input original = in;
    const int dims[] = {n};
    ASSERT_EQ(fft.Perform(1, dims, in.re.data(), in.im.data(), -1, 1), 0);
    ASSERT_EQ(fft.Perform(1, dims, in.re.data(), in.im.data(), +1, -1), 0);
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(in.re[static_cast<size_t>(j)], original.re[static_cast<size_t>(j)], 1e-13);
      EXPECT_NEAR(in.im[static_cast<size_t>(j)], original.im[static_cast<size_t>(j)], 1e-13);
    }
  }
  // Stride 2: every other value is a sample; the values between are left alone.
  Input plain = MakeInput(12);
  std::vector<double> re(24, 99.0), im(24, 77.0);
  for (int j = 0; j < 12; ++j) {
    re[2 * static_cast<size_t>(j)] = plain.re[static_cast<size_t>(j)];
    im[2 * static_cast<size_t>(j)] = plain.im[static_cast<size_t>(j)];
  }
  const int dims[] = {12};
  ASSERT_EQ(fft.Perform(1, dims, plain.re.data(), plain.im.data(), -1, 1), 0);
  ASSERT_EQ(fft.Perform(1, dims, re.data(), im.data(), -2, 1), 0);
  for (size_t j = 0; j < 12; ++j) {
    EXPECT_NEAR(re[2 * j], plain.re[j], 1e-14);
    EXPECT_NEAR(im[2 * j], plain.im[j], 1e-14);
    EXPECT_EQ(re[2 * j + 1], 99.0);
    EXPECT_EQ(im[2 * j + 1], 77.0);
  }
}

// Long lengths are read and written in batches of columns that start on cache lines and are
// shared among threads; shorter ones are gathered into a work array. Whatever the layout
// (another allocation, a start off a cache line by 1 to 7 values, values spaced by a
// stride), and whichever thread takes a batch, the result is the same to the bit: the
// operations and their order depend on the values' indices alone.
TEST(SingletonFftTest, TransformsAreTheSameToTheBitWhateverTheArraysLayout) {
  for (const int n : {3000, 8192, 19683, 455625}) {  // pass per factor, four steps, threads
    SCOPED_TRACE(n);
    const Input original = MakeInput(n);
    const int dims[] = {n};
    CSingletonFFT fft;
    // On a cache line (64 bytes), so that the offsets below move the batches' cuts.
    const auto aligned = [](size_t size, double fill) {
      std::vector<double> values(size + 8, fill);
      const auto address = reinterpret_cast<uintptr_t>(values.data());
      return std::pair{std::move(values), static_cast<size_t>((64 - address % 64) % 64 / sizeof(double))};
    };
    auto [plainRe, plainAt] = aligned(static_cast<size_t>(n), 0.0);
    auto [plainIm, plainImAt] = aligned(static_cast<size_t>(n), 0.0);
    std::copy(original.re.begin(), original.re.end(), plainRe.begin() + static_cast<std::ptrdiff_t>(plainAt));
    std::copy(original.im.begin(), original.im.end(), plainIm.begin() + static_cast<std::ptrdiff_t>(plainImAt));
    ASSERT_EQ(fft.Perform(1, dims, plainRe.data() + plainAt, plainIm.data() + plainImAt, -1, 1), 0);
    Input again = original;
    ASSERT_EQ(CSingletonFFT().Perform(1, dims, again.re.data(), again.im.data(), -1, 1), 0);
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
      ASSERT_EQ(again.re[k], plainRe[plainAt + k]) << k;
      ASSERT_EQ(again.im[k], plainIm[plainImAt + k]) << k;
    }
    for (const int stride : {1, 2, 3}) {
      for (const size_t offset : {size_t{1}, size_t{3}, size_t{7}}) {
        SCOPED_TRACE(testing::Message() << "stride " << stride << " offset " << offset);
        auto [re, reAt] = aligned(offset + static_cast<size_t>(n * stride), 99.0);
        auto [im, imAt] = aligned(re.size() - 8, 77.0);
        for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
          re[reAt + offset + j * stride] = original.re[j];
          im[imAt + offset + j * stride] = original.im[j];
        }
        ASSERT_EQ(fft.Perform(1, dims, re.data() + reAt + offset, im.data() + imAt + offset, -stride, 1), 0);
        for (size_t j = 0; j + 8 < re.size(); ++j) {
          const bool value = j >= offset && (j - offset) % static_cast<size_t>(stride) == 0;
          const size_t k = (j - offset) / static_cast<size_t>(stride);
          ASSERT_EQ(re[reAt + j], value ? plainRe[plainAt + k] : 99.0) << j;
          ASSERT_EQ(im[imAt + j], value ? plainIm[plainImAt + k] : 77.0) << j;
        }
      }
    }
  }
}

TEST(SingletonFftTest, TwoDimensionsEqualRowsThenColumns) {
  // 2-D DFT of a 6 x 5 array (first dimension fastest) against the direct double sum.
  const int n0 = 6, n1 = 5;
  Input in = MakeInput(n0 * n1);
  const Input original = in;
  CSingletonFFT fft;
  const int dims[] = {n0, n1, 0};
  ASSERT_EQ(fft.Perform(0, dims, in.re.data(), in.im.data(), -1, 0), 0);
  for (int k1 = 0; k1 < n1; ++k1) {
    for (int k0 = 0; k0 < n0; ++k0) {
      std::complex<double> sum = 0;
      for (int j1 = 0; j1 < n1; ++j1) {
        for (int j0 = 0; j0 < n0; ++j0) {
          const size_t at = static_cast<size_t>(j0 + n0 * j1);
          const double angle = -2 * std::numbers::pi * (double(j0 * k0) / n0 + double(j1 * k1) / n1);
          sum += std::complex<double>(original.re[at], original.im[at]) * std::polar(1.0, angle);
        }
      }
      const size_t at = static_cast<size_t>(k0 + n0 * k1);
      EXPECT_NEAR(in.re[at], sum.real(), 1e-13);
      EXPECT_NEAR(in.im[at], sum.imag(), 1e-13);
    }
  }
}

TEST(SingletonFftTest, FactorListsMultiplyToTheLengthAndKeepSingletonsOrder) {
  const std::vector<std::pair<int64_t, std::vector<int>>> table = {
      {2, {2}},
      {4, {4}},
      {8, {2, 2, 2}},  // the 2 of the 4 taken out is mirrored
      {24, {2, 2, 3, 2}},
      {32, {4, 2, 4}},
      {48, {4, 3, 4}},
      {97, {97}},
      {100, {5, 4, 5}},
      {2310, {2, 3, 5, 7, 11}},
      {1000000, {4, 5, 5, 5, 4, 5, 5, 5, 4}},
      {3 * (1 << 18), {4, 4, 4, 4, 2, 3, 2, 4, 4, 4, 4}},
      {1 << 22, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {999983, {999983}},
  };
  for (const auto& [length, factors] : table) EXPECT_EQ(CSingletonFFT::Factorize(length), factors) << length;
  for (int64_t n = 1; n <= 5000; ++n) {
    int64_t product = 1;
    for (int f : CSingletonFFT::Factorize(n)) product *= f;
    ASSERT_EQ(product, n);
  }
  EXPECT_EQ(CSingletonFFT::Factorize(1 << 24).size(), 12u);
}

TEST(SingletonFftTest, TwoToTheTwentyFourIsRefusedWithBothMessagesBeforeAnyChange) {
  const int n = 1 << 24;
  std::vector<double> re(static_cast<size_t>(n), 1.0), im(static_cast<size_t>(n), 2.0);
  CSingletonFFT fft;
  const int dims[] = {n};
  testing::internal::CaptureStderr();
  EXPECT_EQ(fft.Perform(1, dims, re.data(), im.data(), -1, -1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Radix() - exceeded number of factors\nError: Radix() - insufficient memory.\n");
  for (size_t j = 0; j < re.size(); j += 4099) ASSERT_TRUE(re[j] == 1.0 && im[j] == 2.0);
  EXPECT_TRUE(fft.Factors().empty());
}

TEST(SingletonFftTest, DimensionErrorsAndBufferLimits) {
  CSingletonFFT fft;
  double re[4] = {1, 2, 3, 4}, im[4] = {0, 0, 0, 0};
  // A 0 in the counted form, a negative length, and an empty list (dims[0] == 0).
  const std::vector<std::vector<int>> badDims = {{4, 0}, {-3, 4}, {0, 4}};
  const int negativeList[] = {4, -1, 0};
  for (const auto& dims : badDims) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(fft.Perform(2, dims.data(), re, im, -1, 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Perform() - dimension error\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(fft.Perform(0, negativeList, re, im, -1, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Perform() - dimension error\n");
  EXPECT_EQ(re[0], 1.0);
  EXPECT_EQ(re[3], 4.0);

  // A general odd factor larger than the factor space, and a square-free middle longer than
  // the permutation space, are refused by a direct Radix call.
  std::vector<double> r(97, 1.0), i(97, 0.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fft.Radix(r.data(), i.data(), 97, 97, 97, -1, 50, 97), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Radix() - insufficient memory.\n");
  std::vector<double> r30(30, 1.0), i30(30, 0.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fft.Radix(r30.data(), i30.data(), 30, 30, 30, -1, 30, 10), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Radix() - insufficient memory.\n");
  EXPECT_EQ(fft.Radix(r30.data(), i30.data(), 30, 30, 30, -1, 30, 29), 0);
  EXPECT_NEAR(r30[0], 30.0, 1e-12);
}

// Engines one after another on a thread share its kept plan: each transform, of the length
// kept or of another, and after the engine that held it let its buffers go, equals the
// transform by a fresh engine of a fresh plan; and an engine that lives on keeps its own.
TEST(SingletonFftTest, EnginesSharingTheThreadsKeptPlanTransformAlike) {
  const auto transform = [](CSingletonFFT& fft, int n) {
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      re[static_cast<size_t>(j)] = std::sin(0.37 * j) + 0.1 * (j % 5);
      im[static_cast<size_t>(j)] = std::cos(1.3 * j);
    }
    const int dims[] = {n};
    EXPECT_EQ(fft.Perform(1, dims, re.data(), im.data(), -1, -1), 0);
    re.insert(re.end(), im.begin(), im.end());
    return re;
  };
  CSingletonFFT first;
  const std::vector<double> of360 = transform(first, 360), of97 = transform(first, 97);
  CSingletonFFT lasting;
  EXPECT_EQ(transform(lasting, 360), of360);
  for (const int n : {97, 360, 97}) {
    CSingletonFFT next;
    EXPECT_EQ(transform(next, n), n == 97 ? of97 : of360) << n;
    if (n == 360) next.FreeBuffers();
  }
  EXPECT_EQ(transform(lasting, 360), of360);
  EXPECT_EQ(transform(first, 97), of97);
}

TEST(SingletonFftTest, ScalingModes) {
  struct Case {
    double scaling;
    double divisor;
  };
  const Case cases[] = {{1, 1}, {0, 1}, {-1, 16}, {-2, 4}, {-7, 4}, {8, 8}};
  for (const Case& c : cases) {
    std::vector<double> re(16, 1.0), im(16, 0.0);
    CSingletonFFT fft;
    const int dims[] = {16};
    ASSERT_EQ(fft.Perform(1, dims, re.data(), im.data(), -1, c.scaling), 0);
    EXPECT_NEAR(re[0], 16.0 / c.divisor, 1e-14) << c.scaling;
    EXPECT_NEAR(re[5], 0.0, 1e-14);
  }
  double one_re = 5, one_im = 1;
  CSingletonFFT fft;
  const int one[] = {1};
  EXPECT_EQ(fft.Perform(1, one, &one_re, &one_im, -1, -1), 0);
  EXPECT_EQ(one_re, 5.0);
  EXPECT_EQ(one_im, 1.0);
}

TEST(SingletonFftTest, SmoothAndSwapHalves) {
  CSingletonFFT fft;
  struct SmoothCase {
    std::vector<double> in;
    int width;
    std::vector<double> out;
  };
  const SmoothCase smooth[] = {
      {{1, 2, 3, 4, 5}, 3, {1.5, 2, 3, 4, 4.5}},
      {{1, 2, 3, 4, 5}, 4, {1.5, 2, 2.5, 3.5, 4}},
      {{1, 2, 3}, 1, {1, 2, 3}},
      {{1, 2, 3}, 0, {1, 2, 3}},
  };
  for (const auto& c : smooth) {
    std::vector<double> values = c.in;
    const int dims[] = {static_cast<int>(values.size())};
    fft.Smooth(1, dims, values.data(), c.width);
    EXPECT_EQ(values, c.out) << c.width;
  }
  // A wide window over values spanning twelve decades (a spectrum) keeps the small values'
  // digits: each mean agrees with the direct sum.
  std::vector<double> spectrum(3000);
  for (size_t k = 0; k < spectrum.size(); ++k)
    spectrum[k] = std::pow(10.0, 6.0 - 12.0 * k / 3000.0) * (1 + 0.3 * std::sin(0.1 * k));
  for (int width : {2, 51, 400, 5000}) {
    std::vector<double> smoothed = spectrum;
    const int dims[] = {static_cast<int>(smoothed.size())};
    fft.Smooth(1, dims, smoothed.data(), width);
    const int n = dims[0];
    for (int k = 0; k < n; k += 7) {
      const int first = std::max(0, k - width / 2), last = std::min(n - 1, k - width / 2 + width - 1);
      double sum = 0;
      for (int j = first; j <= last; ++j) sum += spectrum[static_cast<size_t>(j)];
      const double direct = sum / (last - first + 1);
      ASSERT_NEAR(smoothed[static_cast<size_t>(k)], direct, 1e-13 * direct) << width << " at " << k;
    }
  }
  struct SwapCase {
    std::vector<double> in, out;
  };
  const SwapCase swaps[] = {
      {{1, 2, 3, 4}, {3, 4, 1, 2}},
      {{1, 2, 3, 4, 6}, {4, 6, 3.5, 1, 2}},
      {{7}, {7}},
  };
  for (const auto& c : swaps) {
    std::vector<double> values = c.in;
    const int dims[] = {static_cast<int>(values.size())};
    fft.SwapHalves(1, dims, values.data());
    EXPECT_EQ(values, c.out);
  }
}

}  // namespace
}  // namespace tavlin
