/*
 * Feeds pointer events to the mouse controller without a window and checks what it answers. Each
 * press, move and release returns an action for the caller to carry out, while the overlay,
 * cursor, confinement and current panel can be read from the controller between events. State
 * builds up from one event to the next, so a gesture needs its press, moves and release in that
 * order. The last tests cover the functions that add, shift and delete markers across panels.
 */
#include "app/view/view_mouse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/view/view_markers.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_variable.h"
#include "tests/app/view/view_test_document.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::SeriesShape;

// The flags stand for Ctrl, Shift and Alt, in that order.
constexpr MouseKeys kNoKeys{};
constexpr MouseKeys kCtrl{true, false, false};
constexpr MouseKeys kShift{false, true, false};
constexpr MouseKeys kAlt{false, false, true};

// Three panels stacked in one column; each frame is 400 pixels wide over 400 seconds, so
// a pixel is a second and x = 100 is the window's start.
struct MouseFixture : ::testing::Test {
  PageDocument doc;
  // Must stay below doc: members are initialised in the order they are declared, and the
  // controller is built on the document's page and data. The series is filled in later, by SetUp.
  MouseController mouse{doc.page, doc.data};

  // Nothing is drawn in these tests, so the rectangles a layout would set are given by hand. The
  // frames run from y = 20 to 120, 140 to 240 and 260 to 360; the bounds reach 10 pixels further
  // up and down and 60 to the left, which makes room for the axis bands.
  void SetUp() override {
    BuildSeries(doc, SeriesShape{3, 4000, 1.0, 400, 60});
    for (int i = 0; i < 3; ++i) {
      CTavlinPanel& p = Panel(i);
      p.ID = i;
      p.FrameRect = {100, 20 + 120 * i, 500, 120 + 120 * i};
      p.BoundsRect = {40, 10 + 120 * i, 520, 130 + 120 * i};
      p.XLabelHeight = 0;
    }
    mouse.ClientHeight = 420;
  }
  CTavlinPanel& Panel(int i) { return *doc.page.Panels[static_cast<size_t>(i)]; }
  // Start and end are seconds after the window's start, so a marker from 100 to 200 is drawn from
  // x = 200 to 300. The panel owns the marker; the returned pointer stays good while more are
  // added, until that marker is removed.
  CTavlinMarker* AddMarker(int panel, double start, double end) {
    auto marker = std::make_unique<CTavlinMarker>();
    marker->Start = kMarch2008 + start;
    marker->End = kMarch2008 + end;
    return Panel(panel).Markers.emplace_back(std::move(marker)).get();
  }
  // Moves to the start before pressing, as a real pointer does, because the marker to be dragged
  // is found while hovering. The halfway move gives the gesture an intermediate step before the
  // last one.
  MouseAction Drag(Point from, Point to, MouseKeys keys) {
    mouse.Move(from, keys);
    mouse.LeftDown(from, keys);
    mouse.Move({(from.x + to.x) / 2, (from.y + to.y) / 2}, keys);
    mouse.Move(to, keys);
    return mouse.LeftUp(to, keys);
  }
};

TEST_F(MouseFixture, PressesAroundThePanelsAskForTheirOptions) {
  struct Case {
    Point p;
    MouseAction::Kind kind;
    int panel;
  } cases[] = {
      {{300, 125}, MouseAction::kXAxisOptions, 0},  // the band under the first frame
      {{80, 200}, MouseAction::kYAxisOptions, 1},   // left of the second frame
      {{300, 5}, MouseAction::kPageOptions, -1},    // above the first panel
      {{300, 405}, MouseAction::kPageOptions, -1},  // on the footer at the window's bottom
      {{300, 380}, MouseAction::kVariableOptions, -1},
      {{300, 70}, MouseAction::kNone, 0},  // a plain press inside a frame starts a drag
  };
  // A panel of -1 means that no current panel is expected or checked. The release ends whatever
  // the press began, so that the cases do not affect each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    const MouseAction action = mouse.LeftDown(c.p, kNoKeys);
    EXPECT_EQ(action.kind, c.kind);
    if (c.panel >= 0) {
      EXPECT_EQ(mouse.CurrentPanel(), &Panel(c.panel));
    }
    mouse.LeftUp(c.p, kNoKeys);
  }
  // Without a footer the strip at the bottom belongs to the area of the variables.
  doc.page.Options.ShowFooter = 0;
  mouse.LeftDown({300, 405}, kNoKeys);
  EXPECT_EQ(mouse.LeftDown({300, 405}, kNoKeys).kind, MouseAction::kVariableOptions);
}

