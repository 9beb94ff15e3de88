#pragma once
// The view's mouse handling as a state machine without a toolkit: the widget feeds it
// button and move events in device pixels of the page image; it answers with what the
// widget should do (open a dialog, a subset window, add a marker, show the context menu)
// and keeps the overlay the widget paints (cross-hair, drag rectangle, marker band,
// highlighted marker, value read-out). The panels' own hit tests and data mappings
// answer every question about a point. See docs/view-mouse.md.
#include <optional>
#include <string>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

class CTavlinDataset;
class CTavlinMarker;
class CTavlinPage;
class CTavlinPanel;

struct MouseKeys {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

enum class MouseGesture { kNone, kNewMarker, kDragRectangle, kMoveMarker, kMoveEdge };

enum class MouseCursor { kArrow, kIBeam, kSizeAll, kSizeWE, kCross, kPaint };

struct MouseAction {
  enum Kind {
    kNone,
    kXAxisOptions,
    kYAxisOptions,
    kPageOptions,
    kVariableOptions,
    kColorBar,        // panel
    kOpenSubset,      // panel .. lastPanel, t0 .. t1
    kNewMarker,       // panel, t0 .. t1
    kMarkerMoved,     // panel, marker: moved or resized, the document is modified
    kMarkerReleased,  // panel, marker: the drag of a marker ended; moved tells whether it did
    kMarkerDialog,    // panel, marker (may be null)
    kContextMenu,     // at
    kFormatPainter,   // panel takes the current panel's format
  };
  Kind kind = kNone;
  CTavlinPanel* panel = nullptr;
  CTavlinPanel* lastPanel = nullptr;
  CTavlinMarker* marker = nullptr;
  double t0 = 0, t1 = 0;
  bool moved = false;
  Point at;
};

struct ReadoutLine {
  std::string text;
  COLORREF color = 0;
};

struct ReadoutBox {
  CTavlinPanel* panel = nullptr;
  std::vector<ReadoutLine> lines;
};

// A page variable's value at the pointer, written in red beside the bottom panel of the
// column under the pointer, in the variable's row of the table beneath it.
struct VariableAtPointer {
  CTavlinPanel* host = nullptr;  // the bottom panel of the column
  size_t row = 0;                // the variable's row in the table
  int left = 0;                  // device x where the text starts
  std::string text;
};

// What the widget paints over the page image, in device pixels.
struct MouseOverlay {
  std::optional<Point> crossHair;
  std::vector<Rect> verticalLineFrames;    // frames that carry the vertical line
  std::vector<Rect> horizontalLineFrames;  // frames that carry the horizontal line
  std::optional<Rect> dragRectangle;       // normalised
  struct Band {
    int left = 0, right = 0;
    Rect frame;
  };
  std::vector<Band> bands;  // a new marker being drawn
  struct Line {
    int x = 0;
    Rect frame;
  };
  std::vector<Line> highlight;  // the edges of the marker under the pointer
  std::vector<ReadoutBox> readouts;
  std::vector<VariableAtPointer> variables;  // while the additional variables are tracked
};

// Which view commands the menus enable, from the mouse's state.
struct ViewMenuStates {
  bool markerCommands = false;  // delete, move, expand, reduce, and the commands on a marker's records
  bool panelCommands = false;   // the analyses of the context menu: a panel was right-clicked
  bool slices = false;          // a spectra trace to slice
  bool formatPainter = false;   // a current panel to copy the format of
  int trackingMode = 2;         // the check mark of one of the three tracking items
  bool markersShown = true;
};

class MouseController {
 public:
  MouseController(CTavlinPage& page, const CTavlinDataset& data);

  // 0 none, 1 the panel under the pointer, 2 all panels.
  int TrackingMode = 2;
  bool TrackHorizontal = false;
  bool TrackVertical = true;
  bool FormatPainter = false;
  // Also shows the page variables' values at the pointer ("Track Additional Variables").
  bool TrackVariables = false;
  int ClientHeight = 0;  // the window's height: a press near its bottom edge is on the footer

