#pragma once
// The spectral analysis command: dynamic spectra (time x frequency) of picked traces and the
// wave quantities of a three-component vector, put into a new document with one spectra
// panel per output. The source document is only read.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/dynamic_spectra.h"
#include "app/commands/fourier_command.h"

namespace tavlin {

struct COptions;

// What the sheet collects. Field names are qualified names of the source document.
struct SpectralRequest {
  std::vector<const CTavlinTrace*> traces;
  const CTavlinTrace* firstTrace = nullptr;  // the current panel's first: its X is the waves' time
  DynamicSpectraOptions spectra;
  bool includeSource = false;
  bool markerOnly = false;
  bool keepFrequencies = false;
  double lowFrequency = 0, highFrequency = 0;
  bool clip = false;
  double markerStart = 0, markerEnd = 0;  // read when markerOnly
  // Waves.
  bool polarization = false, coherence = false, ellipticity = false;
  std::string polarizationName = "Polarization", coherenceName = "Coherence", ellipticityName = "Ellipticity";
  std::string timeName = "time", xName = "bx", yName = "by", zName = "bz";

  bool WantsWaves() const { return polarization || coherence || ellipticity; }
};

// The range the command works on: the selected marker's times, else the current panel's X
// axis, and their records in the X field of the panel's first trace (b - a records).
struct SpectralRange {
  double start = 0, end = 0;
  int64_t first = 0, last = 0;
  bool valid = false;  // the panel has a trace whose X field is loaded
};
SpectralRange SpectralAnalysisRange(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                    const CTavlinMarker* selectedMarker);

// "Note: Selected region contains %d point%s."
std::string SpectralPointsNote(int64_t points);
// The refusal of the sheet's OK for the frequencies kept, or "".
std::string CheckKeptFrequencies(bool keep, double low, double high);
// The refusal of the wave page: the wave outputs whose name is empty, then the empty
// component names (those only while a wave output is on); "" when nothing is missing.
std::string MissingWaveFields(const SpectralRequest& request);

// Sheet values remembered between runs ("FFT" Per, Shift, Average; "Spectra"
// IncludeOriginal, Clip).
void LoadSpectralSettings(const COptions& settings, SpectralRequest& request);
void StoreSpectralSettings(const SpectralRequest& request, COptions& settings);

// Fills `target` (a fresh document) with the spectra of records range.first .. range.last.
// Fewer than one segment, a missing field or a result that does not fit in memory is shown
// through the source's prompter; on failure or Cancel the target is left empty.
CommandOutcome BuildSpectraDocument(const CTavlinDoc& source, const SpectralRequest& request,
                                    const SpectralRange& range, CTavlinDoc& target, Progress& progress);

}  // namespace tavlin
