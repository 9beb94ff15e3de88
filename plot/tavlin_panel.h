#pragma once
// One plot panel of a page: a frame in which traces are drawn against X, Y and Z axes,
// with its traces, markers, colour tables, geometry and label, frame and sizing settings.
#include <memory>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/options.h"
#include "platform/device_context.h"
#include "platform/prompts.h"
#include "plot/draw/color_tables.h"
#include "plot/tavlin_axis.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinField;
class CTavlinOptions;
class CTavlinPanel;

// The plain members of a panel with their built-in defaults.
struct PanelAttributes {
  int ID = -1;
  int Row = 0;
  int Column = 0;
  int RowSpan = 1;
  int ColumnSpan = 1;
  Rect BoundsRect;    // the whole panel as laid out by the view
  Rect FrameRect;     // the data frame; every mapping uses it
  Rect PageRect;      // the page rectangle, handed over before drawing
  Rect ColorBarRect;  // set by the spectra drawing
  CTavlinAxis XAxis, YAxis, ZAxis;
  int EqualScaling = 0;
  double PanelThickness = 1.0;
  std::string LabelTextY;
  std::string LabelTextX;
  int LabelOrientationY = 900;
  int LabelOrientationX = 0;
  int LabelMarginX = 10;
  int LabelMarginY = 30;
  int GraphType = 0;
  int ShowFrameTop = 1, ShowFrameBottom = 1, ShowFrameLeft = 1, ShowFrameRight = 1;
  int Delta = 0;
  double RelativeScale = 1.0;
  int LockedYRange = 0;
  int UseFixedWidth = 0, UseFixedHeight = 0, UseFixedTop = 0, UseFixedLeft = 0;
  int FixedWidth = 150;
  int FixedHeight = 50;
  int FixedTop = 40;
  int FixedLeft = 40;
  int OverlayOnPanel = -1;
  int PanelShift = 0;
  int RangeShift = 0;
  int Clip = 3;  // bit 0 clip at the frame's top, bit 1 at its bottom
  std::string Title;
  int AllowSubset = 0;
  int AutoLabelY = 1;                        // not persisted
  const CTavlinPanel* AlignPanel = nullptr;  // not owned, not persisted
  COLORREF Background = 0xFFFFFF;
  COLORREF FrameColor = 0;
  COLORREF LabelColor = 0;
  Rect ReadoutRect;      // the view's value read-out; not persisted
  int XLabelHeight = 0;  // computed by the layout; not persisted
  // The left edge of the room the layout keeps left of the frame for the Y numbers and
  // title (the page's edge or the column's); computed by the layout; not persisted.
  int YLabelRoomLeft = 0;
};

class CTavlinPanel : public PanelAttributes {
 public:
  explicit CTavlinPanel(const COptions& settings = COptions());
  CTavlinPanel(const CTavlinPanel&) = delete;
  CTavlinPanel& operator=(const CTavlinPanel&) = delete;

  std::vector<std::unique_ptr<CTavlinTrace>> Traces;
  std::vector<std::unique_ptr<CTavlinMarker>> Markers;
  ColorTableSet ColorTables;

  // Axis 0 X, 1 Y, 2 Z.
  CTavlinAxis& Axis(int axis) { return axis == 1 ? YAxis : axis == 2 ? ZAxis : XAxis; }
  const CTavlinAxis& Axis(int axis) const { return axis == 1 ? YAxis : axis == 2 ? ZAxis : XAxis; }

  // timeX: the X axis is a time axis.
  void SetDefaults(bool timeX, const COptions& settings);
  void BuildColorTables() { ColorTables = BuildAllColorTables(); }

  CTavlinTrace* AddTraceByFields(const CTavlinField* x, const CTavlinField* y, const CTavlinField* z,
                                 const CTavlinField* w);
  CTavlinTrace* AddTraceByNames(std::string_view x, std::string_view y, std::string_view z, std::string_view w);
  // Shows "Cannot find specified marker" when the marker is not this panel's.
  void DeleteMarker(const CTavlinMarker* marker, Prompter& prompter);
  void DeleteAllMarkers() { Markers.clear(); }
  void DeleteAllTraces() { Traces.clear(); }
  CTavlinMarker* FindMarkerByRange(double start, double end, double tolerance) const;
  bool IsMarkerInXRange(const CTavlinMarker* marker) const;
  // An amount of a unit in seconds: units 0..3 seconds, minutes, hours, days; unit 4
  // counts records of the time field from the reference record (both clamped to its last).
  static double IntervalToSeconds(const CTavlinField* timeField, int64_t reference, double amount, int unit);
  // The annotation style the X axis (axis 0) takes for its data type and span.
  int AutoAnnotationStyle(int axis, int dataType) const;