  MouseAction LeftDown(Point p, MouseKeys keys);
  MouseAction Move(Point p, MouseKeys keys);
  MouseAction LeftUp(Point p, MouseKeys keys);
  MouseAction DoubleClick(Point p);
  MouseAction RightDown(Point p);
  MouseAction RightUp(Point p, MouseKeys keys);
  // The pointer left the window: no cross-hair, no read-out.
  void Leave();
  // The panels were laid out again or replaced: forget every pointer into them.
  void Reset();
  // The page's panels or markers were replaced or deleted by a dialog: forget the pointers
  // into those that are gone (every one, when a panel went).
  void ForgetStalePointers();
  // The page was laid out again: the overlay and any gesture go; the clicked panel and
  // marker stay while they exist.
  void AfterLayout();
  // The panels' windows moved under a still pointer (a page step or a scroll from the
  // keyboard): the read-outs show the values where the pointer is now.
  void AfterWindowsMoved();

  const MouseOverlay& Overlay() const { return overlay_; }
  MouseGesture Gesture() const { return gesture_; }
  MouseCursor Cursor() const { return cursor_; }
  // The frame the pointer is held in while a gesture runs.
  std::optional<Rect> Confinement() const;

  CTavlinPanel* CurrentPanel() const { return current_; }
  // The panel last double-clicked or whose axis options a click opened: the analyses
  // that ask for "the option panel" take it.
  CTavlinPanel* OptionPanel() const { return option_; }
  CTavlinPanel* TrackedPanel() const { return tracked_; }
  // The panel the pointer was last tracked in and where, kept when the pointer leaves
  // (a context menu or the menu bar acts on it).
  CTavlinPanel* LastTrackedPanel() const { return lastTracked_; }
  Point LastTrackedPoint() const { return lastTrackedPoint_; }
  CTavlinMarker* CurrentMarker() const { return marker_; }
  CTavlinPanel* MarkerPanel() const { return markerPanel_; }
  // The marker the marker commands act on: the one under a right click or under the end
  // of a drag rectangle; it stays while the pointer moves on.
  CTavlinMarker* HighlightedMarker() const { return highlighted_; }
  CTavlinPanel* HighlightedPanel() const { return highlightedPanel_; }
  // A marker was deleted: neither reference may point at it any longer.
  void ForgetMarkers();
  ViewMenuStates MenuStates() const;
  // The marker of a panel at a device point: the last hit of its list, or the first.
  static CTavlinMarker* MarkerAt(const CTavlinPanel& panel, Point p, bool first = false);

 private:
  CTavlinPanel* FrameAt(Point p) const;
  CTavlinPanel* HostOf(CTavlinPanel* panel) const;
  std::vector<CTavlinPanel*> ColumnOf(const CTavlinPanel& panel) const;
  MouseAction PressInPanel(CTavlinPanel& panel, Point p, MouseKeys keys);
  MouseAction PressOutsidePanels(Point p) const;
  MouseAction FinishDragRectangle(Point p);
  MouseAction FinishNewMarker(Point p);
  MouseAction DragMarker(Point p);
  void UpdateBand(Point p);
  void UpdateHighlight(Point p, MouseKeys keys);
  void UpdateCrossHair(Point p);
  void UpdateReadouts(Point p);
  ReadoutBox ReadoutFor(CTavlinPanel& panel, Point p) const;
  void UpdateVariables(Point p);
  void ClearTracking();
  double DataX(const CTavlinPanel& panel, Point p) const;

  CTavlinPage& page_;
  const CTavlinDataset& data_;
  MouseOverlay overlay_;
  MouseGesture gesture_ = MouseGesture::kNone;
  MouseCursor cursor_ = MouseCursor::kArrow;
  CTavlinPanel* current_ = nullptr;
  CTavlinPanel* hover_ = nullptr;
  CTavlinPanel* tracked_ = nullptr;
  CTavlinPanel* lastTracked_ = nullptr;
  Point lastTrackedPoint_;
  CTavlinPanel* gesturePanel_ = nullptr;
  CTavlinMarker* marker_ = nullptr;
  CTavlinPanel* markerPanel_ = nullptr;
  CTavlinMarker* highlighted_ = nullptr;
  CTavlinPanel* highlightedPanel_ = nullptr;
  CTavlinPanel* rightClicked_ = nullptr;
  CTavlinPanel* option_ = nullptr;
  int edge_ = 0;  // 0 Start, 1 End
  int altEdge_ = 0;
  int savedRangeControl_ = 0;
  bool moved_ = false;
  bool buttonDown_ = false;
  Point start_;
  Point previous_;
};

}  // namespace tavlin
