/*
 * Checks the conversions between what the panel sheets show and what a panel stores: lengths to
 * points, the clip value to two flags, and grid settings by name to colour and style numbers. Grid
 * fields are committed to a panel and loaded back, and names or numbers without a match become
 * solid lines with a message to the prompter.
 */
#include "app/panel_sheet_model.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(PixelsToPoints(96, 96), 72);
  EXPECT_EQ(PixelsToPoints(97, 96), 73);  // 72.75 rounded up
}

TEST(PanelSheetModel, ClipFlagsBothWays) {
  // The four values are the combinations of two bits: the first flag counts 1 and the second 2, so
  // {false, true} gives 2.
  for (int clip = 0; clip < 4; ++clip) EXPECT_EQ(ClipValue(ClipFlagsOf(clip)), clip);
  EXPECT_EQ(ClipValue({true, true}), 3);
  EXPECT_EQ(ClipValue({false, true}), 2);
}

TEST(PanelSheetModel, GridSetsGoToBothAxesWithDirectionsApart) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  PanelGridFields fields;
  // The last two values are vertical, then horizontal. Major lines are set vertical only and minor
  // ones horizontal only, so a mix-up of the two would show.
  fields.major = {"red", "dashed", 2.0, true, false};
  fields.minor = {"blue", "dotted", 1.0, false, true};
  fields.outline = 3.0;
  CommitPanelGrid(fields, panel, prompter);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(panel.XAxis.Grid.ShowX, 1);
  EXPECT_EQ(panel.YAxis.Grid.ShowX, 0);
  EXPECT_EQ(panel.XAxis.Grid.ShowY, 0);
  EXPECT_EQ(panel.YAxis.Grid.ShowY, 1);
  // In a grid the X members hold the major set and the Y members the minor set, and both axes get
  // the same copy. The direction lies in the axis: XAxis has the vertical lines, YAxis the
  // horizontal ones.
  for (const CTavlinGrid* grid : {&panel.XAxis.Grid, &panel.YAxis.Grid}) {
    // Red is in the lowest byte of the stored colour.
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
  // A known colour for both sets, so that the style is the only thing to cause a message.
  panel.XAxis.Grid.ColorX = panel.XAxis.Grid.ColorY = 0;
  const PanelGridFields loaded = LoadPanelGrid(panel, prompter);
  EXPECT_EQ(loaded.major.style, "solid");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "No match for major grid line styles - choosing solid");
  PanelGridFields fields = loaded;
  fields.minor.style = "wavy";
  CommitPanelGrid(fields, panel, prompter);
  EXPECT_EQ(panel.YAxis.Grid.StyleY, 0);
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "No match for MINOR grid line style - choosing solid");
}

}  // namespace
}  // namespace tavlin
