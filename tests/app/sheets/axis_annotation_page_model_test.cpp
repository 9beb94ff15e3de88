/*
 * Tests the model behind the axis annotation page, where a panel's axis is loaded into plain
 * fields, edited and committed back. The axis keeps intervals in seconds while the fields show
 * them in a chosen unit, and side, colour and style change between codes and display values on the
 * way. The prompter is passed along to show that these valid edits raise no message. Date formats
 * are tested apart from the panel, as two lines split from and joined into one string.
 */
#include "app/sheets/axis_annotation_page_model.h"

#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "plot/tavlin_panel.h"
#include "plot/time_units.h"

namespace tavlin {
namespace {

TEST(AxisAnnotationPageModel, IntervalsShowInTheirUnitsAndNoneConvertsNothing) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  panel.XAxis.Annotate = 3600;
  panel.XAxis.FirstAnnotation = 7200;
  AxisAnnotationFields fields = LoadAxisAnnotation(panel, 0, "hours", "<none>", prompter);
  EXPECT_DOUBLE_EQ(fields.interval, 1);
  EXPECT_DOUBLE_EQ(fields.firstAnnotation, 7200);
  EXPECT_DOUBLE_EQ(ConvertTimeUnitsByName(fields.interval, "hours", "minutes"), 60);
  fields.interval = 90;
  fields.intervalUnit = "minutes";
  CommitAxisAnnotation(fields, panel, 0, prompter);
  EXPECT_DOUBLE_EQ(panel.XAxis.Annotate, 5400);
  EXPECT_DOUBLE_EQ(panel.XAxis.FirstAnnotation, 7200);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(AxisAnnotationPageModel, SideStyleAndColourRoundTrip) {
  ScriptedPrompter prompter;
  CTavlinPanel panel;
  panel.YAxis.DefaultSide = 1;
  AxisAnnotationFields fields = LoadAxisAnnotation(panel, 1, "<none>", "<none>", prompter);
  // The list index runs opposite to the stored side: DefaultSide 1 is entry 0, and choosing entry
  // 1, right, stores 0.
  EXPECT_EQ(fields.sideIndex, 0);
  EXPECT_STREQ(AnnotationSideNames(1)[1], "right");
  EXPECT_STREQ(AnnotationSideNames(0)[0], "bottom");
  fields.sideIndex = 1;
  fields.colorName = "red";
  // Only the code in front counts. It is stored as 27 and comes back as "f2" without the
  // description.
  fields.styleText = "f2 (two decimals)";
  fields.annotateMajorTicks = false;
  fields.drawZero = false;
  CommitAxisAnnotation(fields, panel, 1, prompter);
  EXPECT_EQ(panel.YAxis.DefaultSide, 0);
  EXPECT_EQ(panel.YAxis.AnnotateColor, 0x0000FFu);
  EXPECT_EQ(panel.YAxis.AnnotateStyle, 27);
  EXPECT_EQ(panel.YAxis.Tick.AutoscaleAnnotate, 0);
  EXPECT_EQ(panel.YAxis.DrawZero, 0);
  const AxisAnnotationFields again = LoadAxisAnnotation(panel, 1, "<none>", "<none>", prompter);
  EXPECT_EQ(again.colorName, "red");
  EXPECT_EQ(again.styleText, "f2");
  EXPECT_EQ(again.sideIndex, 1);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(AxisAnnotationPageModel, DateFormatLines) {
  const auto lines = SplitDateFormat("DOY: %doy\n%year-%mon-%day");
  EXPECT_EQ(lines[0], "DOY: %doy");
  EXPECT_EQ(lines[1], "%year-%mon-%day");
  EXPECT_EQ(SplitDateFormat("%year")[1], "");
  // An empty second line adds no line break, so a one-line format survives the round trip.
  EXPECT_EQ(JoinDateFormat("%year", ""), "%year");
  EXPECT_EQ(JoinDateFormat("a", "b"), "a\nb");
  // Day 319 of 1996 is November 14 (Python's datetime).
  EXPECT_EQ(DateFormatExample("DOY: %doy", "%year %hour:%min"), "DOY: 319\r\n1996 10:30");
  EXPECT_EQ(DateFormatExample("%doy", ""), "319");
}

}  // namespace
}  // namespace tavlin
