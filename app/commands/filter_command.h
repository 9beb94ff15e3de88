#pragma once
// The filter command: for every picked trace of the chosen panels, a smoothed (low pass) or
// separated (high pass, band pass, band stop) copy of its Y field as a new field of the same
// data set, plotted by a new trace in the same panel.
#include <string>
#include <vector>

#include "app/commands/fourier_command.h"

namespace tavlin {

class CTavlinPage;

enum class FilterType { HighPass = 0, LowPass = 1, BandPass = 2, BandStop = 3 };
enum class FilterMethod { Boxcar = 0, Gaussian = 1, Despike = 2 };

// What the filter dialog collects; the numbers stay texts as typed.
struct FilterRequest {
  FilterType type = FilterType::HighPass;
  FilterMethod method = FilterMethod::Boxcar;
  std::string firstFrequency = ".1";
  std::string secondFrequency = ".01";
  std::string sigma = "3";
};

// Clears every trace's pick and picks every trace of the current panel (if any).
void PickTracesOfPanel(CTavlinPage& page, CTavlinPanel* currentPanel);

// Whether any trace of the panel is picked.
bool HasPickedTrace(const CTavlinPanel& panel);

// The panels of the page that hold at least one picked trace, in page order.
std::vector<CTavlinPanel*> PanelsWithPickedTraces(const CTavlinPage& page);

// The name prefix of a method ("Boxcar", "Gauss", "Median").
const char* FilterFieldPrefix(FilterMethod method);

// Filters the picked traces of the panels. Each filter runs under `progress` as a window of
// its own: its status text ("Calculating running average for " + Y name + "..." and the
// like), a bar from 0 to 100 and Cancel. A refusal (a frequency
// too high for the time step, a mask too large, memory refused) is shown and ends that
// panel; Cancel removes everything this call added and returns Cancelled.
CommandOutcome FilterTraces(CTavlinDoc& doc, const std::vector<CTavlinPanel*>& panels, const FilterRequest& request,
                            Progress& progress);

}  // namespace tavlin
