#pragma once
// Application-wide drawing defaults: the gap handling that new traces start with. The
// Options block of a document overwrites them (SpanLineGaps, LineTolerance, LineUnits).
#include <string>

namespace tavlin {

struct CGlobal {
  int GapSpan = 0;
  double GapTolerance = 0.0;
  std::string GapUnits = "seconds";
};

// The application's one instance.
CGlobal& ApplicationGlobal();

}  // namespace tavlin
