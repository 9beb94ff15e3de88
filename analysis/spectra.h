#pragma once
// Spectra of one time series: window weights and the outputs of the Fourier transform
// command (real, imaginary, one-sided amplitude, power, densities, phase).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CSingletonFFT;

enum class WindowKind { Rectangular = 0, Bartlett = 1, Blackman = 2, Hamming = 3, Hanning = 4 };

// Weight j of an n-point window, divided by the window's mean coefficient (mean about 1).
// A window of one point weighs 1 whatever its kind; an unknown kind weighs 1.
double WindowWeight(int kind, int n, int j);

struct FourierOptions {
  bool real = false;
  bool imaginary = false;
  bool amplitude = true;
  bool phase = true;
  bool power = false;
  bool powerDensity = false;
  bool amplitudeDensity = false;
  bool keepPhasePositive = false;
  int window = 0;          // WindowKind
  int runningAverage = 1;  // boxcar width applied to each output
  int step = 1;            // use every step-th record (1 or more)
};

struct FourierSpectrum {
  std::string message;  // non-empty: refused, nothing else is set
  int64_t points = 0;   // N
  double startTime = 0, endTime = 0, timeStep = 0;
  // The L one-sided frequencies when a one-sided output was made, else all N.
  std::vector<double> frequencies;
  // Each output only when asked for: N values for real and imaginary, L for the others.
  std::vector<double> real, imaginary, amplitude, powerDensity, amplitudeDensity, phase, power;
};

// What a spectral output measures, which decides its units.
enum class SpectralQuantity {
  kAmplitude,  // and the real and imaginary parts
  kPower,
  kPowerDensity,
  kAmplitudeDensity,
  kPhase,
};

// The units of a spectral output of a series measured in `units` (as a field holds them, a
// superscript written with the raise code \U): an amplitude in the series' own units, power
// in their square, power density in their square per Hz, amplitude density in them per
// square root of Hz (Hz raised to 1/2), phase in degrees. Every raise ends with \R, back on
// the base line, so that what follows the units (the closing bracket of a title, the next
// name) is not raised with them.
std::string SpectralUnits(SpectralQuantity quantity, std::string_view units);

// The records a transform samples: first, first + step, ... (points of them), out of the
// range first .. end.
struct SampledRecords {
  int64_t first = 0, step = 1, points = 0, end = 0;
};
SampledRecords FourierSampledRecords(int64_t first, int64_t last, int64_t pointsInFft, int step);

// The first sampled record whose value is a fill or undefined value (or not finite), -1 when
// there is none: the transform of such a range would be the spectrum of the fill.
int64_t FirstUnusableRecord(const double* values, const SampledRecords& sampled);

// The spectrum of records first .. end of (times, values), end = first + pointsInFft when
// that is below last, else last; every options.step-th record, N = (end - first) / step.
FourierSpectrum FourierTransform(const double* times, const double* values, int64_t records, int64_t first,
                                 int64_t last, int64_t pointsInFft, const FourierOptions& options, CSingletonFFT& fft);

}  // namespace tavlin
