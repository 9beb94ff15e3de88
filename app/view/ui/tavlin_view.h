#pragma once
// The document's view: a thin widget over the view engine. It keeps the drawn sheet as
// an image at the screen's own resolution and paints the cross-hair, the drag rectangle,
// marker bands and highlights over it, so that moving the cross-hair never redraws the
// page. Its slots are the view's commands: paging, scrolling, 1, 2 or 4 pages, printing,
// print preview, metafile export and copying to the clipboard.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/view/page_layout.h"
#include "app/view/time_navigation.h"
#include "app/view/view_drawing.h"
#include "app/view/view_export.h"
#include "app/view/view_mouse.h"

class QPrinter;

namespace tavlin {

class CTavlinDoc;
class ViewDocument;

class CTavlinView : public QWidget {
  Q_OBJECT
 public:
  explicit CTavlinView(ViewDocument& doc, QWidget* parent = nullptr);
  // The view of a document window: the document must outlive the view.
  explicit CTavlinView(CTavlinDoc& doc, QWidget* parent = nullptr);
  ~CTavlinView() override;

  ViewDocument& Document() { return doc_; }
  const ViewGeometry& Geometry() const { return geometry_; }
  // The screen as the layout sees it: its size in device pixels and its pixels per inch
  // times the device pixel ratio, so that point sizes look as on a normal screen.
  DeviceCaps ScreenCaps() const;
  qreal PixelRatio() const;
  // Tests stand in for a high-density screen with this; 0 goes back to the widget's own.
  void SetPixelRatioOverride(qreal ratio);

  // While disabled the window shows only the page background ("Refresh" enables it).
  void SetDrawingEnabled(bool enabled);
  // Lays the page out for the window and redraws the sheet on the next paint.
  void LayoutPage();
  // 1, 2 or 4 pages per view.
  void SetPageMode(int pagesPerView);
  // The sheet as last drawn, and how many times it was drawn.
  const QImage& PageImage() const { return page_; }
  int RenderCount() const { return renders_; }
  PositionBarState PositionBar();
  // For the menus: false when no panel's window can move later (earlier), as no data
  // lies beyond its end (before its start).
  bool CanPageForward() const;
  bool CanPageBack() const;
  // A widget position (logical pixels) in device pixels of the page image.
  Point DevicePoint(QPointF position) const;

  // The overlay, in device pixels of the page image.
  using MarkerBand = MouseOverlay::Band;
  void SetCrossHair(std::optional<Point> at);
  void SetDragRect(std::optional<Rect> rect);
  void SetMarkerBands(std::vector<MarkerBand> bands);
  void SetHighlights(std::vector<Rect> rects);
  // 0 none, 1 the tracked panel, 2 all panels.
  int TrackingMode = 2;
  void SetTrackingMode(int mode);
  const CTavlinPanel* TrackedPanel = nullptr;
  // The mouse: its gestures, the cross-hair and the read-out.
  MouseController& Mouse() { return *mouse_; }
  // Asks for the label of a marker just drawn (the page's default title on entry); false
  // adds no marker. Unset, the default title is taken.
  std::function<bool(std::string& label)> AskMarkerTitle;

  // Export and clipboard without dialogs; false when nothing was written.
  bool ExportMetafile(const QString& typedPath, bool wmfFilter, const DeviceCaps& reference);
  bool CopyToClipboard(const DeviceCaps& reference);
  // The caps of a printer as the reference device of a metafile.
  static DeviceCaps PrinterCaps(const QPrinter& printer);
  SheetRequest Request() const;

 signals:
  // The time windows moved or may have (after an update): the position bar follows.
  void navigated();
  // What a click asks of the frame: the option dialogs around the panels, a subset window
  // of the panels first..last (indices in the page) between two times, the context menu
  // at a global position, the marker dialog (marker index -1 for none).
  void axisOptionsRequested(int panel, int axis);
  void pageOptionsRequested();
  void variableOptionsRequested();
  void subsetRequested(int firstPanel, int lastPanel, double t0, double t1);
  void contextMenuRequested(QPoint globalPosition);
  void markerDialogRequested(int panel, int marker);
  void colorBarRequested(int panel);

