/*
 * Turns mouse events over a page into changes of its own state and into a MouseAction that tells
 * the caller what to do. A press picks a gesture, moves feed it and update the overlay
 * (cross-hair, read-outs, bands, highlighted edges), and the release ends it and reports the
 * result. The marker under the pointer is found while moving, so a press with Shift or Alt works
 * on what the last move found. Panels and markers are held as plain pointers into the page, so
 * AfterLayout or Reset must run after the page changes and before the next event.
 */
#include "app/view/view_mouse.h"

#include <algorithm>
#include <cmath>

#include "core/time/time_lib.h"
#include "data/tavlin_data.h"
#include "plot/annotation.h"
#include "plot/axis_labels.h"
#include "plot/draw/draw_support.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_page.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "plot/tavlin_variable.h"

namespace tavlin {

namespace {

// Share of the X axis span that counts as near an edge: on an axis from 0 to 100, a pointer within
// 2 units of it.
constexpr double kEdgeFraction = 0.02;

// The right and bottom of a Rect lie outside it, so a frame from 10 to 20 gives 10 to 19. The
// inner max keeps the bounds in order for an empty rectangle, since std::clamp is undefined when
// the low bound exceeds the high one.
Point ClampTo(const Rect& r, Point p) {
  return {std::clamp(p.x, r.left, std::max(r.left, r.right - 1)),
          std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1))};
}

double XSpan(const CTavlinPanel& panel) { return std::fabs(panel.XAxis.Max - panel.XAxis.Min); }

bool NearEdge(const CTavlinPanel& panel, double x, double edge) {
  return std::fabs(x - edge) <= XSpan(panel) * kEdgeFraction;
}

// The edge tolerance reaches outside the marker as well, so that one only a pixel wide can still
// be hit.
bool MarkerHit(const CTavlinPanel& panel, const CTavlinMarker& marker, double x) {
  return (marker.Start < x && x < marker.End) || NearEdge(panel, x, marker.Start) || NearEdge(panel, x, marker.End);
}

MouseAction Act(MouseAction::Kind kind, CTavlinPanel* panel) {
  MouseAction action;
  action.kind = kind;
  action.panel = panel;
  return action;
}

bool IsOverlay(const CTavlinPanel& panel) { return panel.OverlayOnPanel >= 0; }

// Whether a value read at the pointer is no value: the undefined value, none found, or a
// NaN a file holds where it has no measurement (CDF files of several missions fill with it).
bool IsNoValue(double value) { return value == kUndefinedValue || value == kNotFoundValue || std::isnan(value); }

// A trace's value as the read-out shows it.
std::string ValueText(const CTavlinField* field, double value, int style) {
  if (IsNoValue(value)) return "NO DATA";
  if (field && field->Type == 0) {
    const std::string text = time_to_text(value, 0);
    const size_t blank = text.find(' ');
    // Shows only what follows the first blank of the time text, or the whole text when it has
    // none.
    return blank == std::string::npos ? text : text.substr(blank + 1);
  }
  return FormatAnnotation(value, ReadoutAnnotationStyle(style, value));
}

// The number of records past the last shown one that a variable's record may lie at.
constexpr int64_t kRecordsPastShown = 10;

// The records a field holds one value each of; empty for matrices and value lists.
int64_t RecordCount(const CTavlinField& field) {
  if (field.Values() == nullptr || field.DataElements != 1) return 0;
  return std::min(field.DataPoints, field.ValueCount());
}

// The record of the control field nearest x among the records the host's last trace
// shows (and a few past them); -1 when there is none.
int64_t ShownRecordAt(const CTavlinField& control, const CTavlinPanel& host, double x) {
  const int64_t count = RecordCount(control);
  if (count == 0) return -1;
  int64_t first = 0, last = count - 1;
  if (!host.Traces.empty()) {
    const CTavlinTrace& trace = *host.Traces.back();
    first = std::clamp<int64_t>(trace.FirstPoint, 0, count - 1);
    // The window is cut to the records that exist. A trace showing records 100 to 200 is searched
    // from 100 to 210, or to 204 when the field holds 205 records. Using first as the low bound
    // keeps the window from being empty even if LastPoint lies before FirstPoint.
    last = std::clamp<int64_t>(int64_t{trace.LastPoint} + kRecordsPastShown, first, count - 1);
  }
  // NearestIndex counts from the start of the window it is given, so first is added to get a
  // record of the whole field.
  return first + NearestIndex(x, control.Values() + first, last - first + 1);
}

}  // namespace

