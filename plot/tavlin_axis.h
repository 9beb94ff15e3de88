#pragma once
// One axis of a panel: its range, how the range is found, its scale, its annotation and
// its tick and grid settings.
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"
#include "plot/tavlin_grid.h"
#include "plot/tavlin_tick.h"

namespace tavlin {

// The base of natural-log scaling (Scaling 2), to the digits ranges and grids have always
// been computed with.
constexpr double kNaturalLogBase = 2.7182818285;

// Kinds of SetDefaults.
enum AxisKind { kTimeAxis = 0, kValueAxis = 1, kLogValueAxis = 2 };

// The members of an axis with the defaults of a value axis.
struct AxisAttributes {
  double Min = 0.0;
  double Max = 100.0;
  double AutoMin = 0.0;
  double AutoMax = 0.0;
  int BoundRange = 0;  // clamp an autoscaled range into [AutoMin, AutoMax]
  int DrawZero = 1;
  int ShowDate = 1;
  std::string DateFormat = "DOY: %doy\n%year-%mon-%day";
  int AnnotationOn = 1;
  int AnnotateFirst = 1;
  double Annotate = 10.0;
  double FirstAnnotation = 0.0;
  CTavlinTick Tick;
  CTavlinGrid Grid;
  int AnnotateStyle = 25;
  int Scaling = 0;    // 0 linear, 1 log10, 2 natural log
  int Autorange = 0;  // 0 autoscale, 1 fixed width centred, 2 keep the range
  int CenterOpts = 2;
  double RangeWidth = 20.0;
  int DefaultSide = 1;
  int RangeChanged = 1;
  double RangeMargin = 0.05;
  COLORREF AnnotateColor = 0;
  // Not persisted: what the range code leaves for the view and the drawing.
  double AnnotationOrigin = 0.0;  // computed first annotation
  double AnnotationStep = 0.0;    // computed annotation step
  int InUse = 0;                  // the computed annotation values are valid
  double ScrollStep = 0.0;        // one scroll step of the time window
  double LargeScrollStep = 0.0;   // the Ctrl scroll step
  int RecordIndexed = 0;          // the axis counts records rather than values
  int ShowTimeLabels = 1;
};

class CTavlinAxis : public AxisAttributes {
 public:
  CTavlinAxis() { SetDefaults(kValueAxis); }

  void SetDefaults(int kind);
  double GetSpan() const { return Max - Min; }
  // Keeps logarithmic ends positive and Min below Max.
  void NormalizeRange();
  void CopyAxis(const CTavlinAxis* from, bool withAnnotationOn);
  void CopyStyle(const CTavlinAxis* from);

  // Range and tick autoscaling (axis_range.cpp).
  void AutoscaleRange(int annotations, int minorDivisions, double dataMin, double dataMax, int extraSteps,
                      int marginPercent, bool numeric);
  void AutoscaleTicks(int annotations, int minorDivisions, double dataMin, double dataMax, int extraSteps,
                      int marginPercent, bool numeric);
  static double ChooseTimeStep(double span);

  // Blocks "Axis" + letter.
  void SerializeTags(CArchive& ar, std::string_view letter, double version);
  void SerializeTheme(CArchive& ar, std::string_view letter, double version);
  // The record of the older binary documents; false when it runs short.
  bool SerializeLegacy(CArchive& ar, double version, bool withShowDate);
};

}  // namespace tavlin