// The heights pick the panels, y = 50 being in the first and y = 300 in the third; the widths pick
// the times, x = 150 and 350 being 50 s and 250 s after the start. After the release, rectangle
// and gesture must both be gone.
TEST_F(MouseFixture, DragOverThreePanelsOpensOneSubsetOfThemAll) {
  const MouseAction action = Drag({150, 50}, {350, 300}, kNoKeys);
  ASSERT_EQ(action.kind, MouseAction::kOpenSubset);
  EXPECT_EQ(action.panel, &Panel(0));
  EXPECT_EQ(action.lastPanel, &Panel(2));
  EXPECT_DOUBLE_EQ(action.t0, kMarch2008 + 50);
  EXPECT_DOUBLE_EQ(action.t1, kMarch2008 + 250);
  EXPECT_FALSE(mouse.Overlay().dragRectangle);
  EXPECT_EQ(mouse.Gesture(), MouseGesture::kNone);
}

// The drag goes left and up, so both corners have to be swapped to give a proper rectangle. The
// times are put in order too: x = 400 and 200 become 100 s to 300 s.
TEST_F(MouseFixture, DragRectangleFollowsThePointerNormalisedAndBackwardsDragsOrderTheTimes) {
  mouse.LeftDown({400, 100}, kNoKeys);
  mouse.Move({200, 40}, kNoKeys);
  ASSERT_TRUE(mouse.Overlay().dragRectangle);
  EXPECT_EQ(*mouse.Overlay().dragRectangle, (Rect{200, 40, 400, 100}));
  EXPECT_FALSE(mouse.Confinement());  // a drag rectangle may leave the frame
  const MouseAction action = mouse.LeftUp({200, 40}, kNoKeys);
  ASSERT_EQ(action.kind, MouseAction::kOpenSubset);
  EXPECT_DOUBLE_EQ(action.t0, kMarch2008 + 100);
  EXPECT_DOUBLE_EQ(action.t1, kMarch2008 + 300);
}

// A press and release on one spot would span no time, so it is not taken as a subset.
TEST_F(MouseFixture, ClickWithoutMovingOpensNoSubset) {
  mouse.LeftDown({200, 50}, kNoKeys);
  EXPECT_EQ(mouse.LeftUp({200, 50}, kNoKeys).kind, MouseAction::kNone);
}

// The frame's right edge, 500, is just outside it, so the pointer is held at 499 and the marker
// ends at 399 s. All three panels show the band, but the action names the panel where the drag
// began, and the release clears both bands and confinement.
TEST_F(MouseFixture, CtrlDragDrawsANewMarkerConfinedToItsFrame) {
  mouse.LeftDown({150, 50}, kCtrl);
  EXPECT_EQ(mouse.Gesture(), MouseGesture::kNewMarker);
  EXPECT_EQ(mouse.Cursor(), MouseCursor::kIBeam);
  ASSERT_TRUE(mouse.Confinement());
  mouse.Move({700, 60}, kCtrl);                 // past the frame's right edge: held at it
  ASSERT_EQ(mouse.Overlay().bands.size(), 3u);  // tracking every panel
  for (const auto& band : mouse.Overlay().bands) {
    EXPECT_EQ(band.left, 150);
    EXPECT_EQ(band.right, 499);
  }
  const MouseAction action = mouse.LeftUp({700, 60}, kCtrl);
  ASSERT_EQ(action.kind, MouseAction::kNewMarker);
  EXPECT_EQ(action.panel, &Panel(0));
  EXPECT_DOUBLE_EQ(action.t0, kMarch2008 + 50);
  EXPECT_DOUBLE_EQ(action.t1, kMarch2008 + 399);
  EXPECT_TRUE(mouse.Overlay().bands.empty());
  EXPECT_FALSE(mouse.Confinement());
}

