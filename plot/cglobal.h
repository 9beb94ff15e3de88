#pragma once
// Application-wide drawing state: the gap handling that new traces start with (the
// Options block of a document overwrites it: SpanLineGaps, LineTolerance, LineUnits), and
// the metafile option that strokes a line trace as one path.
#include <string>

namespace tavlin {

struct CGlobal {
  int GapSpan = 0;
  double GapTolerance = 0.0;
  std::string GapUnits = "seconds";
  // "Place all points in a trace in a single group.": one path per polyline instead of a
  // path every 1000 segments.
  int GroupAllPoints = 0;
};

// The application's one instance.
CGlobal& ApplicationGlobal();

}  // namespace tavlin