MouseController::MouseController(CTavlinPage& page, const CTavlinDataset& data) : page_(page), data_(data) {}

// Drops the gesture, the overlay and the pointers into the page. Modes such as TrackingMode and
// FormatPainter are left as they are.
void MouseController::Reset() {
  overlay_ = MouseOverlay();
  gesture_ = MouseGesture::kNone;
  current_ = hover_ = tracked_ = lastTracked_ = gesturePanel_ = markerPanel_ = nullptr;
  buttonDown_ = false;
  rightClicked_ = option_ = nullptr;
  ForgetMarkers();
}

// A layout can move the frames, so a drag begun on the old ones is abandoned and the overlay
// emptied. Selections survive as long as their panels and markers are still in the page.
void MouseController::AfterLayout() {
  overlay_ = MouseOverlay();
  gesture_ = MouseGesture::kNone;
  buttonDown_ = false;
  ForgetStalePointers();
}

// Recomputes the texts at the last pointer position, since no mouse move accompanies this call.
// Without a hovered panel and a cross-hair there is nothing to refresh, and during a gesture the
// overlay belongs to the drag.
void MouseController::AfterWindowsMoved() {
  if (gesture_ != MouseGesture::kNone || !hover_ || !overlay_.crossHair) return;
  UpdateReadouts(previous_);
  UpdateVariables(previous_);
}

// Compares addresses with those the page now owns and never reads through a pointer before it is
// found there. One lost panel resets everything; a lost marker only clears the marker pointers.
void MouseController::ForgetStalePointers() {
  const auto inPage = [this](const CTavlinPanel* panel) {
    return !panel ||
           std::any_of(page_.Panels.begin(), page_.Panels.end(), [panel](const auto& p) { return p.get() == panel; });
  };
  const auto markerKept = [](const CTavlinPanel* panel, const CTavlinMarker* marker) {
    return !marker || (panel && std::any_of(panel->Markers.begin(), panel->Markers.end(),
                                            [marker](const auto& m) { return m.get() == marker; }));
  };
  const bool panelsKept = inPage(current_) && inPage(hover_) && inPage(tracked_) && inPage(lastTracked_) &&
                          inPage(gesturePanel_) && inPage(markerPanel_) && inPage(highlightedPanel_) &&
                          inPage(rightClicked_) && inPage(option_);
  if (!panelsKept) {
    Reset();
    return;
  }
  // Must follow the panel test, because markerKept reads the panel's marker list. A marker whose
  // panel pointer is null counts as lost.
  if (!markerKept(markerPanel_, marker_) || !markerKept(highlightedPanel_, highlighted_)) ForgetMarkers();
}

ViewMenuStates MouseController::MenuStates() const {
  const auto hasSpectra = [](const CTavlinPanel* panel) {
    return panel &&
           std::any_of(panel->Traces.begin(), panel->Traces.end(), [](const auto& t) { return t->PlotStyle == 1; });
  };
  ViewMenuStates states;
  states.markerCommands = highlighted_ != nullptr;
  states.panelCommands = rightClicked_ != nullptr;
  // In mode 2 one panel with spectra anywhere on the page is enough; otherwise the right-clicked
  // panel itself must have them.
  states.slices = TrackingMode == 2 ? std::any_of(page_.Panels.begin(), page_.Panels.end(),
                                                  [&](const auto& p) { return hasSpectra(p.get()); })
                                    : hasSpectra(rightClicked_);
  states.formatPainter = current_ != nullptr;
  states.trackingMode = TrackingMode;
  states.markersShown = page_.Options.ShowMarkers != 0;
  return states;
}

// The two pairs are cleared together: marker_ follows the pointer, while highlighted_ is the one a
// click chose for the menu commands. The edge lines go too, as they were drawn for marker_.
void MouseController::ForgetMarkers() {
  marker_ = highlighted_ = nullptr;
  markerPanel_ = highlightedPanel_ = nullptr;
  overlay_.highlight.clear();
}