  void CopyPanel(const CTavlinPanel* from, bool copyMarkers, bool copyTraces);
  void CopyStyle(const CTavlinPanel* from);

  std::string DescribePanel() const;
  std::string XDataNames() const;
  std::string YDataNames() const;
  std::string BuildYLabelText(bool withUnits) const;
  std::string PanelTitle() const;

  void SerializeTags(CArchive& ar, double version);
  void SerializeTheme(CArchive& ar, double version);
  // A panel of the older binary documents; false when the record runs short.
  bool SerializePanel(CArchive& ar, double version);

  // Data to device and back, clipping and hit tests (panel_mapping.cpp, docs/plot-mapping.md).
  Point DataToDevice(double x, double y, bool clamp = false) const;
  void DeviceToData(Point p, double& x, double& y) const;
  // Where a point lies outside the frame, as bits (0 inside): 8 left, 4 right, and 1
  // above and 2 below when the panel clips there.
  int OutCode(Point p) const {
    return (p.x < FrameRect.left ? 8 : 0) | (p.x > FrameRect.right ? 4 : 0) |
           ((Clip & 1) && p.y < FrameRect.top ? 1 : 0) | ((Clip & 2) && p.y > FrameRect.bottom ? 2 : 0);
  }
  void MoveToEdge(Point& end, Point other, int code) const;
  int ClipSegment(Point& a, Point& b) const;
  static int64_t StepIndex(const CTavlinField* times, int64_t index, double amount, int unit);
  static int ColorIndex(const CTavlinTrace* trace, double value);
  int HitTestAxis(Point p) const;
  bool PtInFrame(Point p) const;
  bool PtInColorBar(Point p) const;
  bool PtInStripBelowFrame(Point p) const;
  bool PtInClipRegion(Point p) const;
  bool PtInPageRect(Point p) const;
  void EraseXBand(DeviceContext& dc, int x1, int x2) const;
  int LeftMarginWidth(double sx, double sy, int size) const;
  // The width that the Y axis's numbers and title take left of the frame when drawn at
  // full size on the device, with the gaps before them (axis_draw.cpp); 0 when they
  // stand right of the frame or the axis is not annotated.
  int LeftLabelsWidth(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const;
  // The room right of the frame that the title of a colour bar there takes with its gap
  // to the frame when it shows whole in the lines the frame's height leaves it
  // (panel_draw.cpp); 0 when the panel has no such bar.
  int RightBarTitleWidth(DeviceContext& dc, const CTavlinOptions& options, Size pageSize,
                         const CTavlinDataset& data) const;
  void ApplyEqualScaling(int mode);

  // The drawing passes of the page (panel_draw.cpp and its neighbours). pageSize.cy is
  // the height of the drawn page in device units.
  void DrawBackground(DeviceContext& dc) const;
  void DrawMarkers(DeviceContext& dc, const CTavlinOptions& options) const;
  void DrawTraces(DeviceContext& dc, const CTavlinDataset& data, const CTavlinOptions& options, Size pageSize);
  void DrawAxes(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const;
  void DrawMarkerTitles(DeviceContext& dc, const CTavlinOptions& options, Size pageSize) const;
  void InvertHorizontalLine(DeviceContext& dc, int y) const;
  void InvertVerticalLine(DeviceContext& dc, int x) const;
  void InvertXBand(DeviceContext& dc, int x1, int x2, COLORREF color) const;

 private:
  CTavlinTrace* AppendStyledTrace();
  void Serialize(CArchive& ar, double version, bool theme);
  // Axis 0 X, 1 Y, 2 Z.
  void SerializeAxis(CArchive& ar, int axis, double version, bool theme);
  void ReadBlock(CArchive& ar, double version, bool theme);
  void BoundRectangles();
};

}  // namespace tavlin
