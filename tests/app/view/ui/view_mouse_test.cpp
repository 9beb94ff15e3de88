#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>

#include "app/view/ui/tavlin_view.h"
#include "plot/annotation.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "tests/app/view/view_test_document.h"
#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::SeriesShape;

// Two panels of an hour each over one column, in a window at a pixel ratio of 1.
struct ViewMouseFixture : ::testing::Test {
  PageDocument doc;
  std::unique_ptr<CTavlinView> view;

  void SetUp() override {
    test::EnsureQtApplication();
    BuildSeries(doc, SeriesShape{});
    view = std::make_unique<CTavlinView>(doc);
    view->SetPixelRatioOverride(1);
    view->resize(800, 500);
    view->show();
    view->grab();
  }
  const Rect& Frame(int panel) { return doc.page.Panels[static_cast<size_t>(panel)]->FrameRect; }
  void Send(QEvent::Type type, Point p, Qt::MouseButton button, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QPointF at(p.x, p.y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(view.get(), &event);
  }
  void Drag(Point from, Point to, Qt::KeyboardModifiers keys) {
    Send(QEvent::MouseMove, from, Qt::NoButton, keys);
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
    Send(QEvent::MouseMove, to, Qt::LeftButton, keys);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, keys);
  }
  double TimeAt(int panel, int x) {
    double t = 0, y = 0;
    doc.page.Panels[static_cast<size_t>(panel)]->DeviceToData({x, 0}, t, y);
    return t;
  }
};

TEST_F(ViewMouseFixture, PointerMovesTheCrossHairAndReadOutWithoutRedrawingThePage) {
  const int drawn = view->RenderCount();
  const Point inside{(Frame(0).left + Frame(0).right) / 2, (Frame(0).top + Frame(0).bottom) / 2};
  Send(QEvent::MouseMove, inside, Qt::NoButton);
  const MouseOverlay& overlay = view->Mouse().Overlay();
  ASSERT_TRUE(overlay.crossHair);
  EXPECT_EQ(*overlay.crossHair, inside);
  EXPECT_EQ(overlay.readouts.size(), 2u);
  const QImage shown = view->grab().toImage();
  EXPECT_EQ(view->RenderCount(), drawn);
  // The vertical line shows in the lower panel too, over the page image's colour.
  const int y = (Frame(1).top + Frame(1).bottom) / 2;
  EXPECT_NE(shown.pixelColor(inside.x, y), view->PageImage().pixelColor(inside.x, y));
  EXPECT_FALSE(doc.page.Panels[0]->ReadoutRect.IsEmpty());
}

// A page step from the keyboard under a still pointer: the read-out shows the time where
// the pointer now is, not where it was before the step.
TEST_F(ViewMouseFixture, APageStepUnderAStillPointerUpdatesTheReadOut) {
  const Point inside{Frame(0).left + 60, (Frame(0).top + Frame(0).bottom) / 2};
  Send(QEvent::MouseMove, inside, Qt::NoButton);
  const auto timeShown = [&] { return view->Mouse().Overlay().readouts.at(0).lines.at(0).text; };
  const auto timeAtPointer = [&] {
    return "time: " + FormatAnnotation(TimeAt(0, inside.x), doc.page.Panels[0]->XAxis.AnnotateStyle);
  };
  EXPECT_EQ(timeShown(), timeAtPointer());
  const std::string before = timeShown();
  view->OnNextPage();
  EXPECT_NE(timeShown(), before);
  EXPECT_EQ(timeShown(), timeAtPointer());
}

