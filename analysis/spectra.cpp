/*
 * Samples a range of records, weights them with a window, transforms them and derives the
 * requested spectral outputs. FourierTransform takes its layout from FourierSampledRecords,
 * transforms two arrays in place and builds each output from what they then hold.
 * FirstUnusableRecord walks the same layout, so a caller can look for fill values beforehand; the
 * transform does not test its input. One CSingletonFFT object serves both the transform and the
 * smoothing that follows it. SpectralUnits is separate and works on text alone.
 */
#include "analysis/spectra.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "analysis/fill_values.h"
#include "analysis/singleton_fft.h"

namespace tavlin {

// The position r runs from 0 at the first point to 1 at the last, so a single point must leave
// early or n - 1 would divide by zero. For n = 5, Bartlett gives 0, 1, 2, 1, 0 and Hanning also
// peaks at 2 for j = 2.
double WindowWeight(int kind, int n, int j) {
  if (n <= 1) return 1.0;
  const double r = static_cast<double>(j) / (n - 1);
  const double turn = 2 * std::numbers::pi * r;
  switch (static_cast<WindowKind>(kind)) {
    case WindowKind::Bartlett: return j < n / 2 ? 4 * r : 4 - 4 * r;
    case WindowKind::Blackman: return (0.42 - 0.5 * std::cos(turn) + 0.08 * std::cos(2 * turn)) / 0.42;
    case WindowKind::Hamming: return (0.54 - 0.46 * std::cos(turn)) / 0.54;
    case WindowKind::Hanning: return (0.5 - 0.5 * std::cos(turn)) * 2;
    default: return 1.0;
  }
}

namespace {

// The units as they stand, back on the base line at their end when they raise or lower.
std::string OnBaseLine(std::string_view units) {
  std::string text(units);
  // The search resumes two characters on, past the backslash and its code letter, so the letter is
  // not examined again. A lone backslash at the very end has no code and stops the loop.
  for (size_t at = text.find('\\'); at != std::string::npos && at + 1 < text.size(); at = text.find('\\', at + 2)) {
    const char code = text[at + 1];
    if (code == 'U' || code == 'u' || code == 'D' || code == 'd') return text + "\\R";
  }
  return text;
}

// Units of one word (nT, V, counts) take a power as they stand; others ("km/s", "cm\U-3")
// in parentheses.
bool IsOneWord(std::string_view units) {
  // Bytes from 0x80 up count as letters, which keeps multi-byte UTF-8 characters inside a word.
  // The cast matters because std::isalnum is undefined for negative char values.
  return std::all_of(units.begin(), units.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c));
  });
}

// "nT" becomes "nT\U2\R" and "km/s" becomes "(km/s)\U2\R". Empty units stay empty instead of
// turning into a bare exponent, which lets Per write "1/Hz" for the density of such a series.
std::string Squared(std::string_view units) {
  if (units.empty()) return {};
  return (IsOneWord(units) ? std::string(units) : "(" + OnBaseLine(units) + ")") + "\\U2\\R";
}

// units / what, or 1 / what for a series without units.
std::string Per(const std::string& units, const char* what) { return (units.empty() ? "1" : units) + "/" + what; }

constexpr double kDegreesPerRadian = 57.29577951308232;

// The outputs are smoothed in place as one-dimensional arrays, so their length stays the same.
void SmoothOutput(CSingletonFFT& fft, std::vector<double>& values, int width) {
  const int dims[] = {static_cast<int>(values.size())};
  fft.Smooth(1, dims, values.data(), width);
}

// One-sided amplitude or power: the mean at 0, twice the rest, the last halved for odd L
// (but never the mean itself, when it is the only value).
std::vector<double> OneSided(const std::vector<double>& re, const std::vector<double>& im, int64_t count,
                             bool squared) {
  // The caller must pass at least count values in re and im. The doubling applies to the finished
  // amplitude or power: re = 3, im = 4 gives 10 as an amplitude and 50 as a power for an inner k,
  // but 5 and 25 at k = 0.
  std::vector<double> out(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    const auto i = static_cast<size_t>(k);
    const double power = re[i] * re[i] + im[i] * im[i];
    out[i] = (k == 0 ? 1.0 : 2.0) * (squared ? power : std::sqrt(power));
  }
  if (count % 2 == 1 && count > 1) out.back() *= 0.5;
  return out;
}

}  // namespace

// The end record bounds the range and is not itself sampled when the step divides the range
// exactly. With first 100, last 1100, pointsInFft 512 and step 4, end is 612, points is 128 and
// the last record read is 608. A range shorter than one step still gives one point.
SampledRecords FourierSampledRecords(int64_t first, int64_t last, int64_t pointsInFft, int step) {
  const int64_t every = std::max(step, 1);
  const int64_t end = pointsInFft < last - first ? first + pointsInFft : last;
  return {first, every, std::max<int64_t>((end - first) / every, 1), end};
}

// The result is a record index, not a sample number: with first 100 and step 4, a bad third sample
// returns 108. Records skipped by the step are not looked at, as the transform does not read them
// either.
int64_t FirstUnusableRecord(const double* values, const SampledRecords& sampled) {
  for (int64_t j = 0; j < sampled.points; ++j) {
    const int64_t record = sampled.first + j * sampled.step;
    if (!IsUsable(values[record])) return record;
  }
  return -1;
}

