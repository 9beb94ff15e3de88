/*
 * Checks the conversions and edits behind the panel sheet without opening a window. Grid and
 * layout values are loaded from a panel into plain fields and committed back, with messages caught
 * by a scripted prompter. Overlay changes act on a list of panel pointers and may alter rows, axis
 * sides and list order together, so several tests apply them in sequence and check the state after
 * each step. Backups and trace ordering are checked by pointer identity, because panels and traces
 * must survive being moved around.
 */
#include "app/sheets/panel_sheet_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

TEST(PanelSheetModel, LengthsBecomeWholePoints) {
  // 5 cm is 141.73 pt and 10 mm 28.35 pt (Python: 5*72/2.54, 10*72/25.4), truncated.
  struct Case {
    double value;
    int unit;
    int points;
  };
  for (const Case& c :
       {Case{1, kInches, 72}, Case{5, kCentimetres, 141}, Case{10, kMillimetres, 28}, Case{12.9, kPoints, 12}}) {
    EXPECT_EQ(LengthToPoints(c.value, c.unit), c.points) << c.value << " unit " << c.unit;
  }
  // 96 pixels at 96 per inch are one inch, or 72 points. Pixels are not cut off as typed lengths
  // are: 97 * 72 / 96 = 72.75 gives 73.
  EXPECT_EQ(PixelsToPoints(96, 96), 72);
  EXPECT_EQ(PixelsToPoints(97, 96), 73);  // 72.75 rounded up
}

TEST(PanelSheetModel, ClipFlagsBothWays) {
  // The value packs two flags as bits, the first worth 1 and the second worth 2, so 0 to 3 covers
  // each combination.
  for (int clip = 0; clip < 4; ++clip) EXPECT_EQ(ClipValue(ClipFlagsOf(clip)), clip);
  EXPECT_EQ(ClipValue({true, true}), 3);
  EXPECT_EQ(ClipValue({false, true}), 2);
}

TEST(PanelSheetModel, GridSetsGoToBothAxesWithDirectionsApart) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  PanelGridFields fields;
  // The last two values are the vertical and horizontal switches. The major set is stored in the X
  // members and the minor set in the Y members of a grid; vertical lines are switched on in the X
  // axis's grid and horizontal ones in the Y axis's.
  fields.major = {"red", "dashed", 2.0, true, false};
  fields.minor = {"blue", "dotted", 1.0, false, true};
  fields.outline = 3.0;
  CommitPanelGrid(fields, panel, prompter);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(panel.XAxis.Grid.ShowX, 1);
  EXPECT_EQ(panel.YAxis.Grid.ShowX, 0);
  EXPECT_EQ(panel.XAxis.Grid.ShowY, 0);
  EXPECT_EQ(panel.YAxis.Grid.ShowY, 1);
  // Colour, style and width are written to both axes alike; just the Show flags differ between
  // them.
  for (const CTavlinGrid* grid : {&panel.XAxis.Grid, &panel.YAxis.Grid}) {
    // Red is in the lowest byte of a colour value, so 0x0000FF is red and not blue.
    EXPECT_EQ(grid->ColorX, 0x0000FFu);
    EXPECT_EQ(grid->StyleX, 1);
    EXPECT_EQ(grid->WidthX, 2);
    EXPECT_EQ(grid->StyleY, 2);
  }
  EXPECT_DOUBLE_EQ(panel.PanelThickness, 3.0);
  const PanelGridFields again = LoadPanelGrid(panel, prompter);
  EXPECT_EQ(again.major.color, "red");
  EXPECT_EQ(again.minor.style, "dotted");
  EXPECT_TRUE(again.minor.horizontal);
  EXPECT_FALSE(again.minor.vertical);
}

TEST(PanelSheetModel, UnknownGridStylesFallBackToSolidWithTheirMessages) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  panel.XAxis.Grid.StyleX = 9;
  // Colour 0 raises no message of its own, which leaves the unknown style 9 as the source of the
  // single message expected below.
  panel.XAxis.Grid.ColorX = panel.XAxis.Grid.ColorY = 0;
  const PanelGridFields loaded = LoadPanelGrid(panel, prompter);
  EXPECT_EQ(loaded.major.style, "solid");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "No match for major grid line styles - choosing solid");
  PanelGridFields fields = loaded;
  fields.minor.style = "wavy";
  CommitPanelGrid(fields, panel, prompter);
  EXPECT_EQ(panel.YAxis.Grid.StyleY, 0);
  // The prompter keeps earlier messages, so the one from the commit is the second entry.
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "No match for MINOR grid line style - choosing solid");
}

// Panels with IDs 0.. in one column at rows 1.., owned here, listed in page order.
struct PanelColumn {
  explicit PanelColumn(int count) {
    for (int i = 0; i < count; ++i) {
      owned.push_back(std::make_unique<CTavlinPanel>());
      owned.back()->ID = i;
      owned.back()->Row = i + 1;
      list.push_back(owned.back().get());
    }
  }
  // Indexes the panels in creation order, so column[1] stays the same panel after list has been
  // reordered.
  CTavlinPanel& operator[](size_t i) { return *owned[i]; }
  std::vector<int> Rows() const {
    std::vector<int> rows;
    for (const auto& panel : owned) rows.push_back(panel->Row);
    return rows;
  }
  // Each panel is allocated on its own, so the raw pointers in list stay valid while this vector
  // grows. It must outlive their use.
  std::vector<std::unique_ptr<CTavlinPanel>> owned;
  std::vector<CTavlinPanel*> list;
};