// Records the regions the view is asked to paint.
class PaintRegions : public QObject {
 public:
  QRegion painted;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// A pointer move repaints where the cross-hair and the read-outs were and where they are
// now (no stale line is left behind), and nothing else of the page.
TEST_F(ViewMouseFixture, PointerMoveRepaintsOnlyWhereTheOverlayWasAndIs) {
  PaintRegions regions;
  view->installEventFilter(&regions);
  const int y = (Frame(0).top + Frame(0).bottom) / 2;
  const Point from{Frame(0).left + 40, y}, to{Frame(0).left + 90, y + 7};
  Send(QEvent::MouseMove, from, Qt::NoButton);
  QApplication::processEvents();
  regions.painted = QRegion();
  Send(QEvent::MouseMove, to, Qt::NoButton);
  QApplication::processEvents();
  view->removeEventFilter(&regions);
  const QRegion& painted = regions.painted;
  ASSERT_FALSE(painted.isEmpty());
  for (const Point p : {from, to}) {
    for (int panel : {0, 1}) EXPECT_TRUE(painted.contains(QPoint(p.x, Frame(panel).bottom - 2))) << p.x << " " << panel;
  }
  for (const ReadoutBox& box : view->Mouse().Overlay().readouts) {
    const Rect& r = box.panel->ReadoutRect;
    EXPECT_TRUE(painted.contains(QRect(r.left, r.top, r.Width(), r.Height())));
  }
  // The page between the old and the new line is not repainted.
  EXPECT_FALSE(painted.contains(QPoint(Frame(0).left + 65, Frame(1).bottom - 2)));
  int64_t area = 0;
  for (const QRect& r : painted) area += static_cast<int64_t>(r.width()) * r.height();
  EXPECT_LT(area, int64_t{view->width()} * view->height() / 5);

  // Painted piece by piece, such a region shows the page where the line was and the line
  // where it is.
  QImage shown(view->size(), QImage::Format_RGB32);
  shown.fill(Qt::green);
  const int bottom = Frame(1).bottom - 2;
  const QRegion lines = QRegion(from.x - 1, 0, 3, view->height()) + QRegion(to.x - 1, 0, 3, view->height());
  view->render(&shown, lines.boundingRect().topLeft(), lines);  // the region where it is
  EXPECT_EQ(shown.pixelColor(from.x, bottom), view->PageImage().pixelColor(from.x, bottom));
  EXPECT_NE(shown.pixelColor(to.x, bottom), view->PageImage().pixelColor(to.x, bottom));
  EXPECT_EQ(shown.pixelColor(to.x + 1, bottom), view->PageImage().pixelColor(to.x + 1, bottom));
}

// Along a row the level line of the cross-hair stays where it was: only the upright lines
// are repainted, and the window then shows what a whole repaint shows. Lines a pixel apart
// are repainted as one rectangle about both (drawn at once), lines far apart each on its own.
TEST_F(ViewMouseFixture, ASidewaysMoveRepaintsTheUprightLinesAndLeavesNoStalePixel) {
  view->TrackingMode = 2;  // the cross-hair in every panel
  const int y = (Frame(0).top + Frame(0).bottom) / 2;
  for (const int step : {50, 1}) {
    const Point from{Frame(0).left + 40, y}, to{from.x + step, y};
    view->SetCrossHair(from);
    QApplication::processEvents();
    QImage window = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    PaintRegions regions;
    view->installEventFilter(&regions);
    view->SetCrossHair(to);
    QApplication::processEvents();
    view->removeEventFilter(&regions);
    const QRegion& painted = regions.painted;
    EXPECT_TRUE(painted.contains(QPoint(from.x, y))) << step;
    EXPECT_TRUE(painted.contains(QPoint(to.x, Frame(1).top + 5))) << step;
    EXPECT_FALSE(painted.contains(QPoint(Frame(0).left + 200, y))) << step;  // the level line away from both
    EXPECT_EQ(painted.rectCount() == 1, step == 1) << step;
    view->render(&window, painted.boundingRect().topLeft(), painted);
    const QImage whole = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(whole.pixel(Frame(0).left + 200, y), view->PageImage().pixel(Frame(0).left + 200, y));  // the line shows
    EXPECT_EQ(window, whole) << step;
  }
}

TEST_F(ViewMouseFixture, CtrlDragAddsAMarkerToEveryPanelOfTheColumn) {
  const int y = Frame(0).top + 10;
  Drag({Frame(0).left + 100, y}, {Frame(0).left + 50, y}, Qt::ControlModifier);
  for (const auto& panel : doc.page.Panels) {
    ASSERT_EQ(panel->Markers.size(), 1u);
    EXPECT_DOUBLE_EQ(panel->Markers[0]->Start, TimeAt(0, Frame(0).left + 50));
    EXPECT_DOUBLE_EQ(panel->Markers[0]->End, TimeAt(0, Frame(0).left + 100));
  }
  EXPECT_GT(doc.modified, 0);
}

TEST_F(ViewMouseFixture, PlainDragAsksForASubsetOfThePanelsItMeets) {
  QSignalSpy subset(view.get(), &CTavlinView::subsetRequested);
  Drag({Frame(0).left + 20, Frame(0).top + 5}, {Frame(0).left + 220, Frame(1).top + 5}, Qt::NoModifier);
  ASSERT_EQ(subset.count(), 1);
  const QList<QVariant> arguments = subset.takeFirst();
  EXPECT_EQ(arguments[0].toInt(), 0);
  EXPECT_EQ(arguments[1].toInt(), 1);
  EXPECT_DOUBLE_EQ(arguments[2].toDouble(), TimeAt(0, Frame(0).left + 20));
  EXPECT_DOUBLE_EQ(arguments[3].toDouble(), TimeAt(0, Frame(0).left + 220));
  EXPECT_GT(arguments[3].toDouble(), kMarch2008);
  for (const auto& panel : doc.page.Panels) EXPECT_TRUE(panel->Markers.empty());
}

TEST_F(ViewMouseFixture, DeleteMarkerAsksWhetherFromAllPanels) {
  const int y = Frame(0).top + 10;
  const Point over{Frame(0).left + 75, y};
  for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
    Drag({Frame(0).left + 50, y}, {Frame(0).left + 100, y}, Qt::ControlModifier);
    Send(QEvent::MouseMove, over, Qt::NoButton);
    Send(QEvent::MouseButtonPress, over, Qt::RightButton);  // the first panel becomes current
    doc.prompts.QueueAnswer(answer);
    view->OnEditDeleteMarker();
    EXPECT_EQ(doc.prompts.texts().back(), "Delete marker from all panels?");
    EXPECT_TRUE(doc.page.Panels[0]->Markers.empty());
    // No leaves the copy of the other panel; Yes then takes both copies there.
    EXPECT_EQ(doc.page.Panels[1]->Markers.size(), answer == PromptAnswer::No ? 1u : 0u);
  }
}