void MouseController::Leave() {
  // A drag may run past the window's border, so its overlay stays until the button is released.
  if (gesture_ != MouseGesture::kNone) return;
  ClearTracking();
}

// Off the panels: no cross-hair, read-outs or variables at the pointer.
void MouseController::ClearTracking() {
  overlay_.crossHair.reset();
  overlay_.verticalLineFrames.clear();
  overlay_.horizontalLineFrames.clear();
  overlay_.readouts.clear();
  overlay_.variables.clear();
  tracked_ = nullptr;
}

double MouseController::DataX(const CTavlinPanel& panel, Point p) const {
  double x = 0, y = 0;
  panel.DeviceToData(p, x, y);
  return x;
}

// The last match in page order wins, so where an overlay shares its host's frame and comes later
// in the page, the overlay is returned. Callers that want the panel beneath pass the result
// through HostOf.
CTavlinPanel* MouseController::FrameAt(Point p) const {
  CTavlinPanel* found = nullptr;
  for (const auto& panel : page_.Panels) {
    if (panel->PtInFrame(p)) found = panel.get();
  }
  return found;
}

// An overlay whose host is not found stands for itself, so a panel passed in never becomes null.
CTavlinPanel* MouseController::HostOf(CTavlinPanel* panel) const {
  if (!panel || !IsOverlay(*panel)) return panel;
  for (const auto& host : page_.Panels) {
    if (host->ID == panel->OverlayOnPanel && !IsOverlay(*host)) return host.get();
  }
  return panel;
}

std::vector<CTavlinPanel*> MouseController::ColumnOf(const CTavlinPanel& panel) const {
  std::vector<CTavlinPanel*> column;
  for (const auto& other : page_.Panels) {
    if (other->Column == panel.Column && !IsOverlay(*other)) column.push_back(other.get());
  }
  return column;
}

// With overlapping markers, first picks the earliest in the list and otherwise the latest is
// taken. Null when none is hit.
CTavlinMarker* MouseController::MarkerAt(const CTavlinPanel& panel, Point p, bool first) {
  double x = 0, y = 0;
  panel.DeviceToData(p, x, y);
  CTavlinMarker* hit = nullptr;
  for (const auto& marker : panel.Markers) {
    if (!MarkerHit(panel, *marker, x)) continue;
    hit = marker.get();
    if (first) break;
  }
  return hit;
}

// A rectangle may span several panels and so is left free; the marker gestures are held inside the
// frame of the panel they began in.
std::optional<Rect> MouseController::Confinement() const {
  if (gesture_ == MouseGesture::kNone || gesture_ == MouseGesture::kDragRectangle || !gesturePanel_)
    return std::nullopt;
  return gesturePanel_->FrameRect;
}

// --- left button down -----------------------------------------------------------------------

MouseAction MouseController::LeftDown(Point p, MouseKeys keys) {
  buttonDown_ = true;
  start_ = previous_ = p;
  gesture_ = MouseGesture::kNone;
  gesturePanel_ = nullptr;
  moved_ = false;
  // The press does nothing while the format painter is on; LeftUp applies it. Returning here also
  // leaves current_ alone, which is the panel LeftUp requires besides the target.
  if (FormatPainter) return {};
  for (const auto& owned : page_.Panels) {
    CTavlinPanel& panel = *owned;
    const int axis = panel.HitTestAxis(p);
    // The strip below the frame counts as X axis unless the point is on the Y axis or inside the
    // frame. Axes are tested before the frame, so they win where the areas touch.
    if (axis == 0 || (axis != 1 && panel.PtInStripBelowFrame(p) && !panel.PtInFrame(p))) {
      current_ = option_ = &panel;
      return Act(MouseAction::kXAxisOptions, &panel);
    }
    if (axis == 1) {
      current_ = option_ = &panel;
      return Act(MouseAction::kYAxisOptions, &panel);
    }
    if (panel.PtInFrame(p)) return PressInPanel(panel, p, keys);
    if (panel.PtInColorBar(p)) {
      current_ = &panel;
      const bool spectra =
          std::any_of(panel.Traces.begin(), panel.Traces.end(), [](const auto& t) { return t->PlotStyle == 1; });
      // Without spectra the colour bar takes no click: the search goes on with the next panel,
      // though current_ already names this one.
      if (spectra) return Act(MouseAction::kColorBar, &panel);
    }
  }
  return PressOutsidePanels(p);
}

