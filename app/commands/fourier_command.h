#pragma once
// The Fourier transform command: the spectra of picked traces of a document, over one
// record range, put into a new document (one field per output quantity and trace, a
// frequency field per trace, one panel per quantity). The source document is only read.
// The window that shows the new document is the caller's business.
#include <cstdint>
#include <vector>

#include "analysis/spectra.h"

namespace tavlin {

class CTavlinDoc;
class CTavlinMarker;
class CTavlinPanel;
class CTavlinTrace;
class Progress;

struct FourierRequest {
  std::vector<const CTavlinTrace*> traces;  // picked, in the order they are transformed
  int64_t first = 0, last = 0;              // record range
  int64_t pointsInFft = 0;
  bool separatePanels = false;
  FourierOptions options;
};

// Clears every trace's pick and picks the first trace of the current panel (if any).
void PickFirstTraceOfPanel(CTavlinDoc& doc, CTavlinPanel* currentPanel);

// The record range to transform: the selected marker's start and end times searched in the
// X field of the current panel's first trace, else the displayed records of the page's first
// trace. {0, 0} when the page has no trace.
struct RecordRange {
  int64_t first = 0, last = 0;
};
RecordRange FourierRecordRange(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                               const CTavlinMarker* selectedMarker);

enum class CommandOutcome { Done, Cancelled, Failed };

// Fills `target` (a fresh document) with the spectra. A refused transform or missing field is
// shown through the source's prompter and ends the command; on failure or Cancel the target is
// left empty. Memory running out ends the command the same way, except that the spectra of
// the traces done before stay in the target (Done). The target's title becomes "FFT".
CommandOutcome BuildFourierDocument(const CTavlinDoc& source, const FourierRequest& request, CTavlinDoc& target,
                                    Progress& progress);

}  // namespace tavlin
