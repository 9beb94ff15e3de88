/*
 * Checks how a sheet of one, two or four pages is drawn, by reading a log of drawing calls instead
 * of pixels. The fixture's Draw measures, lays out and draws the document into a RecordingDC, and
 * the tests search the recorded lines for texts and positions. Further pages show later times, so
 * several tests also check that the document's own panels stay where they were. The remaining
 * tests cover the offset context that moves a page to its place and the origins of the pages on a
 * sheet.
 */
#include "app/view/view_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/view/view_variable_table.h"
#include "app/view/view_viewport_dc.h"
#include "platform/recording_dc.h"
#include "plot/annotation.h"
#include "tests/app/view/view_test_document.h"

namespace tavlin {
namespace {

using test::BuildSeries;
using test::kMarch2008;
using test::PageDocument;
using test::SeriesShape;

// The context serves both for measuring text and for recording, so layout and drawing work from
// the same font sizes. No window or Qt application is involved.
struct DrawingFixture : ::testing::Test {
  PageDocument doc;
  SheetRequest request;
  RecordingDC dc;

  // One panel keeps the log easy to search: any panel text in the right half of the 1600 x 900
  // client must come from a further page.
  void SetUp() override {
    SeriesShape shape;
    shape.panels = 1;
    BuildSeries(doc, shape);
    request.view.client = {1600, 900};
  }
  // The order matters. The page extent depends on the measured title, margins and footer, the
  // layout needs that extent, and the drawing needs the frames the layout sets. Each call starts a
  // new log, so one test can draw several times.
  DrawingNotes Draw(int pageUp) {
    doc.page.Options.PageUp = pageUp;
    request.view.pageExtent =
        PageExtentFor(request.view.client, pageUp, MeasurePage(dc, doc.page.Options, request.view));
    LayoutPage(doc.page, dc, request.view, false, doc.data, doc.prompts);
    // Measuring and layout may also leave lines in the log; clearing it here leaves the calls of
    // DrawSheet alone.
    dc.Clear();
    return DrawSheet(dc, doc.page, doc.data, request);
  }
  // Whether some text of the pages (between the title and the footer) starts right of x.
  bool TextRightOf(int x) const {
    // Lines that are not a TextOut fail the scan and are passed over. The top and bottom 40 pixels
    // are left out because title and footer may reach into the right half however many pages there
    // are.
    return std::any_of(dc.lines().begin(), dc.lines().end(), [&](const std::string& line) {
      int px = 0, py = 0;
      return std::sscanf(line.c_str(), "TextOut %d,%d", &px, &py) == 2 && px >= x && py > 40 &&
             py < request.view.client.cy - 40;
    });
  }
  // The quotes are part of the search, so the whole text has to match: looking for flag does not
  // find [flag].
  bool Drew(const std::string& text) const {
    return std::any_of(dc.lines().begin(), dc.lines().end(),
                       [&](const std::string& line) { return line.find("\"" + text + "\"") != std::string::npos; });
  }
};

// Pages 2 to 4 of the sheet need later windows and later first records, which must not be left
// behind in the document. The last check makes the others mean something, as it proves that
// further pages were drawn at all.
TEST_F(DrawingFixture, FurtherPagesNeverChangeTheDocument) {
  doc.page.Options.PanelShift = 1;
  const double start = doc.page.Panels[0]->XAxis.Min;
  Draw(4);
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, start);
  EXPECT_EQ(doc.page.Panels[0]->Traces[0]->FirstPoint, 0);
  EXPECT_EQ(doc.modified, 0);
  EXPECT_TRUE(doc.prompts.asked().empty());
  EXPECT_TRUE(TextRightOf(request.view.client.cx / 2 + 1));
}

TEST_F(DrawingFixture, TwoUpAtTheDataEndLeavesTheRightHalfEmpty) {
  // Scrolls an hour at a time until the panel refuses to go on. The limit of 20 is well above the
  // nine steps that ten hours allow and merely prevents an endless loop.
  for (int i = 0; i < 20 && ScrollPanelWindow(*doc.page.Panels[0], 3600, doc.data, doc.prompts);) ++i;
  const double end = doc.page.Panels[0]->XAxis.Min;
  Draw(2);
  EXPECT_FALSE(TextRightOf(request.view.client.cx / 2 + 1));
  EXPECT_EQ(doc.page.Panels[0]->XAxis.Min, end);
}

// Two faulty variables on a two-page sheet still give one message, because drawing sets a flag in
// the notes and does not prompt. The caller reports the notes when the drawing is finished.
TEST_F(DrawingFixture, MissingControlFieldIsReportedOnceAfterTheDrawing) {
  CTavlinVariable variable;
  variable.Field = "b0";
  variable.Control = "no such field";
  doc.page.AddVariableCopy(&variable);
  doc.page.AddVariableCopy(&variable);
  const DrawingNotes notes = Draw(2);
  EXPECT_TRUE(notes.variablesIncomplete);
  EXPECT_TRUE(doc.prompts.asked().empty());
  ReportDrawingNotes(notes, doc.prompts);
  ASSERT_EQ(doc.prompts.texts(), std::vector<std::string>{kVariablesIncompleteMessage});
}

// A page laid out as the hodogram's: two panels side by side above one across the width.
// The variable's row is drawn once, under the wide panel, not once more under the panel of
// the second column, over the wide one.
TEST_F(DrawingFixture, VariableRowsGoOnceUnderAPanelSpanningTheColumns) {
  // The reference is to the panel itself, not to its slot in Panels, so it stays good when
  // AddPanel makes the list grow.
  CTavlinPanel& wide = *doc.page.Panels[0];
  wide.Row = 2, wide.Column = 1, wide.ColumnSpan = 2;
  CTavlinPanel& side = *doc.page.AddPanel();
  side.Row = 1, side.Column = 2;
  side.CopyPanel(&wide, false, true);
  // The place is set again after the copy, so that the layout does not depend on whether CopyPanel
  // brings along the wide panel's row, column and span.
  side.Row = 1, side.Column = 2, side.ColumnSpan = 1;
  CTavlinVariable variable;
  variable.Field = "b0";
  variable.Name = "Qvariable";
  doc.page.AddVariableCopy(&variable);
  Draw(1);
  // The pattern is a text consisting of the letter Q alone, the first letter of the variable's
  // name. A row repeated under the side panel would raise the count to two.
  const auto names = std::count_if(dc.lines().begin(), dc.lines().end(),
                                   [](const std::string& line) { return line.find("\"Q\"") != std::string::npos; });
  EXPECT_EQ(names, 1);
}

// All values flags except 42 five records after the first label time.
struct GapTableFixture : DrawingFixture {
  // The base SetUp has to come first, since it creates the field whose values are overwritten
  // here. At one record a second, 36000 values fill the ten hours and index 5 lies 5 s after the
  // start. VarUnits makes the tolerance count in seconds.
  void SetUp() override {
    DrawingFixture::SetUp();
    double* values = doc.data.FindField("b0")->Values();
    std::fill(values, values + 36000, 1e32);
    values[5] = 42;
    CTavlinVariable variable;
    variable.Field = "b0";
    variable.Name = "B";
    doc.page.AddVariableCopy(&variable);
    doc.page.Options.VarUnits = "seconds";
  }
};

// The good value is 5 s away. A tolerance of 10 reaches it and shows it in brackets, a tolerance
// of 3 does not and leaves a bracketed flag, and with spanning off the flag has no brackets. The
// expected number is formatted with the variable's own format, so a change of default format does
// not break the test.
TEST_F(GapTableFixture, FlagsSpanToANeighbourWithinTheTolerance) {
  const std::string value = FormatAnnotation(42, doc.page.Variables[0]->Format);
  const struct {
    int span;
    double tolerance;
    std::string expected;
  } cases[] = {{1, 10, "[" + value + "]"}, {1, 3, "[flag]"}, {0, 10, "flag"}};
  for (const auto& c : cases) {
    doc.page.Options.SpanVarGaps = c.span;
    doc.page.Options.VarTolerance = c.tolerance;
    Draw(1);
    EXPECT_TRUE(Drew(c.expected)) << c.expected;
  }
  // Confirms what the cases rest on: the first label is at the window's start, which puts the
  // value 5 s from it.
  ASSERT_EQ(VariableLabelTimes(*doc.page.Panels[0]).front(), kMarch2008);
}

// Coordinates are shifted on the way in, (3,4) arriving as (103,54), but what the caller reads
// back stays in its own terms: the clip box is still 0 to 20.
TEST(ViewportDCTest, MovesDrawingAndClipButNotTheCaller) {
  RecordingDC inner;
  {
    ViewportDC moved(inner, {100, 50});
    moved.Rectangle({0, 0, 10, 10});
    moved.MoveTo({1, 2});
    moved.LineTo({3, 4});
    moved.IntersectClipRect({0, 0, 20, 20});
    EXPECT_EQ(moved.GetClipBox(), (Rect{0, 0, 20, 20}));
  }
  const std::string log = inner.Text();
  EXPECT_NE(log.find("Rectangle " + RecordingDC::Describe(Rect{100, 50, 110, 60})), std::string::npos);
  EXPECT_NE(log.find("LineTo 103,54"), std::string::npos);
}

// A run of lines handed over at once reaches the inner context moved, from where the
// caller's position is, as the same lines one at a time would.
TEST(ViewportDCTest, PolylineToDrawsWhatLineToEachDraws) {
  // The repeated first point makes a line of no length. It must reach the inner context as well,
  // or the two logs would differ.
  const std::vector<Point> run{{5, 6}, {5, 6}, {7, 1}, {9, 9}};
  RecordingDC oneByOne, atOnce;
  {
    ViewportDC moved(oneByOne, {100, 50});
    moved.MoveTo({1, 2});
    for (const Point& p : run) moved.LineTo(p);
  }
  {
    ViewportDC moved(atOnce, {100, 50});
    moved.MoveTo({1, 2});
    moved.PolylineTo(run);
    // The position must end at the last point of the run, in the caller's coordinates, so that a
    // following LineTo starts from the right place.
    EXPECT_EQ(moved.State().position, (Point{9, 9}));
  }
  EXPECT_EQ(atOnce.Text(), oneByOne.Text());
  EXPECT_NE(atOnce.Text().find("LineTo 109,59"), std::string::npos);
}

// Pages fill a row before the next one starts: the second is 500 to the right, the third back at
// the left and 380 lower. Index 2 is therefore the lower left page, which the footer test relies
// on.
TEST(PageOriginsTest, FurtherPagesSitBesideAndBelowTheFirst) {
  const Rect frame{0, 0, 1000, 850};
  const Size extent{500, 380};  // (850 - title, margins and footer 90) / 2
  EXPECT_EQ(PageOrigins(1, frame, extent), (std::vector<Point>{{0, 0}}));
  EXPECT_EQ(PageOrigins(2, frame, extent), (std::vector<Point>{{0, 0}, {500, 0}}));
  EXPECT_EQ(PageOrigins(4, frame, extent), (std::vector<Point>{{0, 0}, {500, 0}, {0, 380}, {500, 380}}));
}

// The lower row of a 4-up sheet, with its variable table, ends above the footer strip.
TEST_F(DrawingFixture, LowerRowEndsAboveTheFooter) {
  // A tall footer font and two table rows leave the lower pages little room, so an extent that
  // overlooks either would run into the footer.
  doc.page.Options.ShowFooter = 1;
  doc.page.Options.FooterFontHeight = 30;
  for (int i = 0; i < 2; ++i) doc.page.AddVariableCopy(nullptr);
  Draw(4);
  // Measured after Draw, which has set PageUp and the page extent that the origins depend on.
  const PageMeasures measures = MeasurePage(dc, doc.page.Options, request.view);
  const std::vector<Point> origins = PageOrigins(4, SheetFrame(dc, request), request.view.pageExtent);
  const int pageBottom = origins[2].y + measures.title + measures.marginTop + request.view.pageExtent.cy;
  EXPECT_LE(pageBottom, request.view.client.cy - measures.footer);
  const CTavlinPanel& lowest = *doc.page.Panels.back();
  // The panel's bounds are relative to its own page, so the page's origin is added before
  // comparing. The axis labels must end strictly above the page's bottom.
  EXPECT_LT(origins[2].y + lowest.BoundsRect.bottom + lowest.XLabelHeight, pageBottom);
}

}  // namespace
}  // namespace tavlin