// Chooses the gesture by modifier, with Ctrl before Alt before Shift: a new marker, one edge, or
// the marker itself. With no modifier, or with markers hidden, it is a rectangle. Alt and Shift
// need marker_ from an earlier move; without it no gesture starts.
MouseAction MouseController::PressInPanel(CTavlinPanel& panel, Point p, MouseKeys keys) {
  current_ = &panel;
  const bool markers = page_.Options.ShowMarkers != 0;
  if (keys.ctrl && markers) {
    gesture_ = MouseGesture::kNewMarker;
    cursor_ = MouseCursor::kIBeam;
    overlay_.bands.clear();
  } else if (keys.alt && markers) {
    if (!marker_) return {};
    gesture_ = MouseGesture::kMoveEdge;
    // The edge is the one UpdateHighlight last noted with Alt held, not one worked out from the
    // press.
    edge_ = altEdge_;
    savedRangeControl_ = marker_->RangeControl;
  } else if (!keys.shift || !markers) {
    gesture_ = MouseGesture::kDragRectangle;
    gesturePanel_ = &panel;
    return {};
  } else {
    if (!marker_) return {};
    gesture_ = MouseGesture::kMoveMarker;
    const double x = DataX(panel, p);
    // Start is tested first, so on a marker so narrow that both edges are near, Shift takes hold
    // of Start. A press away from both edges moves the whole marker.
    if (marker_->IsNearEdge(x, XSpan(panel), 0)) {
      gesture_ = MouseGesture::kMoveEdge;
      edge_ = 0;
    } else if (marker_->IsNearEdge(x, XSpan(panel), 1)) {
      gesture_ = MouseGesture::kMoveEdge;
      edge_ = 1;
    }
    // LeftUp puts this value back, whatever happens to RangeControl during the drag.
    savedRangeControl_ = marker_->RangeControl;
  }
  // The pressed panel can be an overlay while the marker belongs to its host, so a marker drag is
  // confined to the marker's own panel, the same one DragMarker converts positions with.
  gesturePanel_ = (gesture_ == MouseGesture::kMoveMarker || gesture_ == MouseGesture::kMoveEdge) && markerPanel_
                      ? markerPanel_
                      : &panel;
  return {};
}

MouseAction MouseController::PressOutsidePanels(Point p) const {
  if (page_.Panels.empty()) return {};
  const CTavlinPanel& last = *page_.Panels.back();
  const CTavlinPanel& first = *page_.Panels.front();
  MouseAction action;
  // Below the last panel and its X labels lie the variables, except for the bottom 20 pixels when
  // the footer is shown: in a window 600 high, y from 580 on opens the page options. Beside the
  // panels the action stays the default one.
  if (p.y > last.BoundsRect.bottom + last.XLabelHeight) {
    const bool footer = page_.Options.ShowFooter && p.y >= ClientHeight - 20;
    action.kind = footer ? MouseAction::kPageOptions : MouseAction::kVariableOptions;
  }
  if (p.y < first.BoundsRect.top) action.kind = MouseAction::kPageOptions;
  return action;
}

// --- mouse move -----------------------------------------------------------------------------

