#pragma once
// One plotted data series of a panel: the fields of its X, Y, Z and W values and how it
// is drawn (PlotStyle 0 line and symbols, 1 spectra, 2 highlight marks).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/archive.h"
#include "platform/device_context.h"
#include "platform/prompts.h"
#include "plot/tavlin_threshold.h"

namespace tavlin {

class CTavlinField;
class CTavlinDataset;

constexpr int kTraceStyleCount = 12;

// The plain members of a trace, all copied by CopyTrace; their initial values are the
// trace's defaults.
struct TraceAttributes {
  int DataTypeX = 1, DataTypeY = 1, DataTypeZ = 1, DataTypeW = 1;  // 0 time, 1 number
  std::string DataNameX, DataNameY, DataNameZ, DataNameW;
  std::string DataUnitsX, DataUnitsY, DataUnitsZ, DataUnitsW;
  int XIndex = 0;  // spectra: X is the record index
  int YIndex = 0;  // spectra: Y is the element index
  std::string TraceName;
  int TraceStyle = 0;
  int TraceSymbol = 0;
  int LineStyle = 0;
  double LineThickness = 2.0;
  COLORREF TraceColor = 0;
  COLORREF SymbolColor = 0;
  int PlotSymbol = 0;
  int PlotLine = 1;
  int FirstPoint = 0;
  int LastPoint = 0;
  double SymbolSize = 2.0;
  int Mirrored = 0;
  int PlotStyle = 0;
  int DataScale = 0;
  double MinVal = 0.0;
  double MaxVal = 0.0;
  int ColorTableID = 0;
  int ColorBarPlace = -1;
  double ColorBarWidth = 30.0;
  double ColorBarHeight = 300.0;
  double Nudge = 0.0;
  int NudgeUnits = 2;
  double NudgeSeconds = 0.0;  // the nudge in X units, kept by the drawing; read, never written
  int JoinStyle = 2;
  int SymbolFilled = 1;
  double GapTolerance = 0.0;
  std::string GapUnits = "seconds";
  int GapSpan = 0;
  int BarShow = 0;
  std::string BarPositiveName;
  int BarPositiveRelative = 1;
  std::string BarNegativeName;
  int BarNegativeRelative = 1;
  int BarMarkerShape = 5;
  double BarMarkerSize = 2.0;
  int BarMarkerFilled = 1;
  double BarLineThickness = 1.0;
  COLORREF BarLineColor = 0;
  int BarAnnotateStyle = 17;
  std::string BarLabel;
  int PlotPoints = 0;
  int PlotEvery = 1;
  int MarkLine = 1;
  int MarkSymbol = 0;
  int MarkEnds = 0;
  double MarkValue = 0.0;
  double MarkEvery = 0.0;
  int MarkWhenY = 0;
  int MarkFormat = 25;
  int SymbolAxis = 0;
  int LabelWithValue = 0;
  int LabelWithAxis = 1;
  int SetBackground = 0;
  int RangeLimit = 0;
  double RangeMin = 0.0;
  double RangeMax = 0.0;
  // Not persisted.
  int Selected = 0;    // analysis selection
  int AllRecords = 0;  // the record window follows the whole data set
};

class CTavlinTrace : public TraceAttributes {
 public:
  CTavlinTrace();
  CTavlinTrace(const CTavlinTrace&) = delete;
  CTavlinTrace& operator=(const CTavlinTrace&) = delete;

  std::vector<std::unique_ptr<CTavlinThreshold>> Thresholds;
  const CTavlinField* ColorField = nullptr;  // colours the symbols; not owned, not persisted
  int ColorByField = 0;
  // The highlight drawing's limit of 100 areas or marks: whether more were found than
  // drawn, and the user's answer (0 not asked, 1 draw them all, 2 keep the limit). Not
  // persisted. The answer holds while the settings it was given for stay the same (the
  // drawing keeps them in HighlightLimitKey and forgets the answer when they change).
  int HighlightLimitHit = 0;
  int HighlightLimitAnswer = 0;
  std::string HighlightLimitKey;

  void SetDefaults();
  // Style index mod 12 with its colours and symbol.
  void SetStyleIndex(int index);
  void CopyTrace(const CTavlinTrace* from);
  void CopyStyle(const CTavlinTrace* from);
  void CopyAppearance(const CTavlinTrace* from);
  void DeleteThresholds();
  CTavlinThreshold* AddThreshold();

  const std::string& DataName(int axis) const;  // X, Y, Z for 0..2, else ""
  int DataType(int axis) const;                 // -1 outside 0..3
  void SetDataType(int axis, int type);
  int DataIndexFlag(int axis) const;
  std::string DescribeTrace(bool headOnly, Prompter& prompter) const;

  void SerializeTags(CArchive& ar, double version);
  // A trace of the older binary documents; false when the record runs short.
  bool SerializeTrace(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);

 private:
  void Serialize(CArchive& ar, double version, bool theme);
  void ReadBlock(CArchive& ar, double version, bool theme);
};

// The value a trace shows at the point (x, y) in data units, from `first` over `count`
// records; -2e99 when there is none.
double GetTraceValueAt(const CTavlinDataset& dataset, double x, double y, const CTavlinTrace& trace, int64_t first,
                       int64_t count);

}  // namespace tavlin
