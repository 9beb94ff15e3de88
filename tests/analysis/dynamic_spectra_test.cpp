// Dynamic spectra and wave quantities against numpy (tests/analysis/oracles/
// dynamic_spectra_oracle.py, committed as dynamic_spectra_expected.txt), segment counts,
// segments past the data and the memory check.
#include "analysis/dynamic_spectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/fill_values.h"
#include "analysis/singleton_fft.h"
#include "tests/analysis/expected_values.h"

namespace tavlin {
namespace {

constexpr int kRecords = 60;
// A memory limit of 2^40 bytes, large enough that the memory check does not refuse the calls given
// it.
constexpr uint64_t kPlenty = uint64_t{1} << 40;

// The numpy expectations hold for exactly these samples, so changing a formula here invalidates
// the committed rows. The time step 0.125 is a binary fraction, which keeps the times free of
// rounding.
struct Series {
  std::vector<double> t, y, bx, by, bz;
  Series() {
    for (int i = 0; i < kRecords; ++i) {
      const double j = i;
      t.push_back(500.0 + 0.125 * j);
      y.push_back(2 + std::sin(0.9 * j) + 0.5 * std::cos(2.3 * j) + 0.05 * (i % 7));
      bx.push_back(std::sin(0.8 * j) + 0.1 * std::cos(0.3 * j));
      by.push_back(std::cos(0.8 * j) * 0.6 + 0.05 * (i % 5));
      bz.push_back(0.2 * std::sin(0.8 * j + 0.4) + 0.03 * std::cos(1.9 * j));
    }
  }
};

TEST(DynamicSpectraTest, MatchNumpyAndStopAtTheEndOfTheData) {
  const auto expected = test::ReadNamedRows("tests/analysis/dynamic_spectra_expected.txt");
  const Series s;
  CSingletonFFT fft;
  struct Case {
    int start, points, shift, segments;
  };
  // With start 3, shift 5 and 11 segments the last one begins at record 3 + 10 x 5 = 53 and would
  // need records 53 to 60, one past the final record 59. The second case ends at record 4 x 4 + 5
  // = 21 and stays inside.
  for (const Case& c : {Case{3, 8, 5, 11}, Case{0, 6, 4, 5}}) {
    // Forms the suffix of the row names, such as "power:3:8:5:11"; a name absent from the file
    // makes expected.at throw.
    const std::string key = std::to_string(c.start) + ":" + std::to_string(c.points) + ":" + std::to_string(c.shift) +
                            ":" + std::to_string(c.segments);
    SCOPED_TRACE(key);
    DynamicSpectraOptions options;
    options.points = c.points;
    options.shift = c.shift;
    options.power = options.phase = options.powerDensity = true;
    const DynamicSpectra d = ComputeDynamicSpectra(s.t.data(), s.y.data(), kRecords, c.start, c.segments, s.t[c.start],
                                                   s.t[40], options, fft, kPlenty);
    ASSERT_TRUE(d.message.empty());
    EXPECT_EQ(d.bins, c.points / 2);
    // Tolerance 0 demands identical times, while the computed spectra are allowed rounding.
    test::ExpectRelativelyClose(d.times, expected.at("times:" + key), 0);
    test::ExpectRelativelyClose(d.frequencies, expected.at("frequencies:" + key), 1e-12);
    test::ExpectRelativelyClose(d.power, expected.at("power:" + key), 1e-13);
    // Amplitude is compared although this test does not switch it on, so it relies on the option's
    // default.
    test::ExpectRelativelyClose(d.amplitude, expected.at("amplitude:" + key), 1e-13);
    test::ExpectRelativelyClose(d.phase, expected.at("phase:" + key), 1e-9);
    test::ExpectRelativelyClose(d.powerDensity, expected.at("density:" + key), 1e-13);
  }
}

// Each segment's bins by the defining sum, divided by n: the power, amplitude and phase rows
// of the segments of a long series (more segments than one thread's share) with a fill in it.
TEST(DynamicSpectraTest, EverySegmentMatchesTheDefiningSumForEvenAndOddLengths) {
  constexpr int64_t kLong = 3000;
  std::vector<double> t(kLong), y(kLong);
  for (int64_t i = 0; i < kLong; ++i) {
    t[i] = 0.25 * static_cast<double>(i);
    y[i] = 3 + std::sin(0.41 * i) + 0.7 * std::cos(1.7 * i) + 0.01 * static_cast<double>(i % 13);
  }
  y[1234] = 1e32;
  // The same transform object serves lengths 2, 7, 12 and 64 in turn, so nothing kept from one
  // length may disturb the next.
  CSingletonFFT fft;
  for (const int points : {2, 7, 12, 64}) {
    SCOPED_TRACE(points);
    DynamicSpectraOptions options;
    options.points = points;
    options.shift = 1;
    options.power = options.amplitude = options.phase = true;
    const int64_t segments = SegmentCount(kLong, points, 1);
    const DynamicSpectra d =
        ComputeDynamicSpectra(t.data(), y.data(), kLong, 0, segments, t[0], t[kLong - 1], options, fft, kPlenty);
    ASSERT_TRUE(d.message.empty());
    const int64_t h = points / 2;
    std::vector<double> power, amplitude, phase;
    for (int64_t s = 0; s < segments; ++s) {
      // With shift 1, segment s covers records s to s + points - 1. For 2 points, only segments
      // 1233 and 1234 hold the fill at record 1234.
      const bool filled = s <= 1234 && 1234 < s + points;
      for (int64_t k = 0; k < h; ++k) {
        double re = 0, im = 0;
        for (int j = 0; j < points; ++j) {
          const double angle = -2 * std::numbers::pi * static_cast<double>(k * j) / points;
          re += y[static_cast<size_t>(s + j)] * std::cos(angle) / points;
          im += y[static_cast<size_t>(s + j)] * std::sin(angle) / points;
        }
        // Bins above 0 count double, and when the number of bins h is odd the last one is halved.
        // For 7 points h is 3 and the weights are 1, 2, 1; for 2 points the single bin gets 0.5;
        // for 12 points they are 1, 2, 2, 2, 2, 2. The amplitude takes the same weight directly,
        // so it is not the square root of the weighted power.
        const double weight = (k == 0 ? 1.0 : 2.0) * (h % 2 == 1 && k == h - 1 ? 0.5 : 1.0);
        power.push_back(filled ? 1e99 : weight * (re * re + im * im));
        amplitude.push_back(filled ? 1e99 : weight * std::hypot(re, im));
        phase.push_back(filled ? 1e99 : std::atan2(im, re) * 180 / std::numbers::pi);
      }
    }
    test::ExpectRelativelyClose(d.power, power, 1e-12);
    test::ExpectRelativelyClose(d.amplitude, amplitude, 1e-12);
    // The phase of a bin without power is the angle of rounding: only bins with some.
    for (size_t i = 0; i < phase.size(); ++i) {
      // The second condition also skips the segments with the fill, so their phase rows are not
      // checked here.
      if (power[i] > 1e-20 && power[i] != 1e99) {
        EXPECT_NEAR(d.phase[i], phase[i], 1e-8) << i;
      }
    }
  }
}

TEST(DynamicSpectraTest, WaveQuantitiesMatchNumpy) {
  const auto expected = test::ReadNamedRows("tests/analysis/dynamic_spectra_expected.txt");
  const Series s;
  CSingletonFFT fft;
  WaveOptions options;
  options.points = 16;
  options.shift = 8;
  options.polarization = options.coherence = options.ellipticity = true;
  // Seven segments from record 2 in steps of 8 begin at 2, 10, ... 50; the last would need records
  // 50 to 65, so this run also reaches past the data, which ends at record 59.
  const WaveAnalysis w =
      ComputeWaveAnalysis(s.t.data(), s.bx.data(), s.by.data(), s.bz.data(), kRecords, 2, 7, options, kPlenty);
  ASSERT_TRUE(w.message.empty());
  test::ExpectRelativelyClose(w.polarization, expected.at("polarization"), 1e-9);
  test::ExpectRelativelyClose(w.coherence, expected.at("coherence"), 1e-9);
  test::ExpectRelativelyClose(w.ellipticity, expected.at("ellipticity"), 1e-9);
  EXPECT_EQ(w.frequencies.size(), 8u);
  EXPECT_NEAR(w.frequencies[1], 0.5, 1e-15);  // 1 / (16 x 0.125)
}

// The wave pass reports after each share of its segments, counting up to all of them, and
// stops where the report says so: the segments of the shares not run keep their 1e99 rows.
TEST(DynamicSpectraTest, WavePassReportsItsSegmentsAndStopsWhenTold) {
  constexpr int kPoints = 8, kSegments = 10000;
  // The last segment begins at record 9999 and ends at 10006, inside the 10008 records. No segment
  // runs past the data, so an undefined last row can only come from stopping early.
  const int64_t records = kSegments + kPoints;
  std::vector<double> t(static_cast<size_t>(records)), b(static_cast<size_t>(records));
  for (int64_t i = 0; i < records; ++i) {
    t[static_cast<size_t>(i)] = static_cast<double>(i);
    b[static_cast<size_t>(i)] = std::sin(0.7 * static_cast<double>(i));
  }
  const WaveOptions options{.points = kPoints, .shift = 1, .polarization = true};
  for (const bool stopAtFirst : {false, true}) {
    SCOPED_TRACE(stopAtFirst);
    std::vector<int64_t> reported;
    // The callback's return value decides whether the pass goes on: true stops it. It appends to
    // an unguarded vector, so reports must not arrive from several threads at once.
    const WaveAnalysis waves = ComputeWaveAnalysis(t.data(), b.data(), b.data(), b.data(), records, 0, kSegments,
                                                   options, kPlenty, [&](int64_t done, int64_t total) {
                                                     EXPECT_EQ(total, kSegments);
                                                     reported.push_back(done);
                                                     return stopAtFirst;
                                                   });
    ASSERT_TRUE(waves.message.empty());
    EXPECT_EQ(waves.cancelled, stopAtFirst);
    ASSERT_FALSE(reported.empty());
    // Stopping at the first report must leave work undone, so one share has to be smaller than
    // 10000 segments; the full run below likewise needs more than one report.
    if (stopAtFirst) {
      EXPECT_EQ(reported.size(), 1u);
      EXPECT_LT(reported.front(), kSegments);
    } else {
      EXPECT_GT(reported.size(), 1u);
      EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
      EXPECT_EQ(reported.back(), kSegments);
    }
    const auto bins = static_cast<size_t>(kPoints / 2);
    // Looks at bin 1 of the last segment counted by the first report. Rows lie one after another
    // with 4 bins each, so a first report of 1000 would mean index 999 x 4 + 1 = 3997. This holds
    // only if the reported count covers the segments from the front.
    EXPECT_NE(waves.polarization[(static_cast<size_t>(reported.front()) - 1) * bins + 1], kUndefinedValue);
    EXPECT_EQ(waves.polarization.back() == kUndefinedValue, stopAtFirst);
  }
}

TEST(DynamicSpectraTest, SegmentsConstantSeriesAndRefusals) {
  // The count is (200 - 128) / 1 = 72, so a series exactly one segment long gives 0, and a shift
  // of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(SegmentCount(200, 128, 1), 72);
  EXPECT_EQ(SegmentCount(128, 128, 1), 0);
  EXPECT_EQ(SegmentCount(200, 128, 0), 0);
  CSingletonFFT fft;
  const Series s;
  DynamicSpectraOptions options;
  EXPECT_EQ(ComputeDynamicSpectra(s.t.data(), s.y.data(), kRecords, 0, 0, 0, 1, options, fft, kPlenty).message,
            kTooFewSegmentsMessage);
  // A constant v: every power row [v^2, 0, ...], every amplitude row [|v|, 0, ...].
  const std::vector<double> constant(kRecords, -3.0);
  options.points = 8;
  options.shift = 2;
  options.power = true;
  // Ten segments of 8 points in steps of 2 end at record 25, well inside the data. Each row has 4
  // bins, so row * 4 is the row's bin 0.
  const DynamicSpectra d =
      ComputeDynamicSpectra(s.t.data(), constant.data(), kRecords, 0, 10, s.t[0], s.t[59], options, fft, kPlenty);
  for (int64_t row = 0; row < 10; ++row) {
    EXPECT_NEAR(d.power[row * 4], 9.0, 1e-14);
    EXPECT_NEAR(d.amplitude[row * 4], 3.0, 1e-14);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(d.power[row * 4 + k], 0.0, 1e-14);
  }
  // A fill value makes the rows of the segments holding it undefined; the others stay.
  std::vector<double> gappy = constant;
  gappy[9] = 1e99;  // in segments 1 (records 2 .. 9) to 4 (records 8 .. 15)
  const DynamicSpectra g =
      ComputeDynamicSpectra(s.t.data(), gappy.data(), kRecords, 0, 10, s.t[0], s.t[59], options, fft, kPlenty);
  for (int64_t row = 0; row < 10; ++row) {
    const bool holdsFill = row >= 1 && row <= 4;
    // Rows without the fill must equal those of the unbroken series exactly, so a fill may not
    // leave a trace in later segments. The times stay defined even for the undefined rows.
    EXPECT_EQ(g.power[row * 4], holdsFill ? 1e99 : d.power[row * 4]) << "row " << row;
    EXPECT_EQ(g.times[row], d.times[row]);
  }
  // More than the machine holds is refused before anything is allocated.
  const DynamicSpectra huge = ComputeDynamicSpectra(s.t.data(), s.y.data(), kRecords, 0, int64_t{1} << 40, 0, 1,
                                                    options, fft, uint64_t{1} << 30);
  // Only the beginning of the message is compared: rfind with position 0 matches nowhere but at
  // the start. The segment count in it is 2^40 written out, against a limit of 2^30 bytes.
  EXPECT_EQ(huge.message.rfind("Unable to calculate the spectra: 1099511627776 segments of 8 points need ", 0), 0u)
      << huge.message;
  EXPECT_TRUE(huge.power.empty());
  // 10 segments x 4 bins x 2 gives 80 doubles, and 10 + 4 + 16 more make 110, or 880 bytes.
  EXPECT_EQ(SpectraBytes(10, 8, 2), 8u * (10 * 4 * 2 + 10 + 4 + 16));
  EXPECT_GT(AvailableMemoryBytes(), 0u);
  // No signal: every wave quantity 0, not 0 / 0.
  const std::vector<double> zeros(kRecords, 0.0);
  WaveOptions wave;
  wave.points = 8;
  wave.shift = 8;
  wave.polarization = wave.coherence = wave.ellipticity = true;
  const WaveAnalysis flat =
      ComputeWaveAnalysis(s.t.data(), zeros.data(), zeros.data(), zeros.data(), kRecords, 0, 3, wave, kPlenty);
  for (const auto* output : {&flat.polarization, &flat.coherence, &flat.ellipticity}) {
    // Three segments of 4 bins give 12 values. The exact comparison with 0 also fails for NaN and
    // for the 1e99 of undefined rows.
    ASSERT_EQ(output->size(), 12u);
    for (double e : *output) EXPECT_EQ(e, 0.0);
  }
}

}  // namespace
}  // namespace tavlin