TEST_F(ViewMouseFixture, MarkerKeysMoveTheRightClickedMarkerByTheLargeStep) {
  const int y = Frame(0).top + 10;
  Drag({Frame(0).left + 50, y}, {Frame(0).left + 100, y}, Qt::ControlModifier);
  const Point over{Frame(0).left + 75, y};
  Send(QEvent::MouseButtonPress, over, Qt::RightButton);
  CTavlinPanel& first = *doc.page.Panels[0];
  first.XAxis.LargeScrollStep = 600;
  const double start = first.Markers[0]->Start;
  view->OnMarkerMoveRight();
  EXPECT_DOUBLE_EQ(first.Markers[0]->Start, start + 600);
  EXPECT_DOUBLE_EQ(doc.page.Panels[1]->Markers[0]->Start, start + 600);  // tracking every panel
  const double width = first.Markers[0]->End - first.Markers[0]->Start;
  const double step = first.XAxis.LargeScrollStep;  // the panels were updated: taken afresh
  ASSERT_GT(step, 0);
  view->OnMarkerExpand();
  EXPECT_DOUBLE_EQ(first.Markers[0]->Start, start + 600);
  EXPECT_DOUBLE_EQ(first.Markers[0]->End - first.Markers[0]->Start, width + step);
}

TEST_F(ViewMouseFixture, NoTrackingTakesTheCrossHairAwayAtOnce) {
  const Point inside{Frame(1).left + 40, Frame(1).top + 20};
  Send(QEvent::MouseMove, inside, Qt::NoButton);
  ASSERT_TRUE(view->Mouse().Overlay().crossHair);
  view->OnGraphNoTracking();
  EXPECT_FALSE(view->Mouse().Overlay().crossHair);
  Send(QEvent::MouseMove, inside, Qt::NoButton);
  EXPECT_FALSE(view->Mouse().Overlay().crossHair);
  EXPECT_EQ(view->Mouse().MenuStates().trackingMode, 0);
  view->OnGraphTrackOne();
  Send(QEvent::MouseMove, inside, Qt::NoButton);
  EXPECT_EQ(view->Mouse().Overlay().readouts.size(), 1u);
}

TEST_F(ViewMouseFixture, FormatPainterCopiesTheCurrentPanelsAxesToTheClickedOne) {
  view->OnGraphFormatPainter();
  EXPECT_FALSE(view->Mouse().FormatPainter);  // no current panel yet
  const Point first{Frame(0).left + 40, Frame(0).top + 20};
  Send(QEvent::MouseButtonPress, first, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, first, Qt::LeftButton);
  CTavlinPanel& from = *doc.page.Panels[0];
  CTavlinPanel& to = *doc.page.Panels[1];
  from.YAxis.AnnotateStyle = 27;
  from.YAxis.AnnotateColor = 0x0000FF;
  from.YAxis.AnnotationOn = 0;
  to.YAxis.AnnotationOn = 1;
  view->OnGraphFormatPainter();
  ASSERT_TRUE(view->Mouse().FormatPainter);
  const Point second{Frame(1).left + 40, Frame(1).top + 20};
  Send(QEvent::MouseButtonPress, second, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, second, Qt::LeftButton);
  EXPECT_FALSE(view->Mouse().FormatPainter);
  EXPECT_EQ(to.YAxis.AnnotateStyle, 27);
  EXPECT_EQ(to.YAxis.AnnotateColor, 0x0000FFu);
  EXPECT_EQ(to.YAxis.AnnotationOn, 1);  // kept
  EXPECT_GT(doc.modified, 0);
}

TEST_F(ViewMouseFixture, RightClickAsksForTheContextMenu) {
  QSignalSpy menu(view.get(), &CTavlinView::contextMenuRequested);
  Send(QEvent::MouseButtonPress, {Frame(1).left + 30, Frame(1).top + 30}, Qt::RightButton);
  EXPECT_EQ(menu.count(), 1);
}

}  // namespace
}  // namespace tavlin