// With markers hidden a new one could not be seen, so Ctrl is ignored and the drag selects a
// subset.
TEST_F(MouseFixture, CtrlDragWithMarkersHiddenIsAPlainDrag) {
  doc.page.Options.ShowMarkers = 0;
  EXPECT_EQ(Drag({150, 50}, {250, 60}, kCtrl).kind, MouseAction::kOpenSubset);
}

// The two highlight lines stand at the marker's edges, x = 200 and 300. Pointing 5 s past the end
// still counts as on the marker, 20 s past it does not.
TEST_F(MouseFixture, MarkerUnderThePointerIsHighlightedAndForgottenOffIt) {
  AddMarker(1, 100, 200);
  mouse.Move({250, 200}, kNoKeys);
  EXPECT_EQ(mouse.CurrentMarker(), Panel(1).Markers[0].get());
  ASSERT_EQ(mouse.Overlay().highlight.size(), 2u);
  EXPECT_EQ(mouse.Overlay().highlight[0].x, 200);
  EXPECT_EQ(mouse.Overlay().highlight[1].x, 300);
  mouse.Move({305, 200}, kNoKeys);  // within 2% of the span (8 s) of its end
  EXPECT_NE(mouse.CurrentMarker(), nullptr);
  mouse.Move({320, 200}, kNoKeys);
  EXPECT_EQ(mouse.CurrentMarker(), nullptr);
  EXPECT_TRUE(mouse.Overlay().highlight.empty());
}

TEST_F(MouseFixture, ShiftDragMovesTheMarkerAndRestoresItsRangeControl) {
  CTavlinMarker* marker = AddMarker(0, 100, 200);
  // A value that the drag has to bring back: it is checked after the release.
  marker->RangeControl = 1;
  mouse.Move({250, 50}, kShift);
  EXPECT_EQ(mouse.Cursor(), MouseCursor::kSizeAll);
  mouse.LeftDown({250, 50}, kShift);
  EXPECT_EQ(mouse.Gesture(), MouseGesture::kMoveMarker);
  // The pointer has gone 30 pixels to the right, so both ends move by 30 s and the width stays 100
  // s. Its height, down in the third panel, has no effect.
  const MouseAction moving = mouse.Move({280, 300}, kShift);  // held inside the first frame
  EXPECT_EQ(moving.kind, MouseAction::kMarkerMoved);
  EXPECT_DOUBLE_EQ(marker->Start, kMarch2008 + 130);
  EXPECT_DOUBLE_EQ(marker->End, kMarch2008 + 230);
  EXPECT_FALSE(mouse.Overlay().crossHair);  // no cross-hair while a marker is dragged
  const MouseAction released = mouse.LeftUp({280, 300}, kShift);
  EXPECT_EQ(released.kind, MouseAction::kMarkerReleased);
  EXPECT_TRUE(released.moved);
  EXPECT_EQ(marker->RangeControl, 1);
}

// The press is 2 pixels beyond the edge at x = 300, near enough to take hold of it. The edge moves
// by the length of the drag and does not jump to the pointer: 200 + 50 gives 250 s, where the
// pointer itself is at 252 s.
TEST_F(MouseFixture, AltDragNearAnEdgeMovesThatEdgeOnly) {
  CTavlinMarker* marker = AddMarker(0, 100, 200);
  mouse.Move({302, 50}, kAlt);
  EXPECT_EQ(mouse.Cursor(), MouseCursor::kSizeWE);
  mouse.LeftDown({302, 50}, kAlt);
  EXPECT_EQ(mouse.Gesture(), MouseGesture::kMoveEdge);
  mouse.Move({352, 50}, kAlt);
  mouse.LeftUp({352, 50}, kAlt);
  EXPECT_DOUBLE_EQ(marker->Start, kMarch2008 + 100);
  EXPECT_DOUBLE_EQ(marker->End, kMarch2008 + 250);
}

