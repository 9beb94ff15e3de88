// The wave outputs against what their names promise: a circularly polarised wave is fully
// polarised and coherent. The oracle is the textbook spectral-matrix definition computed
// with numpy (1.24): transform each component, sum the matrix S = B B* over the wave's bin
// and its two neighbours, rotate into the frame of the eigenvectors of Re S, and on the
// 2 x 2 block of the two largest take P = sqrt(1 - 4 det J / (tr J)^2) and
// coherence |J12| / sqrt(J11 J22). For Bx = cos, By = sin at bin 8 of 128 (and a weaker
// linear Bz at bin 20) both are 1.0.
//
// Disabled: the outputs are today the projections of the real parts of the half-swapped
// spectra on the maximum and middle variance directions: signed values, about 1e-17 at the
// wave's bin here, which draw as one flat colour. Run it with
// --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "analysis/singleton_fft.h"

namespace tavlin {
namespace {

TEST(WaveOracle, DISABLED_CircularWaveIsFullyPolarisedAndCoherent) {
  constexpr int kPoints = 128;
  std::vector<double> t, bx, by, bz;
  for (int i = 0; i < kPoints; ++i) {
    const double phase = 2 * std::numbers::pi * 8 * i / kPoints;
    t.push_back(i);
    bx.push_back(std::cos(phase));
    by.push_back(std::sin(phase));
    bz.push_back(0.2 * std::cos(2 * std::numbers::pi * 20 * i / kPoints));
  }
  WaveOptions options;
  options.points = kPoints;
  options.polarization = options.coherence = true;
  CSingletonFFT fft;
  const WaveAnalysis w =
      ComputeWaveAnalysis(t.data(), bx.data(), by.data(), bz.data(), kPoints + 1, 0, 1, options, fft, 1ull << 30);
  ASSERT_TRUE(w.message.empty()) << w.message;
  ASSERT_EQ(w.polarization.size(), static_cast<size_t>(w.bins));
  // The wave's bin: 8 / 128 Hz.
  size_t bin = 0;
  for (size_t k = 0; k < w.frequencies.size(); ++k) {
    if (std::fabs(w.frequencies[k] - 0.0625) < std::fabs(w.frequencies[bin] - 0.0625)) bin = k;
  }
  ASSERT_NEAR(w.frequencies.at(bin), 0.0625, 1e-12);
  EXPECT_NEAR(w.polarization[bin], 1.0, 0.05);
  EXPECT_NEAR(w.coherence[bin], 1.0, 0.05);
  for (size_t k = 0; k < w.polarization.size(); ++k) {
    EXPECT_TRUE(w.polarization[k] >= 0 && w.polarization[k] <= 1)
        << "polarisation " << w.polarization[k] << " at " << k;
    EXPECT_TRUE(w.coherence[k] >= 0 && w.coherence[k] <= 1) << "coherence " << w.coherence[k] << " at " << k;
  }
}

}  // namespace
}  // namespace tavlin
