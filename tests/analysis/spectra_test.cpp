// Window weights and the Fourier transform command's outputs against numpy
// (tests/analysis/oracles/spectra_oracle.py, committed as spectra_expected.txt).
#include "analysis/spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/singleton_fft.h"
#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

TEST(SpectraTest, WindowsMatchNumpyScaledToMeanOne) {
  const auto expected = test::ReadNamedRows("tests/analysis/spectra_expected.txt");
  for (int kind = 1; kind <= 4; ++kind) {
    for (int n : {2, 7, 16}) {
      std::vector<double> weights;
      for (int j = 0; j < n; ++j) weights.push_back(WindowWeight(kind, n, j));
      SCOPED_TRACE(kind);
      test::ExpectRelativelyClose(weights, expected.at("window" + std::to_string(kind) + ":" + std::to_string(n)),
                                  1e-14);
    }
  }
  // One point, an unknown kind and the rectangle weigh 1.
  for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(WindowWeight(kind, 1, 0), 1.0);
  EXPECT_EQ(WindowWeight(9, 10, 3), 1.0);
  EXPECT_EQ(WindowWeight(0, 10, 3), 1.0);
}

TEST(SpectraTest, OutputsMatchNumpy) {
  const auto expected = test::ReadNamedRows("tests/analysis/spectra_expected.txt");
  const int records = 40;
  std::vector<double> t(records), y(records);
  for (int j = 0; j < records; ++j) {
    t[j] = 1000.0 + 0.25 * j;
    y[j] = 3 + std::cos(0.7 * j) + 0.1 * (j % 5);
  }
  CSingletonFFT fft;
  struct Case {
    int first, last, points, step, window;
  };
  for (const Case& c : {Case{2, 20, 6, 1, 0}, Case{0, 39, 100, 2, 3}, Case{5, 13, 8, 1, 4}}) {
    const std::string key = std::to_string(c.first) + ":" + std::to_string(c.last) + ":" + std::to_string(c.points) +
                            ":" + std::to_string(c.step) + ":" + std::to_string(c.window);
    SCOPED_TRACE(key);
    FourierOptions options;
    options.window = c.window;
    options.step = c.step;
    options.power = options.powerDensity = options.amplitudeDensity = true;
    const FourierSpectrum s = FourierTransform(t.data(), y.data(), records, c.first, c.last, c.points, options, fft);
    ASSERT_TRUE(s.message.empty());
    test::ExpectRelativelyClose(s.frequencies, expected.at("frequency:" + key), 1e-12);
    test::ExpectRelativelyClose(s.amplitude, expected.at("amplitude:" + key), 1e-13);
    test::ExpectRelativelyClose(s.power, expected.at("power:" + key), 1e-13);
    test::ExpectRelativelyClose(s.powerDensity, expected.at("density:" + key), 1e-13);
    test::ExpectRelativelyClose(s.amplitudeDensity, expected.at("amplitudedensity:" + key), 1e-13);
    test::ExpectRelativelyClose(s.phase, expected.at("phase:" + key), 1e-9);
    FourierOptions parts;
    parts.real = parts.imaginary = true;
    parts.amplitude = parts.phase = false;
    parts.window = c.window;
    parts.step = c.step;
    const FourierSpectrum raw = FourierTransform(t.data(), y.data(), records, c.first, c.last, c.points, parts, fft);
    test::ExpectRelativelyClose(raw.real, expected.at("real:" + key), 1e-13);
    test::ExpectRelativelyClose(raw.imaginary, expected.at("imaginary:" + key), 1e-13);
    EXPECT_EQ(raw.frequencies.size(), raw.real.size());  // only real and imaginary: all N
  }
}