TEST(PanelSheetModel, OverlayMovesTheRowsBelowUpAndThePanelAfterItsBase) {
  PanelColumn column(4);  // A B C D
  // B is in row 2 and keeps it; the rows after it close up, C from 3 to 2 and D from 4 to 3. B's
  // ticks go to the right and A keeps those on the left, so the two scales do not share a side.
  ApplyOverlay(column.list, column[1], &column[0]);
  EXPECT_EQ(column.Rows(), (std::vector<int>{1, 2, 2, 3}));  // below B: up one row
  EXPECT_EQ(column[1].OverlayOnPanel, 0);
  EXPECT_EQ(column[1].YAxis.DefaultSide, 0);
  EXPECT_EQ(column[1].YAxis.Tick.ShowRight, 1);
  EXPECT_EQ(column[0].YAxis.Tick.ShowLeft, 1);
  EXPECT_EQ(column[0].YAxis.Tick.ShowRight, 0);
  ApplyOverlay(column.list, column[1], &column[0]);  // the same overlay again: nothing moves
  EXPECT_EQ(column.Rows(), (std::vector<int>{1, 2, 2, 3}));
  ApplyOverlay(column.list, column[3], &column[1]);  // onto an overlay: no axis or row change
  EXPECT_EQ(column[3].YAxis.DefaultSide, 1);
  // D was last and is now directly behind its base B, ahead of C. The indexes still name the
  // original panels.
  EXPECT_EQ(column.list, (std::vector<CTavlinPanel*>{&column[0], &column[1], &column[3], &column[2]}));
  EXPECT_EQ(column[3].OverlayOnPanel, 1);
}

TEST(PanelSheetModel, TakingAnOverlayOffMovesItsRowAndThoseBelowDown) {
  PanelColumn column(3);
  // Sets up by hand what an earlier overlay of B on A would have left: C moved up to row 2, B
  // marked with base 0, and the right ticks of A switched off.
  column[2].Row = 2;
  column[1].OverlayOnPanel = 0;
  column[1].YAxis.DefaultSide = 0;
  column[0].YAxis.Tick.ShowRight = 0;
  // A null base takes the overlay off: the mark returns to -1 and the axis side and the base's
  // right ticks are put back.
  ApplyOverlay(column.list, column[1], nullptr);
  EXPECT_EQ(column[1].OverlayOnPanel, -1);
  EXPECT_EQ(column[1].YAxis.DefaultSide, 1);
  EXPECT_EQ(column[0].YAxis.Tick.ShowRight, 1);
  // B (row 2) moves first, so C (row 2) is compared with B's new row 3 and stays.
  EXPECT_EQ(column.Rows(), (std::vector<int>{1, 3, 2}));
  ApplyOverlay(column.list, column[1], nullptr);  // not an overlay: nothing
  EXPECT_EQ(column.Rows(), (std::vector<int>{1, 3, 2}));
}

TEST(PanelSheetModel, BackupsGoBackToTheirOwnPanelsAfterAReorder) {
  PanelColumn column(2);
  column[0].Title = "A";
  column[1].Title = "B";
  const PanelBackups backups(column.list);
  // Only the pointers in list change places. Backups matched by position would now give A the
  // contents of B.
  std::swap(column.list[0], column.list[1]);
  column[0].Title = "changed";
  column[1].DeleteAllTraces();
  backups.Restore();
  EXPECT_EQ(column[0].Title, "A");
  EXPECT_EQ(column[1].Title, "B");
  EXPECT_EQ(backups.originalOrder().front(), &column[0]);
}

TEST(PanelSheetModel, TracesTakeTheListOrderAndLeftOversAreHandedBack) {
  CTavlinPanel panel;
  CTavlinTrace* a = panel.AddTraceByNames("t", "a", "", "");
  CTavlinTrace* b = panel.AddTraceByNames("t", "b", "", "");
  CTavlinTrace* c = panel.AddTraceByNames("t", "c", "", "");
  // Ownership moves with the order: the panel keeps c and a, and b, which the list does not name,
  // comes back in left. That keeps b alive for the checks below, and TakeTrace no longer finds it
  // in the panel.
  const auto left = OrderTraces(panel, {c, a});
  ASSERT_EQ(panel.Traces.size(), 2u);
  EXPECT_EQ(panel.Traces[0].get(), c);
  EXPECT_EQ(panel.Traces[1].get(), a);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].get(), b);
  EXPECT_EQ(TakeTrace(panel, b), nullptr);
}

TEST(PanelSheetModel, LayoutShowsLaidOutSizesUnlessFixed) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  // Left, top, right, bottom in pixels. The height would be 96 px or 72 points, but the fixed
  // height of 50 takes precedence.
  panel.BoundsRect = {48, 96, 240, 192};
  panel.UseFixedHeight = 1;
  panel.FixedHeight = 50;
  PanelLayoutFields fields = LoadPanelLayout(panel, 96, prompter);
  EXPECT_DOUBLE_EQ(fields.length[kWidth], 144);  // 192 px at 96 per inch
  EXPECT_DOUBLE_EQ(fields.length[kHeight], 50);
  EXPECT_DOUBLE_EQ(fields.length[kLeft], 36);
  EXPECT_DOUBLE_EQ(fields.length[kTop], 72);
  fields.row = 5;
  fields.relativePercent = 50;
  // With false the typed row 5 is not stored, while the other fields are. The width 144 is kept as
  // a value even though UseFixedWidth stays 0.
  CommitPanelLayout(fields, panel, false, prompter);
  EXPECT_EQ(panel.Row, 0);
  EXPECT_DOUBLE_EQ(panel.RelativeScale, 0.5);
  EXPECT_EQ(panel.FixedWidth, 144);
  EXPECT_EQ(panel.UseFixedWidth, 0);
  CommitPanelLayout(fields, panel, true, prompter);
  EXPECT_EQ(panel.Row, 5);
  EXPECT_TRUE(prompter.asked().empty());
}

}  // namespace
}  // namespace tavlin