MouseAction MouseController::Move(Point p, MouseKeys keys) {
  // Done before anything else reads p, so the hovered panel and the drag agree on the confined
  // point.
  if (const std::optional<Rect> frame = Confinement()) p = ClampTo(*frame, p);
  hover_ = HostOf(FrameAt(p));
  switch (gesture_) {
    // Leaves the switch rather than the method, so the cross-hair and read-outs go on following
    // the pointer while the rectangle grows.
    case MouseGesture::kDragRectangle: overlay_.dragRectangle = Rect{start_.x, start_.y, p.x, p.y}.Normalized(); break;
    case MouseGesture::kNewMarker:
      if (hover_) {
        UpdateBand(p);
        overlay_.readouts.clear();
        if (TrackingMode != 0) overlay_.readouts.push_back(ReadoutFor(*hover_, p));
      }
      // This gesture returns early and has to record the pointer itself.
      previous_ = p;
      return {};
    case MouseGesture::kMoveMarker:
    case MouseGesture::kMoveEdge: return DragMarker(p);
    case MouseGesture::kNone: break;
  }
  // Not during a rectangle: the highlighted marker stays as it was until FinishDragRectangle looks
  // again at the release point.
  if (page_.Options.ShowMarkers && gesture_ == MouseGesture::kNone) UpdateHighlight(p, keys);
  if (!hover_) ClearTracking();
  if (FormatPainter) {
    cursor_ = MouseCursor::kPaint;
  } else if (keys.shift && cursor_ == MouseCursor::kArrow) {
    cursor_ = MouseCursor::kCross;
  }
  if (hover_) {
    UpdateCrossHair(p);
    UpdateReadouts(p);
    UpdateVariables(p);
    tracked_ = lastTracked_ = hover_;
    lastTrackedPoint_ = p;
  }
  previous_ = p;
  return {};
}

// The band of a new marker from the press to the pointer, in every panel in mode 2.
void MouseController::UpdateBand(Point p) {
  overlay_.bands.clear();
  std::vector<CTavlinPanel*> panels;
  if (TrackingMode == 2) {
    for (const auto& panel : page_.Panels) {
      if (!IsOverlay(*panel)) panels.push_back(panel.get());
    }
  } else {
    panels.push_back(hover_);
  }
  for (const CTavlinPanel* panel : panels) {
    const Rect& f = panel->FrameRect;
    // Clamping both ends to each frame keeps the band inside panels of different width: a drag
    // from 50 to 300 fills a frame from 100 to 250 completely, and one wholly beside a frame
    // shrinks to zero width.
    const int left = std::clamp(std::min(start_.x, p.x), f.left, f.right);
    const int right = std::clamp(std::max(start_.x, p.x), f.left, f.right);
    overlay_.bands.push_back({left, right, f});
  }
}

// Moves the marker by the step since the last event rather than to the pointer, so it keeps the
// distance to the pointer it had at the press. The page's marker changes at once, and the returned
// action reports each step.
MouseAction MouseController::DragMarker(Point p) {
  if (!marker_ || !markerPanel_) return {};
  // Both points are converted on the marker's own panel, which makes dx a difference in axis
  // units. If previous_ were not advanced below, the next event would add the same step again.
  const double dx = DataX(*markerPanel_, p) - DataX(*markerPanel_, previous_);
  previous_ = p;
  if (dx == 0) return {};
  if (gesture_ == MouseGesture::kMoveMarker || edge_ == 0) marker_->Start += dx;
  if (gesture_ == MouseGesture::kMoveMarker || edge_ == 1) marker_->End += dx;
  moved_ = true;
  overlay_.crossHair.reset();
  overlay_.readouts.clear();
  // Only x is taken from the conversion, so the Y value of 0 has no effect.
  overlay_.highlight = {{markerPanel_->DataToDevice(marker_->Start, 0).x, markerPanel_->FrameRect},
                        {markerPanel_->DataToDevice(marker_->End, 0).x, markerPanel_->FrameRect}};
  MouseAction action = Act(MouseAction::kMarkerMoved, markerPanel_);
  action.marker = marker_;
  return action;
}

// Finds the marker under the pointer and makes it the target for the next press, with the cursor
// showing what Shift or Alt would do there. hover_ must be up to date, as the marker is searched
// in that panel.
void MouseController::UpdateHighlight(Point p, MouseKeys keys) {
  CTavlinMarker* hit = hover_ ? MarkerAt(*hover_, p) : nullptr;
  cursor_ = MouseCursor::kArrow;
  if (hit) {
    const double x = DataX(*hover_, p);
    if (keys.shift) {
      cursor_ = MouseCursor::kSizeAll;
      for (int edge : {0, 1}) {
        if (hit->IsNearEdge(x, XSpan(*hover_), edge)) cursor_ = MouseCursor::kSizeWE;
      }
    } else if (keys.alt) {
      // Both edges are tried and the later one wins, so on a very narrow marker Alt takes End.
      // Away from both edges altEdge_ keeps its earlier value.
      for (int edge : {0, 1}) {
        if (NearEdge(*hover_, x, edge == 0 ? hit->Start : hit->End)) {
          cursor_ = MouseCursor::kSizeWE;
          altEdge_ = edge;
        }
      }
    }
  }
  marker_ = hit;
  markerPanel_ = hit ? hover_ : nullptr;
  overlay_.highlight.clear();
  if (!hit) return;
  const Rect& f = hover_->FrameRect;
  for (double edge : {hit->Start, hit->End}) {
    const int x = hover_->DataToDevice(edge, 0).x;
    // An edge scrolled out of the frame gets no line, but the marker stays the target.
    if (x >= f.left && x < f.right) overlay_.highlight.push_back({x, f});
  }
}

