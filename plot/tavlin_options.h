#pragma once
// The page-wide settings of a document's plot: layout values, title and footer with their
// fonts, gutter and margins, tick divisions, shifts, colours and the variable table's gap
// handling.
#include <string>

#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

class CTavlinOptions {
 public:
  int GraphCols = 1;
  int NumCols = 1;
  int NumRows = 0;
  int SpanVarGaps = 0;
  double VarTolerance = 0.0;
  std::string VarUnits = "seconds";
  std::string TitleString = "Default Title";
  std::string NumberFont = "Times New Roman";
  std::string LabelFont = "Times New Roman";
  std::string TitleFont = "Times New Roman";
  std::string FooterFont = "Times New Roman";
  std::string DataFileName;  // the first data file, or "Unknown"; set by the view, not persisted
  double NumberFontHeight = 14.0;
  double LabelFontHeight = 14.0;
  double TitleFontHeight = 18.0;
  double FooterFontHeight = 12.0;
  double LabeLeftMargin = 0.0;
  int ShowFooter = 1;
  int ShowNames = 1;
  int ShowTitle = 1;
  std::string FooterString = "%file -- %date %time";
  double IntraPanelSpacing = 30.0;
  int SetSameYRange = 0;
  int MajorTickDiv = 4;
  int MinorTickDiv = 5;
  int PanelShift = 0;
  int RangeShift = 0;
  int RangeShiftInc = 10;
  int PageUp = 1;  // pages on one sheet: 1, 2 or 4
  double GutterWidth = 0.0;
  int DisplayGutter = 0;
  int AltGutter = 0;
  int EvenPage = 0;
  int PageOrientation = 1;
  int Proportional = 1;
  int MaintainReadability = 1;
  // kTransparentColor leaves the page unpainted; the view erases to white, so it shows white.
  COLORREF Background = kTransparentColor;
  COLORREF TextColor = 0;
  int ShowMarkers = 1;  // not persisted
  std::string MarkerFont = "Times New Roman";
  double MarkerFontHeight = 14.0;
  std::string DefaultMarkerTitle;
  // Set by the view while it prints; not persisted.
  int PrintToFile = 0;
  int PrintToFileNoColor = 0;  // black and white
  int PrintPageSubset = 0;     // 0 all pages, 1 odd, 2 even
  int PrintPreview = 0;
  int PrintCurrentView = 1;
  int NoClipping = 0;  // set while drawing into a metafile (export rendering); not persisted
  double PageMarginTop = 0.0;
  double PageMarginBottom = 0.0;
  double PageMarginLeft = 0.0;
  double PageMarginRight = 0.0;
  double VarMargin = 30.0;
  // Further values the view keeps here; not persisted.
  double ViewValue = 0.0;
  std::string ViewText;
  int SkipBlankPages = 1;

  void SetDefaults() { *this = CTavlinOptions(); }
  // Everything but SpanVarGaps, DefaultMarkerTitle, DataFileName and PrintToFile.
  void CopyOptions(const CTavlinOptions* from);
  // Face names, font heights and Background.
  void CopyStyle(const CTavlinOptions* from);
  // 0 misty gray, 1 olive, 2 white, 3 postit, 4 teal, else transparent.
  static COLORREF BackgroundFromIndex(int index);

  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
  // The options of the older binary documents; false when they run short.
  bool SerializeOptions(CArchive& ar, double version);

 private:
  void ReadBlock(CArchive& ar, double version, bool theme);
};

}  // namespace tavlin
