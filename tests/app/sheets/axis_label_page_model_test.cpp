/*
 * Tests how the axis label page reads and writes the label text, direction and margin that a panel
 * keeps separately for X and Y. The axis number picks the set: 0 is X, 1 is Y, and 2 is Z, which
 * has no label. A full commit stores the text too, while a layout commit leaves it alone.
 */
#include "app/sheets/axis_label_page_model.h"

#include <gtest/gtest.h>

#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

TEST(AxisLabelPageModel, LoadsAndStoresTheLabelOfTheEditedAxis) {
  CTavlinPanel panel;
  panel.LabelTextY = "B\\Dx";
  panel.LabelOrientationY = 900;
  panel.LabelMarginY = 30;
  const auto y = LoadAxisLabel(panel, 1);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->text, "B\\Dx");
  EXPECT_FALSE(y->horizontal);
  EXPECT_EQ(y->margin, 30);
  CommitAxisLabel({"Time", true, 12}, panel, 0);
  EXPECT_EQ(panel.LabelTextX, "Time");
  EXPECT_EQ(panel.LabelOrientationX, kHorizontalLabel);
  EXPECT_EQ(panel.LabelMarginX, 12);
  // Committing to X must not disturb the Y label loaded above.
  EXPECT_EQ(panel.LabelTextY, "B\\Dx");
  CommitAxisLabel({"V", false, 4}, panel, 0);
  EXPECT_EQ(panel.LabelOrientationX, kVerticalLabel);
}

TEST(AxisLabelPageModel, ZAxisHasNoLabelToTouch) {
  CTavlinPanel panel;
  panel.LabelTextX = "x";
  EXPECT_FALSE(LoadAxisLabel(panel, 2));
  CommitAxisLabel({"z", false, 99}, panel, 2);
  CommitAxisLabelLayout({"z", false, 99}, panel, 2);
  EXPECT_EQ(panel.LabelTextX, "x");
  // A fresh panel supplies the expected margin, so the 99 must not have arrived through either
  // commit.
  EXPECT_EQ(panel.LabelMarginX, CTavlinPanel().LabelMarginX);
}

TEST(AxisLabelPageModel, LayoutCopyLeavesTheText) {
  CTavlinPanel panel;
  panel.LabelTextY = "mine";
  CommitAxisLabelLayout({"other", true, 7}, panel, 1);
  EXPECT_EQ(panel.LabelTextY, "mine");
  EXPECT_EQ(panel.LabelOrientationY, kHorizontalLabel);
  EXPECT_EQ(panel.LabelMarginY, 7);
}

TEST(AxisLabelPageModel, DefaultXLabelIsTheLastTracesXName) {
  CTavlinPanel panel;
  EXPECT_FALSE(DefaultAxisLabel(panel, 0, true));
  panel.AddTraceByNames("time", "b", "", "");
  // The second trace has another X name, so taking the first trace's name would fail.
  panel.AddTraceByNames("epoch", "c", "", "");
  EXPECT_EQ(DefaultAxisLabel(panel, 0, true).value_or(""), "epoch");
  EXPECT_EQ(DefaultAxisLabel(panel, 1, false).value_or(""), panel.BuildYLabelText(false));
}

}  // namespace
}  // namespace tavlin