// Needs a hovered panel. Mode 1 draws both lines in that panel; mode 2 draws the vertical line
// through the whole column and the horizontal one in the hovered panel, each only if switched on.
void MouseController::UpdateCrossHair(Point p) {
  overlay_.crossHair.reset();
  overlay_.verticalLineFrames.clear();
  overlay_.horizontalLineFrames.clear();
  if (TrackingMode == 0 || gesture_ == MouseGesture::kMoveMarker || gesture_ == MouseGesture::kMoveEdge) return;
  // Set even if both lines are switched off in mode 2, since AfterWindowsMoved takes it as the
  // sign that tracking is active.
  overlay_.crossHair = p;
  if (TrackingMode == 1) {
    overlay_.verticalLineFrames.push_back(hover_->FrameRect);
    overlay_.horizontalLineFrames.push_back(hover_->FrameRect);
    return;
  }
  if (TrackHorizontal) overlay_.horizontalLineFrames.push_back(hover_->FrameRect);
  if (TrackVertical) {
    for (const CTavlinPanel* panel : ColumnOf(*hover_)) overlay_.verticalLineFrames.push_back(panel->FrameRect);
  }
}

void MouseController::UpdateReadouts(Point p) {
  overlay_.readouts.clear();
  if (TrackingMode == 0) return;
  if (TrackingMode == 1) {
    overlay_.readouts.push_back(ReadoutFor(*hover_, p));
    return;
  }
  // Each panel converts the same device point with its own axes, so the boxes of a column can show
  // different X values if the axes differ.
  for (CTavlinPanel* panel : ColumnOf(*hover_)) overlay_.readouts.push_back(ReadoutFor(*panel, p));
}

// Each page variable's value at the pointer time, from the record of its control field
// there (the X field of the bottom panel's last trace when it names none).
void MouseController::UpdateVariables(Point p) {
  overlay_.variables.clear();
  if (!TrackVariables || !hover_) return;
  CTavlinPanel* host = nullptr;
  for (CTavlinPanel* panel : ColumnOf(*hover_)) {
    // The bottom panel is the one with the highest Row, whatever its place in the page's list. It
    // supplies the default control field, the range of records and the position of the texts.
    if (!host || panel->Row > host->Row) host = panel;
  }
  if (!host) return;
  const double x = DataX(*hover_, p);
  const Rect& frame = host->FrameRect;
  // The gap right of the frame is a share of its width: for a frame 500 wide that ends at 600, the
  // text starts at 620 with DefaultSide set and at 700 without.
  const int left = frame.right + static_cast<int>(frame.Width() * (host->YAxis.DefaultSide ? 0.04 : 0.2));
  for (size_t row = 0; row < page_.Variables.size(); ++row) {
    const CTavlinVariable& variable = *page_.Variables[row];
    if (variable.Control.empty() && host->Traces.empty()) continue;
    const CTavlinField* control =
        data_.FindField(variable.Control.empty() ? host->Traces.back()->DataNameX : variable.Control);
    const CTavlinField* field = data_.FindField(variable.Field);
    if (!control || !field) continue;
    const int64_t record = ShownRecordAt(*control, *host, x);
    // The record found in the control field indexes this field directly, so a field with fewer
    // records is skipped instead of read past its end. A matrix has a record count of 0 and is
    // skipped as well.
    if (record < 0 || record >= RecordCount(*field)) continue;
    const double value = field->Values()[record];
    const std::string text = IsNoMeasurement(value) ? "flag" : FormatAnnotation(value, variable.Format);
    // Carries the variable's index in the page, so a skipped one leaves a gap in the numbering and
    // the others keep their rows.
    overlay_.variables.push_back({host, row, left, text});
  }
}