std::string SpectralUnits(SpectralQuantity quantity, std::string_view units) {
  switch (quantity) {
    case SpectralQuantity::kAmplitude: return OnBaseLine(units);
    case SpectralQuantity::kPower: return Squared(units);
    case SpectralQuantity::kPowerDensity: return Per(Squared(units), "Hz");
    case SpectralQuantity::kAmplitudeDensity: return Per(OnBaseLine(units), "Hz\\U1/2\\R");
    case SpectralQuantity::kPhase: return "degrees";
  }
  // Reached by a value outside the enumeration, which is then treated like an amplitude.
  return OnBaseLine(units);
}

FourierSpectrum FourierTransform(const double* times, const double* values, int64_t records, int64_t first,
                                 int64_t last, int64_t pointsInFft, const FourierOptions& options, CSingletonFFT& fft) {
  FourierSpectrum s;
  // The range may be a single record, but one more record must follow it in the series, because
  // the time step is measured as a difference from times[first].
  if (first < 0 || last >= records || first > last || first + 1 >= records) {
    s.message = "The Fourier transform needs a range of at least two records.";
    return s;
  }
  const SampledRecords sampled = FourierSampledRecords(first, last, pointsInFft, options.step);
  const int64_t step = sampled.step;
  const int64_t end = sampled.end;
  const int64_t n = sampled.points;
  // Half of n rounded up, so n = 8 gives 4 and n = 9 gives 5. The one-sided outputs all have this
  // length.
  const int64_t half = std::max<int64_t>((n + 1) / 2, 1);
  s.points = n;
  s.startTime = times[first];
  s.endTime = times[end];
  // The spacing is taken from the first two sampled records and assumed to hold for the whole
  // range. When a large step points past the series, the spacing of neighbouring records is used.
  s.timeStep = first + step < records ? times[first + step] - times[first] : times[first + 1] - times[first];
  const double nyquist = 1 / (2 * s.timeStep);

  std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n), 0.0);
  for (int64_t j = 0; j < n; ++j) {
    re[static_cast<size_t>(j)] =
        WindowWeight(options.window, static_cast<int>(n), static_cast<int>(j)) * values[first + j * step];
  }
  const int dims[] = {static_cast<int>(n)};
  // From here on re and im hold the transform, no longer the weighted samples. A caller recognises
  // failure by the non-empty message.
  if (n > 0x7fffffff || fft.Perform(1, dims, re.data(), im.data(), -1, -1) != 0) {
    s.message = "The Fourier transform of " + std::to_string(n) + " points failed.";
    return s;
  }
  // A single one-sided output is enough to shorten the frequency list to half, even when real or
  // imaginary parts, which keep n values, are requested as well.
  const bool oneSided =
      options.amplitude || options.powerDensity || options.phase || options.power || options.amplitudeDensity;
  const int64_t frequencyCount = oneSided ? half : n;
  s.frequencies.resize(static_cast<size_t>(frequencyCount));
  for (int64_t i = 0; i < frequencyCount; ++i) {
    // The spacing is 1 / (n * timeStep): with a time step of 0.5 and n = 8, nyquist is 1 and the
    // frequencies are 0, 0.25, 0.5 and so on.
    s.frequencies[static_cast<size_t>(i)] = static_cast<double>(i) * 2 * nyquist / static_cast<double>(n);
  }
  // A range of one record has no duration; the sampled span stands in for it.
  const double span = s.endTime != s.startTime ? s.endTime - s.startTime : static_cast<double>(n) * s.timeStep;
  if (options.real) s.real = re;
  if (options.imaginary) s.imaginary = im;
  if (options.amplitude) s.amplitude = OneSided(re, im, half, false);
  if (options.power) s.power = OneSided(re, im, half, true);
  if (options.powerDensity || options.amplitudeDensity || options.phase) {
    for (int64_t k = 0; k < half; ++k) {
      const auto i = static_cast<size_t>(k);
      const double power = re[i] * re[i] + im[i] * im[i];
      if (options.powerDensity) s.powerDensity.push_back(power * s.timeStep / span);
      if (options.amplitudeDensity) s.amplitudeDensity.push_back(std::sqrt(power / nyquist));
      if (options.phase) {
        double degrees = std::atan2(im[i], re[i]) * kDegreesPerRadian;
        // Moves the negative half of the atan2 range up by a full turn, so -90 becomes 270 while
        // 90 stays.
        if (options.keepPhasePositive && degrees < 0) degrees += 360;
        s.phase.push_back(degrees);
      }
    }
  }
  // Outputs that were not requested are still empty and are skipped. The frequencies are left out
  // of the list because they are an axis, not a result to smooth.
  for (auto* output : {&s.real, &s.imaginary, &s.amplitude, &s.powerDensity, &s.amplitudeDensity, &s.phase, &s.power}) {
    if (!output->empty()) SmoothOutput(fft, *output, options.runningAverage);
  }
  return s;
}

}  // namespace tavlin