 public slots:
  void OnUpdate();
  void OnNextPage();
  void OnPreviousPage();
  void OnNextSheet();
  void OnPreviousSheet();
  void OnScrollForward();
  void OnScrollBackward();
  void OnExpand();
  void OnReduce();
  void OnIncrease();
  void OnDecrease();
  void OnRefresh();
  void OnLayout1Up() { SetPageMode(1); }
  void OnLayout2Up() { SetPageMode(2); }
  void OnLayout4Up() { SetPageMode(4); }
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnFileExportMetafile();
  void OnEditCopy();
  // The chosen marker by the current panel's large scroll step: Shift+Left and Shift+Right
  // move it, Alt+Right and Alt+Left widen and narrow it.
  void OnMarkerMoveLeft() { ShiftChosenMarker(-1, false); }
  void OnMarkerMoveRight() { ShiftChosenMarker(+1, false); }
  void OnMarkerExpand() { ShiftChosenMarker(+1, true); }
  void OnMarkerReduce() { ShiftChosenMarker(-1, true); }
  void OnEditDeleteMarker();
  // Tracking: every panel of the column, the panel under the pointer, or none.
  void OnGraphTrackAll() { SetTrackingMode(2); }
  void OnGraphTrackOne() { SetTrackingMode(1); }
  void OnGraphNoTracking() { SetTrackingMode(0); }
  // Shows or stops showing the page variables' values at the pointer.
  void OnGraphTrackVariables();
  // Arms the format painter while a panel is current; the next click applies it.
  void OnGraphFormatPainter();
  void OnViewDisplayMarkers();
  // The position bar's thumb: every panel moves by the distance from the first one's start.
  void JumpTo(double time);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool CanMove(int direction) const;
  void RenderPage();
  // The page image where the window is repainted.
  void DrawPageImage(QPainter& painter, const QRegion& region) const;
  // The overlay over the page image; `repainted` is the region being painted.
  void PaintOverlay(QPainter& painter, const QRegion& repainted) const;
  void PaintMouseOverlay(QPainter& painter, const QRegion& repainted) const;
  void PaintReadouts(QPainter& painter, const QRegion& repainted) const;
  // What the read-out boxes are measured with, made once for all of them.
  struct ReadoutMeasures {
    QFont font;
    QFontMetrics metrics;
    int minimumWidth;
  };
  ReadoutMeasures MeasuresForReadouts() const;
  // The read-out box of a panel as it is painted now: it only grows while the pointer moves.
  Rect ReadoutRect(const ReadoutBox& box, const ReadoutMeasures& measures) const;
  // Where a variable's value at the pointer is written, in the read-outs' font.
  Rect VariableTextRect(const VariableAtPointer& value, const ReadoutMeasures& measures) const;
  void PaintVariables(QPainter& painter, const QRegion& repainted) const;
  // A read-out line's width in the measures' font: the boxes are measured at every move of
  // the pointer and at every repaint, mostly with the texts they had.
  int ReadoutTextWidth(const std::string& text, const QFontMetrics& metrics) const;
  // Where a layer of the overlay paints, in the widget's coordinates: the view's own (the
  // cross-hair, bands, drag rectangle and highlights its commands set) or the mouse's. A
  // change of a layer repaints only where it was and where it is now, not the whole page.
  enum class OverlayLayer { View, Mouse };
  struct CrossHairFrames {
    std::vector<Rect> vertical, horizontal;  // the frames that carry each line
  };
  CrossHairFrames ViewCrossHairFrames() const;
  // Where a layer of the overlay lies, as rectangles of the widget: its cross-hair's upright
  // and level lines, and the rest.
  struct OverlayRegions {
    std::vector<QRect> vertical, horizontal, rest;
  };
  OverlayRegions OverlayRegion(OverlayLayer layer) const;
  void UpdateOverlay(OverlayLayer layer);
  void Repaint(const std::vector<QRect>& rects);
  // The tracked panel and the cursor, from where the pointer is.
  void FollowPointer();
  void AfterMouse(const MouseAction& action);
  void AddDraggedMarker(const MouseAction& action);
  void MarkerChanged(const MouseAction& action);
  void ShiftChosenMarker(int direction, bool endOnly);
  void ApplyFormatPainter(CTavlinPanel& target);
  void ApplyMarkerRange(CTavlinMarker& marker);
  int PanelIndex(const CTavlinPanel* panel) const;
  void AfterNavigation(bool moved);
  void ReportLater(DrawingNotes notes);
  std::optional<DeviceCaps> ChooseReference();

  CTavlinView(std::unique_ptr<ViewDocument> adapter, QWidget* parent);
  void SetUpWidget();

  std::unique_ptr<ViewDocument> ownAdapter_;  // set when the view was made for a CTavlinDoc
  ViewDocument& doc_;
  TimeNavigator navigator_;
  ViewGeometry geometry_;
  QImage page_;
  bool pageValid_ = false;
  int renders_ = 0;
  mutable std::unordered_map<std::string, int> readoutWidths_;  // in readoutWidthsFont_
  mutable QFont readoutWidthsFont_;
  qreal ratioOverride_ = 0;
  bool drawingEnabled_ = true;
  std::optional<Point> crossHair_;
  OverlayRegions shownOverlay_[2];  // where each layer of the overlay was last asked to be painted
  std::optional<Rect> dragRect_;
  std::vector<MarkerBand> bands_;
  std::vector<Rect> highlights_;
  std::unique_ptr<MouseController> mouse_;
};

}  // namespace tavlin
