#pragma once
// A marked interval of a panel's X axis: a shaded or hatched region between Start and
// End with end lines, a title and optional drag handles.
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

class CTavlinMarker {
 public:
  std::string Label;
  int DrawCaps = 0;
  int IsOpaque = 0;
  int IsTime = 0;
  int MarkRegionShaded = 1;
  int MarkLineColored = 1;
  COLORREF RegionColor = 0xE6E6E6;  // marker gray
  COLORREF LineColor = 0;
  std::string Data;
  int HatchStyle = 0;
  double Start = 0.0;
  double End = 0.0;
  int LineStyle = 0;
  std::string Offset = "TOP";
  int RangeControl = 0;
  std::string MarkerWeight = "1";  // key "Marker Weight"
  int Selected = 0;                // not persisted

  void SetDefaults() { *this = CTavlinMarker(); }
  // 1 when this one starts (or, at the same start, ends) before the other, -1 after, 0 equal.
  int Compare(const CTavlinMarker* other) const;
  // Copies the sixteen persisted members.
  void CopyMarker(const CTavlinMarker* from);
  void CopyStyle(const CTavlinMarker* from);
  // "Start to End", as times when IsTime is set.
  std::string RangeText() const;
  int IsNearEdge(double x, double axisSpan, int edge) const;

  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
  // The record of the older binary documents; false when it runs short.
  bool SerializeLegacy(CArchive& ar, double version);
};

}  // namespace tavlin