TEST(SpectraTest, EdgeCases) {
  CSingletonFFT fft;
  const std::vector<double> t = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A constant series: A[0] = |v|, the rest 0; with Hanning A[0] = |v| x the mean weight.
  const std::vector<double> constant(10, -2.5);
  FourierOptions options;
  FourierSpectrum s = FourierTransform(t.data(), constant.data(), 10, 0, 8, 8, options, fft);
  EXPECT_NEAR(s.amplitude[0], 2.5, 1e-15);
  for (size_t k = 1; k < s.amplitude.size(); ++k) EXPECT_NEAR(s.amplitude[k], 0, 1e-15);
  options.window = 4;
  s = FourierTransform(t.data(), constant.data(), 10, 0, 8, 8, options, fft);
  double mean = 0;
  for (int j = 0; j < 8; ++j) mean += WindowWeight(4, 8, j) / 8;
  EXPECT_NEAR(s.amplitude[0], 2.5 * mean, 1e-14);
  // Points 5 with step 2 gives N = 2; points above the range leave end = last.
  options.step = 2;
  EXPECT_EQ(FourierTransform(t.data(), constant.data(), 10, 0, 8, 5, options, fft).points, 2);
  options.step = 1;
  EXPECT_EQ(FourierTransform(t.data(), constant.data(), 10, 1, 7, 50, options, fft).endTime, 7.0);
  // N = 1 with a non-rectangular window: no NaN anywhere.
  options.power = options.powerDensity = options.amplitudeDensity = true;
  s = FourierTransform(t.data(), constant.data(), 10, 3, 3, 1, options, fft);
  EXPECT_EQ(s.points, 1);
  for (const auto* output : {&s.amplitude, &s.phase, &s.power, &s.powerDensity, &s.amplitudeDensity}) {
    ASSERT_EQ(output->size(), 1u);
    EXPECT_TRUE(std::isfinite(output->front()));
  }
  EXPECT_EQ(s.amplitude[0], 2.5);
  // Phase of re = 0, im = -1 (x = [0, 1, 0, -1] gives X[1] = -2i / 4): -90, or 270.
  const std::vector<double> sine = {0, 1, 0, -1, 0};
  options = FourierOptions{};
  EXPECT_NEAR(FourierTransform(t.data(), sine.data(), 5, 0, 4, 4, options, fft).phase[1], -90, 1e-12);
  options.keepPhasePositive = true;
  EXPECT_NEAR(FourierTransform(t.data(), sine.data(), 5, 0, 4, 4, options, fft).phase[1], 270, 1e-12);
  // No second record: refused.
  EXPECT_FALSE(FourierTransform(t.data(), constant.data(), 1, 0, 0, 1, options, fft).message.empty());
}

// The units of each output from the series' units: one word squared as it stands, more
// than one in parentheses, none at all; a raised superscript of the series' units (\U) comes
// back to the line (\R) before anything follows.
TEST(SpectraTest, UnitsFollowTheQuantity) {
  using Q = SpectralQuantity;
  struct Case {
    Q quantity;
    const char* series;
    const char* expected;
  };
  const Case cases[] = {
      {Q::kAmplitude, "nT", "nT"},
      {Q::kPower, "nT", "nT\\U2\\R"},
      {Q::kPowerDensity, "nT", "nT\\U2\\R/Hz"},
      {Q::kAmplitudeDensity, "nT", "nT/Hz\\U1/2\\R"},
      {Q::kPhase, "nT", "degrees"},
      {Q::kPower, "km/s", "(km/s)\\U2\\R"},
      {Q::kAmplitudeDensity, "km/s", "km/s/Hz\\U1/2\\R"},
      {Q::kAmplitude, "cm\\U-3", "cm\\U-3\\R"},
      {Q::kPowerDensity, "cm\\U-3", "(cm\\U-3\\R)\\U2\\R/Hz"},
      {Q::kAmplitude, "", ""},
      {Q::kPower, "", ""},
      {Q::kPowerDensity, "", "1/Hz"},
      {Q::kAmplitudeDensity, "", "1/Hz\\U1/2\\R"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpectralUnits(c.quantity, c.series), c.expected) << static_cast<int>(c.quantity) << " of " << c.series;
  }
}

}  // namespace
}  // namespace tavlin