// With Shift or Alt held and no marker under the pointer, the press must not turn into a plain
// drag, which would open a subset on release.
TEST_F(MouseFixture, ShiftOrAltPressWithoutAMarkerStartsNothing) {
  for (MouseKeys keys : {kShift, kAlt}) {
    mouse.Move({250, 50}, keys);
    mouse.LeftDown({250, 50}, keys);
    EXPECT_EQ(mouse.Gesture(), MouseGesture::kNone);
    mouse.Move({300, 50}, keys);
    EXPECT_EQ(mouse.LeftUp({300, 50}, keys).kind, MouseAction::kNone);
  }
}

// The controller starts in mode 2, where every panel of the column gets a line and a read-out
// though the pointer is in the second. A change of mode takes effect with the next move, as that
// is when the overlay is built again.
TEST_F(MouseFixture, CrossHairCoversTheColumnInModeTwoAndOnePanelInModeOne) {
  mouse.Move({250, 200}, kNoKeys);
  ASSERT_TRUE(mouse.Overlay().crossHair);
  EXPECT_EQ(mouse.Overlay().verticalLineFrames.size(), 3u);
  EXPECT_TRUE(mouse.Overlay().horizontalLineFrames.empty());  // horizontal tracking is off
  EXPECT_EQ(mouse.Overlay().readouts.size(), 3u);
  EXPECT_EQ(mouse.TrackedPanel(), &Panel(1));

  mouse.TrackingMode = 1;
  mouse.Move({250, 60}, kNoKeys);
  EXPECT_EQ(mouse.Overlay().verticalLineFrames, std::vector<Rect>{Panel(0).FrameRect});
  EXPECT_EQ(mouse.Overlay().horizontalLineFrames, std::vector<Rect>{Panel(0).FrameRect});
  ASSERT_EQ(mouse.Overlay().readouts.size(), 1u);

  mouse.TrackingMode = 0;
  mouse.Move({250, 60}, kNoKeys);
  EXPECT_FALSE(mouse.Overlay().crossHair);
  EXPECT_TRUE(mouse.Overlay().readouts.empty());

  mouse.Move({10, 400}, kNoKeys);  // over no panel
  EXPECT_EQ(mouse.TrackedPanel(), nullptr);
}

// There are two memories: the tracked panel is dropped as soon as the pointer is over no panel,
// while the last tracked panel and point are kept for use after it has gone. Only Reset clears the
// last one here.
TEST_F(MouseFixture, LastTrackedPanelAndPointOutliveThePointerLeaving) {
  mouse.Move({250, 200}, kNoKeys);
  mouse.Move({10, 400}, kNoKeys);  // over no panel
  mouse.Leave();
  EXPECT_EQ(mouse.TrackedPanel(), nullptr);
  EXPECT_EQ(mouse.LastTrackedPanel(), &Panel(1));
  EXPECT_EQ(mouse.LastTrackedPoint().x, 250);
  EXPECT_EQ(mouse.LastTrackedPoint().y, 200);
  mouse.Reset();
  EXPECT_EQ(mouse.LastTrackedPanel(), nullptr);
}

