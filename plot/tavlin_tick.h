#pragma once
// Tick-mark settings of an axis.
#include "data/archive.h"

namespace tavlin {

class CTavlinTick {
 public:
  double IncMajor = 10.0;
  double IncMinor = 5.0;
  int LenMajor = 5;
  int LenMinor = 3;
  int NumMajor = 4;  // major intervals autoscaling aims at
  int NumMinor = 4;  // minor divisions per major interval
  int Placement = 1;
  int ShowLeft = 1;
  int ShowRight = 1;
  double FirstTick = 0.0;
  int AutoscaleMajor = 1;
  int AutoscaleAnnotate = 1;
  int AutoscaleMinor = 1;
  int AutoscaleFirstTick = 1;

  void SetDefaults() { *this = CTavlinTick(); }
  // The intervals of a time axis over a span, where they are automatic: a nice time step
  // for the major ticks, half of it for the minor ones.
  void SetTimeIntervalsForSpan(double span);
  void CopyTick(const CTavlinTick* from) {
    if (from) *this = *from;
  }
  void SerializeTags(CArchive& ar, double version);
  // The record of the older binary documents; false when it runs short.
  bool SerializeLegacy(CArchive& ar, double version);
};

}  // namespace tavlin