// The X value at the pointer, then each trace's value there, with the overlays' traces.
ReadoutBox MouseController::ReadoutFor(CTavlinPanel& panel, Point p) const {
  ReadoutBox box;
  box.panel = &panel;
  double x = 0, y = 0;
  panel.DeviceToData(p, x, y);
  const auto withName = [&](const std::string& name, std::string text) {
    return page_.Options.ShowNames && !name.empty() ? name + ": " + text : text;
  };
  // As with a dragged marker, the last trace names the X field. Without traces the line shows the
  // value alone.
  const CTavlinField* xField = panel.Traces.empty() ? nullptr : data_.FindField(panel.Traces.back()->DataNameX);
  box.lines.push_back(
      {withName(xField ? xField->Name : "", FormatAnnotation(x, ReadoutAnnotationStyle(panel.XAxis.AnnotateStyle, x))),
       panel.XAxis.AnnotateColor});
  const auto addTraces = [&](const CTavlinPanel& owner) {
    double ox = 0, oy = 0;
    // An overlay has axes of its own, so the point is converted again for each owner instead of
    // reusing x.
    owner.DeviceToData(p, ox, oy);
    for (const auto& trace : owner.Traces) {
      if (trace->PlotStyle == 2) continue;
      // Widened before subtracting to avoid int overflow. Both ends are included: points 5 to 9
      // give 5, and a range that ends before it starts gives 0.
      const int64_t count = std::max<int64_t>(0, int64_t{trace->LastPoint} - trace->FirstPoint + 1);
      const double value = GetTraceValueAt(data_, ox, oy, *trace, trace->FirstPoint, count);
      const bool spectra = trace->PlotStyle == 1;
      const CTavlinField* field = data_.FindField(spectra ? trace->DataNameZ : trace->DataNameY);
      const int style = (spectra ? owner.ZAxis : owner.YAxis).AnnotateStyle;
      const std::string name = field ? field->Name : "";
      box.lines.push_back({withName(name, ValueText(field, value, style)), trace->TraceColor});
      // Spectra take two lines: the Z value found at the pointer, then the pointer's own position
      // on the Y axis.
      if (spectra)
        box.lines.push_back(
            {withName(trace->DataNameY, FormatAnnotation(oy, ReadoutAnnotationStyle(owner.YAxis.AnnotateStyle, oy))),
             trace->TraceColor});
    }
  };
  addTraces(panel);
  for (const auto& other : page_.Panels) {
    if (other.get() != &panel && IsOverlay(*other) && other->OverlayOnPanel == panel.ID) addTraces(*other);
  }
  return box;
}

// --- left button up -------------------------------------------------------------------------

MouseAction MouseController::LeftUp(Point p, MouseKeys keys) {
  buttonDown_ = false;
  // Must run before the gesture and its panel are cleared below, because Confinement depends on
  // both. The finishing methods then get a point inside the frame.
  if (const std::optional<Rect> frame = Confinement()) p = ClampTo(*frame, p);
  const MouseGesture gesture = gesture_;
  gesture_ = MouseGesture::kNone;
  gesturePanel_ = nullptr;
  cursor_ = MouseCursor::kArrow;
  switch (gesture) {
    case MouseGesture::kDragRectangle: return FinishDragRectangle(p);
    case MouseGesture::kNewMarker: return FinishNewMarker(p);
    case MouseGesture::kMoveMarker:
    case MouseGesture::kMoveEdge: {
      if (!marker_) return {};
      marker_->RangeControl = savedRangeControl_;
      MouseAction action = Act(MouseAction::kMarkerReleased, markerPanel_);
      action.marker = marker_;
      // False after a press and release without movement, which lets the caller tell a click from
      // a drag.
      action.moved = moved_;
      return action;
    }
    case MouseGesture::kNone: break;
  }
  if (FormatPainter) {
    // Works for one click: the painter is switched off even when the release misses the panels.
    FormatPainter = false;
    CTavlinPanel* target = FrameAt(p);
    if (target && current_) return Act(MouseAction::kFormatPainter, target);
  }
  (void)keys;
  return {};
}