// The value is written in the axis's style with at least four significant digits: an
// integer style would read 4 for 3.7.
TEST_F(MouseFixture, ReadOutShowsTheTimeAndEachTraceValueAtThePointer) {
  // In mode 1 there is a single read-out, so index 0 is surely that of the first panel.
  mouse.TrackingMode = 1;
  doc.page.Options.ShowNames = 1;
  const std::pair<int, const char*> cases[] = {
      {27, "b0: 3.700"}, {25, "b0: 3.700"}, {14, "b0: 3.700"}, {17, "b0: 3.700e+00"}, {31, "b0: 3.700000"}};
  for (const auto& [style, expected] : cases) {
    // The style is set before the move because the text is made during the move.
    Panel(0).YAxis.AnnotateStyle = style;
    mouse.Move({137, 60}, kNoKeys);  // 37 s after the start: record 37, b0 = 10 * 37 / 100
    ASSERT_EQ(mouse.Overlay().readouts.size(), 1u);
    const ReadoutBox& box = mouse.Overlay().readouts[0];
    ASSERT_EQ(box.lines.size(), 2u);
    EXPECT_NE(box.lines[0].text.find("time: "), std::string::npos);
    EXPECT_EQ(box.lines[1].text, expected) << style;
  }
  // No measurement at the pointer, as the undefined value or as a NaN from the file.
  for (const double none : {kUndefinedValue, std::nan("")}) {
    // Written straight into the field: the next move at the same place reads record 37 again. Both
    // ways of marking a gap must give the same words, not a number.
    doc.data.FindField("b0")->Values()[37] = none;
    mouse.Move({137, 60}, kNoKeys);
    ASSERT_EQ(mouse.Overlay().readouts.size(), 1u);
    EXPECT_EQ(mouse.Overlay().readouts[0].lines[1].text, "b0: NO DATA") << none;
  }
}

TEST_F(MouseFixture, TrackedVariablesShowTheirValuesBesideTheBottomPanelUntilThePointerLeaves) {
  // The rows tell the controller which panel is at the bottom of the column; that panel hosts the
  // values.
  for (int i = 0; i < 3; ++i) Panel(i).Row = i + 1;
  const auto addVariable = [&](const std::string& field, const std::string& control) {
    auto variable = std::make_unique<CTavlinVariable>();
    variable->Field = field;
    variable->Control = control;
    doc.page.Variables.push_back(std::move(variable));
  };
  addVariable("b1", "");
  addVariable("missing", "");
  addVariable("b0", "time");
  // Puts row, left position and text into one string, so that a single comparison covers all
  // three. The unknown field is left out but keeps its row, which is why the rows shown are 0 and
  // 2.
  const auto texts = [&] {
    std::vector<std::string> shown;
    for (const VariableAtPointer& value : mouse.Overlay().variables) {
      EXPECT_EQ(value.host, &Panel(2));  // the bottom panel of the column
      shown.push_back(std::to_string(value.row) + " " + std::to_string(value.left) + " " + value.text);
    }
    return shown;
  };

  mouse.Move({137, 60}, kNoKeys);  // 37 s after the start, over the first panel
  EXPECT_TRUE(texts().empty());    // not tracked
  mouse.TrackVariables = true;
  mouse.Move({137, 60}, kNoKeys);
  // b1 = 20 * 37 / 100, b0 = 10 * 37 / 100; the frame is 400 wide and ends at 500.
  EXPECT_EQ(texts(), (std::vector<std::string>{"0 516 7.40", "2 516 3.70"}));

  // With this side the values move 64 pixels further right, from 516 to 580. The pointer is now
  // over the bottom panel itself, which changes nothing else.
  Panel(2).YAxis.DefaultSide = 0;
  doc.data.FindField("b1")->Values()[37] = kUndefinedValue;
  mouse.Move({137, 300}, kNoKeys);
  EXPECT_EQ(texts(), (std::vector<std::string>{"0 580 flag", "2 580 3.70"}));
  // A NaN reads as flag, just like the undefined value.
  doc.data.FindField("b1")->Values()[37] = std::nan("");
  mouse.Move({137, 300}, kNoKeys);
  EXPECT_EQ(texts(), (std::vector<std::string>{"0 580 flag", "2 580 3.70"}));

  mouse.Move({10, 400}, kNoKeys);  // over no panel
  EXPECT_TRUE(texts().empty());
  // Goes back over a panel first, so that Leave has values to clear.
  mouse.Move({137, 60}, kNoKeys);
  mouse.Leave();
  EXPECT_TRUE(texts().empty());
}

