/*
 * Checks the helpers behind the trace sheet on bare traces and panels, without a window. Colour
 * bar values go from a trace into text fields and back, which shows how incomplete input is read.
 * Other tests copy gap settings and whole traces from one panel to another and pick the spectra
 * traces out of a panel.
 */
#include "app/sheets/trace_sheet_model.h"

#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "plot/annotation.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

TEST(TraceSheetModel, ColorBarRoundTripAndEmptyRangeTexts) {
  ScriptedPrompter prompter;
  CTavlinTrace trace;
  trace.MinVal = 0.000125;
  trace.MaxVal = 1.5e7;
  trace.BarAnnotateStyle = kAnnotationStyleInteger;
  ColorBarFields fields = LoadColorBar(trace, prompter);
  // Six significant digits: an exponent of -4 is still written out, while 1.5e7 passes the limit
  // and takes the exponent form.
  EXPECT_EQ(fields.minText, "0.000125");  // C's "%g"
  EXPECT_EQ(fields.maxText, "1.5e+07");
  EXPECT_EQ(fields.styleText, "d");
  fields.minText.clear();
  // The leading number counts and the rest is dropped, so this stores 12; the emptied minimum
  // stores 0. Neither brings up a message.
  fields.maxText = "12abc";
  fields.scaling = -1;  // no radio chosen: the trace keeps its value
  fields.placement = 4;
  StoreColorBar(fields, trace, prompter);
  EXPECT_DOUBLE_EQ(trace.MinVal, 0);
  EXPECT_DOUBLE_EQ(trace.MaxVal, 12);
  EXPECT_EQ(trace.DataScale, 0);
  EXPECT_EQ(trace.ColorBarPlace, 4);
  EXPECT_EQ(trace.BarAnnotateStyle, kAnnotationStyleInteger);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(TraceSheetModel, CopiesGoOnlyToPanelsWithoutTheTrace) {
  CTavlinPanel first, second;
  CTavlinTrace* trace = first.AddTraceByNames("t", "b", "", "");
  trace->GapSpan = 1;
  trace->GapTolerance = 5;
  trace->GapUnits = "hours";
  second.AddTraceByNames("t", "c", "", "");
  CopyGapSettingsToPage(*trace, {&first, &second});
  EXPECT_EQ(second.Traces[0]->GapUnits, "hours");
  // The first panel already holds this trace and stays at one. The second gets an object of its
  // own, with the same field names.
  EXPECT_EQ(AddTraceToPanels(*trace, {&first, &second}), 1);
  ASSERT_EQ(second.Traces.size(), 2u);
  EXPECT_NE(second.Traces[1].get(), trace);
  EXPECT_EQ(second.Traces[1]->DataNameY, "b");
  EXPECT_EQ(AddTraceToPanels(*trace, {&first, &second}), 1);
  EXPECT_EQ(first.Traces.size(), 1u);
}

TEST(TraceSheetModel, SpectraTracesInTraceOrder) {
  CTavlinPanel panel;
  panel.AddTraceByNames("t", "b", "", "");
  CTavlinTrace* spectra = panel.AddTraceByNames("t", "", "p", "");
  // The trace is picked for this style; the one added before it keeps its default style and is
  // left out.
  spectra->PlotStyle = 1;
  EXPECT_EQ(SpectraTraces(panel), std::vector<CTavlinTrace*>{spectra});
  EXPECT_STREQ(MissingFieldMessage(2), "You must specify a field name for the Z-Axis.");
}

}  // namespace
}  // namespace tavlin