MouseAction MouseController::FinishDragRectangle(Point p) {
  // Move creates the rectangle, so its absence means a plain click. Both select the marker at the
  // release point for the menu, but only a drag goes on to open a subset.
  const bool drawn = overlay_.dragRectangle.has_value();
  overlay_.dragRectangle.reset();
  hover_ = HostOf(FrameAt(p));
  if (page_.Options.ShowMarkers) UpdateHighlight(p, {});
  highlighted_ = marker_;
  highlightedPanel_ = markerPanel_;
  if (!drawn) return {};
  // The extra pixel makes the excluded right and bottom edges take in the release point, so a drag
  // along a single row still has a height of 1 and can intersect a frame.
  const Rect rect = Rect{start_.x, start_.y, p.x + 1, p.y + 1}.Normalized();
  CTavlinPanel* first = nullptr;
  CTavlinPanel* last = nullptr;
  for (const auto& panel : page_.Panels) {
    if (!panel->FrameRect.Intersects(rect)) continue;
    if (!first) first = panel.get();
    last = panel.get();
  }
  if (!first) return {};
  MouseAction action = Act(MouseAction::kOpenSubset, first);
  action.lastPanel = last;
  // Both times are read on the first panel's X axis, even if the drag began or ended in another
  // panel.
  action.t0 = DataX(*first, start_);
  action.t1 = DataX(*first, p);
  // The times come out reversed when dragging to the left or along an axis that runs backwards.
  if (action.t1 < action.t0) std::swap(action.t0, action.t1);
  return action;
}

// The panel is looked up again at the release point. Both ends are converted on its axis and put
// in order, so t0 is not above t1.
MouseAction MouseController::FinishNewMarker(Point p) {
  overlay_.bands.clear();
  CTavlinPanel* panel = FrameAt(p);
  if (!panel) return {};
  MouseAction action = Act(MouseAction::kNewMarker, panel);
  action.t0 = DataX(*panel, start_);
  action.t1 = DataX(*panel, p);
  if (action.t1 < action.t0) std::swap(action.t0, action.t1);
  return action;
}

// --- double click and the right button ------------------------------------------------------

MouseAction MouseController::DoubleClick(Point p) {
  current_ = FrameAt(p);
  if (!current_) return {};
  option_ = current_;
  CTavlinMarker* marker = MarkerAt(*current_, p, true);
  // Clears the target so that a Shift or Alt press right after the dialog cannot drag it; the next
  // move looks for a marker again.
  marker_ = nullptr;
  if (!page_.Options.ShowMarkers) return {};
  MouseAction action = Act(MouseAction::kMarkerDialog, current_);
  // Null when no marker was hit; the action is sent all the same.
  action.marker = marker;
  return action;
}

MouseAction MouseController::RightDown(Point p) {
  CTavlinPanel* panel = FrameAt(p);
  if (!panel && page_.Panels.empty()) {
    // A page without panels (its document lost its page, or none was laid out) could
    // otherwise never reach Layout Options, which only the menu offers.
    MouseAction action = Act(MouseAction::kContextMenu, nullptr);
    action.at = p;
    return action;
  }
  if (!panel) return {};
  current_ = rightClicked_ = panel;
  // Set first because UpdateHighlight searches hover_. Empty keys are passed, so the cursor is the
  // plain arrow whatever is held.
  hover_ = HostOf(panel);
  UpdateHighlight(p, {});
  // The menu commands need the marker as it was at the click, while marker_ changes with later
  // moves.
  highlighted_ = marker_;
  highlightedPanel_ = markerPanel_;
  MouseAction action = Act(MouseAction::kContextMenu, panel);
  action.marker = marker_;
  action.at = p;
  return action;
}

MouseAction MouseController::RightUp(Point p, MouseKeys keys) {
  if (CTavlinPanel* panel = FrameAt(p)) {
    current_ = panel;
    return {};
  }
  // Outside the frames a right click acts as a left press on axes, colour bars and margins. As no
  // release of the left button will follow, the press state is undone at once.
  MouseAction action = LeftDown(p, keys);
  buttonDown_ = false;
  gesture_ = MouseGesture::kNone;
  return action;
}

}  // namespace tavlin
