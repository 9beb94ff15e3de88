// The wave outputs against what their names promise, with numpy as the oracle
// (tests/analysis/oracles/wave_oracle.py, committed as wave_oracle_expected.txt): the textbook
// spectral-matrix definitions. Each component is transformed, the matrix S = B B* of a bin is
// summed over the bin and its neighbours, rotated into the frame of the eigenvectors of Re S,
// and on the 2 x 2 block J of the two largest directions P = sqrt(1 - 4 det J / (tr J)^2),
// coherence |J12| / sqrt(J11 J22) and ellipticity (sqrt J11 - sqrt J22) / sqrt J11.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

constexpr uint64_t kPlenty = uint64_t{1} << 30;

struct Components {
  std::vector<double> t, bx, by, bz;
};

WaveAnalysis AllOutputs(const Components& c, int points, int shift, int64_t segments, int average) {
  WaveOptions options;
  options.points = points;
  options.shift = shift;
  options.average = average;
  options.polarization = options.coherence = options.ellipticity = true;
  return ComputeWaveAnalysis(c.t.data(), c.bx.data(), c.by.data(), c.bz.data(), static_cast<int64_t>(c.t.size()), 0,
                             segments, options, kPlenty);
}

void ExpectAllWithinUnitRange(const WaveAnalysis& w) {
  for (const auto* output : {&w.polarization, &w.coherence, &w.ellipticity}) {
    for (size_t i = 0; i < output->size(); ++i) {
      const double v = (*output)[i];
      EXPECT_TRUE(v == 1e99 || (v >= 0 && v <= 1)) << v << " at " << i;
    }
  }
}

double Tone(int i, int points, int bin, double phase = 0) {
  return std::cos(2 * std::numbers::pi * bin * i / points + phase);
}

// Bx = cos, By = sin at bin 8 of 128, a weaker linear Bz at bin 20: fully polarised and
// coherent, not flattened, at 8 / 128 Hz.
TEST(WaveOracle, CircularWaveIsFullyPolarisedAndCoherent) {
  constexpr int kPoints = 128;
  Components c;
  for (int i = 0; i <= kPoints; ++i) {
    c.t.push_back(i);
    c.bx.push_back(Tone(i, kPoints, 8));
    c.by.push_back(Tone(i, kPoints, 8, -std::numbers::pi / 2));
    c.bz.push_back(0.2 * Tone(i, kPoints, 20));
  }
  const WaveAnalysis w = AllOutputs(c, kPoints, 1, 1, 3);
  ASSERT_TRUE(w.message.empty()) << w.message;
  ASSERT_EQ(w.polarization.size(), static_cast<size_t>(w.bins));
  ASSERT_NEAR(w.frequencies.at(8), 0.0625, 1e-12);
  EXPECT_NEAR(w.polarization[8], 1.0, 1e-9);
  EXPECT_NEAR(w.coherence[8], 1.0, 1e-9);
  EXPECT_NEAR(w.ellipticity[8], 0.0, 1e-9);
  ExpectAllWithinUnitRange(w);
}

// Single segments of 128 points against the oracle at the wave's bin: circular, linear along
// a tilted direction (coherence 0: no second direction) and elliptical (axes 1 and 0.4) in a
// tilted plane.
TEST(WaveOracle, KnownWavesMatchTheSpectralMatrixOracle) {
  constexpr int kPoints = 128;
  const auto expected = test::ReadNamedRows("tests/analysis/wave_oracle_expected.txt");
  const double u[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
  const double v[3] = {1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0};
  const auto series = [&](const char* name, int i, int axis) {
    const std::string wave = name;
    if (wave == "circular") {
      const double values[3] = {Tone(i, kPoints, 8), Tone(i, kPoints, 8, -std::numbers::pi / 2),
                                0.2 * Tone(i, kPoints, 20)};
      return values[axis];
    }
    if (wave == "linear") return u[axis] * Tone(i, kPoints, 12, 0.3);
    return u[axis] * Tone(i, kPoints, 10) + 0.4 * v[axis] * Tone(i, kPoints, 10, -std::numbers::pi / 2);
  };
  for (const char* name : {"circular", "linear", "elliptical"}) {
    SCOPED_TRACE(name);
    Components c;
    for (int i = 0; i <= kPoints; ++i) {
      c.t.push_back(0.5 * i);
      c.bx.push_back(series(name, i, 0));
      c.by.push_back(series(name, i, 1));
      c.bz.push_back(series(name, i, 2));
    }
    const WaveAnalysis w = AllOutputs(c, kPoints, 1, 1, 3);
    ASSERT_TRUE(w.message.empty()) << w.message;
    const std::vector<double>& row = expected.at(name);  // bin, polarisation, coherence, ellipticity
    const auto bin = static_cast<size_t>(row[0]);
    EXPECT_NEAR(w.polarization.at(bin), row[1], 1e-9);
    EXPECT_NEAR(w.coherence.at(bin), row[2], 1e-9);
    EXPECT_NEAR(w.ellipticity.at(bin), row[3], 1e-9);
    ExpectAllWithinUnitRange(w);
  }
}

// The 32-bit generator x -> 1664525 x + 1013904223 as uniform values in [-0.5, 0.5), as the
// oracle makes them.
std::vector<double> LcgNoise(size_t count, uint32_t state) {
  std::vector<double> values(count);
  for (double& v : values) {
    state = 1664525u * state + 1013904223u;
    v = state / 4294967296.0 - 0.5;
  }
  return values;
}

// Independent noise on three axes, 6 segments of 256 points 64 apart, 15 bins summed: every
// value matches the oracle, and the polarisation is small. By holds a fill value at record
// 300: the rows of segments 1 to 4, which hold it, are undefined.
TEST(WaveOracle, IndependentNoiseIsWeaklyPolarisedAndAFillLeavesItsSegmentsUndefined) {
  const auto expected = test::ReadNamedRows("tests/analysis/wave_oracle_expected.txt");
  constexpr size_t kRecords = 600;
  const std::vector<double> noise = LcgNoise(3 * kRecords, 12345);
  Components c;
  for (size_t i = 0; i < kRecords; ++i) {
    c.t.push_back(0.125 * static_cast<double>(i));
    c.bx.push_back(noise[3 * i]);
    c.by.push_back(noise[3 * i + 1]);
    c.bz.push_back(noise[3 * i + 2]);
  }
  c.by[300] = 1e32;
  const WaveAnalysis w = AllOutputs(c, 256, 64, 6, 15);
  ASSERT_TRUE(w.message.empty()) << w.message;
  test::ExpectRelativelyClose(w.polarization, expected.at("noise_polarization"), 1e-9);
  test::ExpectRelativelyClose(w.coherence, expected.at("noise_coherence"), 1e-9);
  test::ExpectRelativelyClose(w.ellipticity, expected.at("noise_ellipticity"), 1e-9);
  ExpectAllWithinUnitRange(w);
  double sum = 0;
  int count = 0;
  for (int64_t s : {0, 5}) {
    for (int64_t k = 1; k < w.bins; ++k) {
      sum += w.polarization[static_cast<size_t>(s * w.bins + k)];
      ++count;
    }
  }
  EXPECT_LT(sum / count, 0.35);
  for (int64_t s = 1; s <= 4; ++s) EXPECT_EQ(w.polarization[static_cast<size_t>(s * w.bins + 7)], 1e99) << s;
}

}  // namespace
}  // namespace tavlin
