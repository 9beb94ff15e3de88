#pragma once
// The threads the analyses share their work out among.
#include "platform/worker_rounds.h"

namespace tavlin {

// One set of threads for the analyses: segments of spectra, blocks of filtered series and
// batches of long transforms. One run holds them at a time; a run asked for while another
// holds them (a long transform inside a segment) is refused and done by its caller.
SharedTasks& AnalysisTasks();

}  // namespace tavlin