// The option panel is remembered apart from the current one. A double click inside a frame or a
// press on an axis band sets it; other clicks, and a double click outside the panels, leave it
// alone.
TEST_F(MouseFixture, OptionPanelIsTheLastDoubleClickedOrAxisClickedPanel) {
  EXPECT_EQ(mouse.OptionPanel(), nullptr);
  mouse.DoubleClick({300, 170});  // inside the second frame
  EXPECT_EQ(mouse.OptionPanel(), &Panel(1));
  mouse.RightDown({300, 300});  // a right click or a plain click changes nothing
  mouse.LeftDown({300, 60}, kNoKeys);
  mouse.LeftUp({300, 60}, kNoKeys);
  EXPECT_EQ(mouse.OptionPanel(), &Panel(1));
  mouse.LeftDown({80, 300}, kNoKeys);  // the third panel's Y axis band
  EXPECT_EQ(mouse.OptionPanel(), &Panel(2));
  mouse.DoubleClick({10, 410});  // on no panel: kept
  EXPECT_EQ(mouse.OptionPanel(), &Panel(2));
  doc.page.Panels.pop_back();
  // The pointer still refers to the panel just destroyed. Whoever removes panels has to make this
  // call before the controller is used again.
  mouse.ForgetStalePointers();
  EXPECT_EQ(mouse.OptionPanel(), nullptr);
}

// x = 270 is 170 s, inside both markers, and the first in the list is taken. Over a panel without
// a hit the dialog opens with no marker; outside the panels, or with markers hidden, nothing
// opens.
TEST_F(MouseFixture, DoubleClickOpensTheMarkerDialogForTheFirstMarkerHit) {
  AddMarker(2, 100, 200);
  AddMarker(2, 150, 250);
  MouseAction action = mouse.DoubleClick({270, 300});
  ASSERT_EQ(action.kind, MouseAction::kMarkerDialog);
  EXPECT_EQ(action.panel, &Panel(2));
  EXPECT_EQ(action.marker, Panel(2).Markers[0].get());
  EXPECT_EQ(mouse.DoubleClick({450, 300}).marker, nullptr);  // the dialog opens without one
  EXPECT_EQ(mouse.DoubleClick({10, 300}).kind, MouseAction::kNone);
  EXPECT_EQ(mouse.CurrentPanel(), nullptr);
  doc.page.Options.ShowMarkers = 0;
  EXPECT_EQ(mouse.DoubleClick({270, 300}).kind, MouseAction::kNone);
}

// Where markers overlap, the right button takes the last hit, unlike the double click, which takes
// the first. The release also has work to do: around the panels it asks for options, and over a
// panel it makes that panel current.
TEST_F(MouseFixture, RightButtonOpensTheMenuOverAPanelAndClicksAroundThem) {
  AddMarker(1, 100, 200);
  AddMarker(1, 150, 250);
  MouseAction action = mouse.RightDown({270, 200});
  ASSERT_EQ(action.kind, MouseAction::kContextMenu);
  EXPECT_EQ(mouse.CurrentPanel(), &Panel(1));
  EXPECT_EQ(action.marker, Panel(1).Markers[1].get());  // the last hit
  EXPECT_EQ(mouse.RightDown({10, 200}).kind, MouseAction::kNone);
  EXPECT_EQ(mouse.RightUp({300, 5}, kNoKeys).kind, MouseAction::kPageOptions);
  EXPECT_EQ(mouse.Gesture(), MouseGesture::kNone);
  EXPECT_EQ(mouse.RightUp({300, 300}, kNoKeys).kind, MouseAction::kNone);
  EXPECT_EQ(mouse.CurrentPanel(), &Panel(2));

  // A page without panels (a document whose page was lost) still offers the menu, the way to
  // its Layout Options; no panel is current.
  doc.page.Panels.clear();
  // Drops the pointers to the panels just destroyed, before the next event could follow one of
  // them.
  mouse.Reset();
  action = mouse.RightDown({270, 200});
  EXPECT_EQ(action.kind, MouseAction::kContextMenu);
  EXPECT_EQ(action.panel, nullptr);
  EXPECT_EQ(action.at.x, 270);
  EXPECT_EQ(mouse.CurrentPanel(), nullptr);
}

