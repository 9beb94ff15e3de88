#pragma once
// Dynamic spectra (time x frequency) of a series cut into overlapping segments, and the
// wave quantities of a three-component vector per segment and frequency.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavlin {

class CSingletonFFT;

inline constexpr const char* kTooFewSegmentsMessage =
    "Unable to calculated dynamic spectra because\nnumber of points or shift is too large.";

// Segments of `points` values, `shift` apart, in a range of rangeRecords records:
// (rangeRecords - points) / shift; 0 or less means none fits.
int64_t SegmentCount(int64_t rangeRecords, int points, int shift);

// Bytes the result arrays of `outputs` time x frequency outputs need, with the segment
// times, frequencies and transform arrays.
uint64_t SpectraBytes(int64_t segments, int points, int outputs);
// What this machine can still give (MemAvailable, else the physical memory).
uint64_t AvailableMemoryBytes();
// The refusal for a result larger than `limit`, or "" when it fits.
std::string SpectraMemoryMessage(int64_t segments, int points, int outputs, uint64_t limit);

struct DynamicSpectraOptions {
  int points = 128;
  int shift = 1;
  int runningAverage = 1;
  bool power = false;
  bool amplitude = true;
  bool phase = false;
  bool powerDensity = false;
  bool keepPhasePositive = false;
};

// Outputs hold segments x bins values, row s for segment s (bins = points / 2).
struct DynamicSpectra {
  std::string message;  // non-empty: refused, nothing else is set
  int64_t segments = 0;
  int64_t bins = 0;
  std::vector<double> times, frequencies, power, amplitude, phase, powerDensity;
};

// Segment s starts at record start + s * shift and is transformed without a window; its
// time is x at its centre. Segments that would run past the data are 1e99 rows (time 1e99);
// a segment holding a fill value is a 1e99 row at its time.
// startTime and endTime give the power density's duration.
DynamicSpectra ComputeDynamicSpectra(const double* x, const double* y, int64_t records, int64_t start, int64_t segments,
                                     double startTime, double endTime, const DynamicSpectraOptions& options,
                                     CSingletonFFT& fft, uint64_t memoryLimit);

struct WaveOptions {
  int points = 128;
  int shift = 1;
  bool polarization = false;
  bool coherence = false;
  bool ellipticity = false;
  // Bins whose spectral matrices are summed for each bin (at least 3: the matrix of one bin
  // alone has rank one and is fully polarised whatever the signal).
  int average = 3;
};

struct WaveAnalysis {
  std::string message;
  bool cancelled = false;  // stopped by the progress report: the outputs are incomplete
  int64_t segments = 0;
  int64_t bins = 0;
  std::vector<double> frequencies, polarization, coherence, ellipticity;
};

// Per segment and bin, from the spectral matrix S = B B* of the three transformed components
// summed over `average` bins around the bin (the mean, bin 0, alone), in the frame of the
// eigenvectors of Re S: the degree of polarisation and the coherence of the plane of the two
// largest directions, and the flattening (a - b) / a of the amplitudes along them; all three
// lie in [0, 1]. A segment past the data or holding a fill value gives a 1e99 row. The
// segments are shared out among the analysis threads, a share of them at a time; after
// each share `report` (when given) is told, on the calling thread, how many segments are
// done of how many, and stops the work by returning true.
using SegmentReport = std::function<bool(int64_t done, int64_t total)>;
WaveAnalysis ComputeWaveAnalysis(const double* t, const double* bx, const double* by, const double* bz, int64_t records,
                                 int64_t start, int64_t segments, const WaveOptions& options, uint64_t memoryLimit,
                                 const SegmentReport& report = {});

}  // namespace tavlin