// The first click picks the source panel, then the flag is set from outside. The press on the
// target does nothing yet; the release reports it and switches the flag off, so the painter works
// once.
TEST_F(MouseFixture, FormatPainterAppliesOnReleaseOverAPanel) {
  mouse.LeftDown({300, 60}, kNoKeys);
  mouse.LeftUp({300, 60}, kNoKeys);
  mouse.FormatPainter = true;
  mouse.Move({300, 300}, kNoKeys);
  EXPECT_EQ(mouse.Cursor(), MouseCursor::kPaint);
  EXPECT_EQ(mouse.LeftDown({300, 300}, kNoKeys).kind, MouseAction::kNone);
  const MouseAction action = mouse.LeftUp({300, 300}, kNoKeys);
  EXPECT_EQ(action.kind, MouseAction::kFormatPainter);
  EXPECT_EQ(action.panel, &Panel(2));
  EXPECT_FALSE(mouse.FormatPainter);
}

// The states are worked out at each call from the right-clicked panel, the marker under that
// click, the traces and the tracking mode. A later change of any of these shows without a new
// click.
TEST_F(MouseFixture, MenuStatesFollowTheClicks) {
  AddMarker(1, 100, 200);
  ViewMenuStates states = mouse.MenuStates();
  EXPECT_FALSE(states.markerCommands);
  EXPECT_FALSE(states.panelCommands);  // before any right click
  EXPECT_FALSE(states.slices);
  EXPECT_FALSE(states.formatPainter);
  EXPECT_EQ(states.trackingMode, 2);

  mouse.RightDown({450, 60});  // a panel without a marker there
  states = mouse.MenuStates();
  EXPECT_TRUE(states.panelCommands);
  EXPECT_FALSE(states.markerCommands);
  EXPECT_TRUE(states.formatPainter);

  mouse.RightDown({250, 200});  // on the marker
  EXPECT_TRUE(mouse.MenuStates().markerCommands);

  // The right-clicked panel is still the second, yet mode 2 looks at the others too and finds this
  // trace. Mode 1 needs the right click to be on the third panel itself.
  Panel(2).Traces[0]->PlotStyle = 1;  // a spectra trace in another panel
  EXPECT_TRUE(mouse.MenuStates().slices);
  mouse.TrackingMode = 1;  // then only the right-clicked panel counts
  EXPECT_FALSE(mouse.MenuStates().slices);
  mouse.RightDown({250, 300});
  EXPECT_TRUE(mouse.MenuStates().slices);

  doc.page.Options.ShowMarkers = 0;
  EXPECT_FALSE(mouse.MenuStates().markersShown);
}

// --- markers made by a drag -----------------------------------------------------------------

TEST_F(MouseFixture, DraggedMarkerGoesToTheColumnByTrackingMode) {
  // The times are handed over in reverse, 90 before 10, as a leftward drag gives them, and must
  // come out in order.
  const CTavlinMarker made = MakeDraggedMarker(Panel(1), doc.data, "event", kMarch2008 + 90, kMarch2008 + 10);
  EXPECT_EQ(made.IsTime, 1);
  EXPECT_EQ(made.Data, "time");
  EXPECT_DOUBLE_EQ(made.Start, kMarch2008 + 10);
  EXPECT_DOUBLE_EQ(made.End, kMarch2008 + 90);
  EXPECT_EQ(made.DrawCaps, 1);

  std::vector<std::pair<CTavlinPanel*, std::string>> added;
  // Stands in for the caller's way of adding a marker: it notes the panel and whether the label is
  // kept, then stores a copy and returns it, as the real function must.
  const AddMarkerFn record = [&](CTavlinPanel* panel, const CTavlinMarker& m, bool keepLabel) {
    added.emplace_back(panel, keepLabel ? m.Label : "");
    return panel->Markers.emplace_back(std::make_unique<CTavlinMarker>(m)).get();
  };
  struct Case {
    int mode;
    size_t count;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}};
  // Mode 0 adds nothing, mode 1 to the one panel, mode 2 to all three. The list is emptied before
  // each case, so after the loop it holds the additions of mode 2.
  for (const Case& c : cases) {
    added.clear();
    EXPECT_EQ(AddDraggedMarker(doc.page, Panel(1), made, c.mode, record), static_cast<int>(c.count));
    ASSERT_EQ(added.size(), c.count);
  }
  // Mode 2: the page's first panel leads and keeps the label alone.
  EXPECT_EQ(added[0].first, &Panel(0));
  EXPECT_EQ(added[0].second, "event");
  EXPECT_EQ(added[1].second, "");
  EXPECT_EQ(added[2].second, "");

  // Two panels are left in the column and the one that would have carried the label is not among
  // them, so the label must not be lost.
  Panel(0).Column = Panel(1).Column + 1;  // the first panel out of the column: every copy keeps the label
  added.clear();
  AddDraggedMarker(doc.page, Panel(1), made, 2, record);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].second, "event");
}

// --- marker commands ------------------------------------------------------------------------

TEST_F(MouseFixture, MarkerCommandsCarryTheMatchingMarkersInModeTwo) {
  // The chosen marker is 100 s wide, so another counts as its copy when its edges are within 10 s.
  // The second is 5 s off at each end and qualifies; the third starts 20 s later and does not.
  CTavlinMarker* chosen = AddMarker(0, 100, 200);
  CTavlinMarker* near = AddMarker(1, 105, 195);  // within a tenth of the width
  CTavlinMarker* apart = AddMarker(2, 120, 200);
  struct Case {
    double dx;
    bool endOnly;
    int mode;
    bool done;
    double start, end, nearStart, nearEnd;
  } cases[] = {
      {+60, false, 2, true, 160, 260, 165, 255},   // Shift+Right
      {-60, false, 1, true, 100, 200, 165, 255},   // Shift+Left, this panel only
      {+60, false, 2, true, 160, 260, 165, 255},   // the copy is too far: it stays
      {+60, true, 2, true, 160, 320, 165, 315},    // Alt+Right widens both
      {-160, true, 2, false, 160, 320, 165, 315},  // reducing by the whole width does nothing
      {-60, true, 2, true, 160, 260, 165, 255},
  };
  // The cases build on one another. After the second the copy has stayed at 165 while the chosen
  // marker is back at 100, so the third moves the chosen one alone. That brings them within 5 s
  // again, and the fourth widens both. In the fifth the width is 160 s, so taking off 160 would
  // leave nothing and the call returns false.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << (c.endOnly ? " end" : "") << " mode " << c.mode);
    EXPECT_EQ(ShiftMarker(doc.page, {&Panel(0), chosen}, c.dx, c.endOnly, c.mode), c.done);
    EXPECT_DOUBLE_EQ(chosen->Start - kMarch2008, c.start);
    EXPECT_DOUBLE_EQ(chosen->End - kMarch2008, c.end);
    EXPECT_DOUBLE_EQ(near->Start - kMarch2008, c.nearStart);
    EXPECT_DOUBLE_EQ(near->End - kMarch2008, c.nearEnd);
    EXPECT_DOUBLE_EQ(apart->Start - kMarch2008, 120);  // never within the tolerance
  }
}

TEST_F(MouseFixture, DeleteFromAllPanelsTakesExactCopiesOnly) {
  AddMarker(0, 100, 200);
  AddMarker(1, 100, 200);
  AddMarker(1, 100, 201);
  AddMarker(2, 300, 350);
  // A copy, not a reference: the marker it is taken from is itself among those deleted.
  const CTavlinMarker chosen = *Panel(0).Markers[0];
  // The count includes the chosen marker's own panel. The one ending at 201 differs by a single
  // second and stays.
  EXPECT_EQ(DeleteMarkerFromAllPanels(doc.page, chosen), 2);
  EXPECT_TRUE(Panel(0).Markers.empty());
  ASSERT_EQ(Panel(1).Markers.size(), 1u);
  EXPECT_DOUBLE_EQ(Panel(1).Markers[0]->End, kMarch2008 + 201);
  EXPECT_EQ(Panel(2).Markers.size(), 1u);
}

}  // namespace
}  // namespace tavlin
