/*
 * Checks a CTavlinPage as the owner of its options, panels and variables: defaults and reset,
 * panel lookup and numbering, copying of style and content, and the text, theme and binary forms.
 * Fill builds one page whose text must equal a stored fixture, and the older text versions must
 * lead back to that same text. A theme is read into a page of its own and reaches the target
 * through CopyStyle. The readers return the number of panels, and the binary one returns -1 for a
 * record cut short.
 */
#include <gtest/gtest.h>

#include "plot/tavlin_page.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

// The page owns the panel and the returned pointer is borrowed, valid until the panel is removed.
// The ID and position are set after adding, so they replace whatever AddPanel assigned.
CTavlinPanel* AddPanelWith(CTavlinPage& page, int id, int row, int column) {
  CTavlinPanel* panel = page.AddPanel(std::make_unique<CTavlinPanel>());
  panel->ID = id;
  panel->Row = row;
  panel->Column = column;
  return panel;
}

TEST(Page, ResetTakesTheSettingsLayoutDefaults) {
  COptions settings;
  settings.DefaultGutterWidth = 70;
  settings.DefaultAltGutter = 1;
  settings.DefaultProportional = 1;
  settings.GapUnits = "days";
  // The page takes its layout defaults from the settings passed in, and the settings' gap unit
  // becomes the unit for variables.
  CTavlinPage page(settings);
  EXPECT_EQ(page.Options.GutterWidth, 70);
  EXPECT_EQ(page.Options.AltGutter, 1);
  EXPECT_EQ(page.Options.Proportional, 1);
  EXPECT_EQ(page.Options.VarUnits, "days");
  page.AddPanel();
  // A null source adds a variable with default values.
  page.AddVariableCopy(nullptr);
  page.PageRect = Rect{0, 0, 5, 5};
  page.Options.TitleString = "changed";
  page.Options.DataFileName = "x";
  page.Reset();
  EXPECT_TRUE(page.Panels.empty());
  EXPECT_TRUE(page.Variables.empty());
  EXPECT_EQ(page.PageRect, Rect());
  EXPECT_EQ(page.Options.TitleString, "Default Title");
  EXPECT_EQ(page.Options.DataFileName, "");
  EXPECT_EQ(CTavlinPage().Options.Proportional, 0);  // the settings' default
}

TEST(Page, PanelList) {
  CTavlinPage page;
  CTavlinPanel* first = page.AddPanel();
  EXPECT_EQ(first->ID, 1);
  EXPECT_EQ(first->Row, 1);
  EXPECT_EQ(first->Column, 1);
  // Destroys the panel behind first, which must not be used from here on.
  page.Panels.clear();
  AddPanelWith(page, 1, 1, 1);
  CTavlinPanel* fourth = AddPanelWith(page, 4, 3, 2);
  AddPanelWith(page, 2, 2, 2);
  CTavlinPanel* added = page.AddPanel();
  // IDs 1, 4 and 2 are in use, so the next is 5, one above the highest, and not 4 from the count.
  // The row likewise follows the highest row, 3, although the panel added last sits in row 2.
  EXPECT_EQ(added->ID, 5);
  EXPECT_EQ(added->Row, 4);
  EXPECT_EQ(added->Column, 2);
  // Position and ID are separate ways in: the panel with ID 4 is at index 1. With four panels,
  // index 4 is already past the end and gives null.
  EXPECT_EQ(page.GetPanelAt(1), fourth);
  EXPECT_EQ(page.GetPanelAt(4), nullptr);
  EXPECT_EQ(page.GetPanelAt(-1), nullptr);
  EXPECT_EQ(page.IndexOfPanel(added), 3);
  // Lookup goes by identity, so a panel that the page does not hold gives -1.
  const CTavlinPanel stranger;
  EXPECT_EQ(page.IndexOfPanel(&stranger), -1);
  EXPECT_EQ(page.FindPanelById(4), fourth);
  EXPECT_EQ(page.FindPanelById(9), nullptr);
}

TEST(Page, StyleFromAShorterPageRepeats) {
  CTavlinPage page, theme;
  for (int i = 0; i < 3; ++i) page.AddPanel()->AddTraceByNames("t", "v", "", "");
  for (int i = 0; i < 3; ++i) page.AddVariableCopy(nullptr);
  // One theme panel, one trace and one variable have to serve three of each on the page.
  theme.AddPanel()->Background = 0x969664;
  theme.Panels[0]->AddTraceByNames("", "", "", "")->TraceColor = 0x00E100;
  theme.AddVariableCopy(nullptr);
  theme.Variables[0]->Color = 0x0000FF;
  theme.Options.TitleFont = "Courier";
  page.CopyStyle(&theme);
  for (const auto& panel : page.Panels) {
    EXPECT_EQ(panel->Background, 0x969664u);
    EXPECT_EQ(panel->Traces[0]->TraceColor, 0x00E100u);
    // Style copying must leave the data binding alone, although the theme's trace has empty names.
    EXPECT_EQ(panel->Traces[0]->DataNameY, "v");
  }
  for (const auto& variable : page.Variables) EXPECT_EQ(variable->Color, 0x0000FFu);
  EXPECT_EQ(page.Options.TitleFont, "Courier");
  CTavlinPage empty;
  page.CopyStyle(&empty);  // nothing to pair with: nothing changes
  EXPECT_EQ(page.Panels[0]->Background, 0x969664u);
}

TEST(Page, CopyVariablesAndOptionsAndSelection) {
  CTavlinPage page, source;
  page.AddVariableCopy(nullptr);
  source.AddVariableCopy(nullptr);
  source.AddVariableCopy(nullptr);
  source.Variables[1]->Field = "2:Vx";
  source.Options.GraphCols = 2;
  source.AddPanel();
  page.CopyVariablesAndOptions(&source);
  // The list is replaced, not appended to: one variable before, two in the source, two after.
  ASSERT_EQ(page.Variables.size(), 2u);
  EXPECT_EQ(page.Variables[1]->Field, "2:Vx");
  // The variables are copies of their own, so the two pages do not share ownership.
  EXPECT_NE(page.Variables[1].get(), source.Variables[1].get());
  EXPECT_EQ(page.Options.GraphCols, 2);
  EXPECT_TRUE(page.Panels.empty());

  source.Panels[0]->AddTraceByNames("t", "a", "", "");
  source.AddPanel()->AddTraceByNames("t", "b", "", "");
  source.SelectAllTraces(true);
  EXPECT_EQ(source.Panels[1]->Traces[0]->Selected, 1);
  source.SelectAllTraces(false);
  EXPECT_EQ(source.Panels[0]->Traces[0]->Selected, 0);
}

// A page with something in every block.
void Fill(CTavlinPage& page) {
  page.Options.TitleString = "Orbit %name";
  page.Options.Background = 0x8FDBCA;  // olive, index 1 of the older form
  page.Options.IntraPanelSpacing = 45;
  page.Options.VarMargin = 40;
  CTavlinPanel* panel = page.AddPanel();
  panel->LabelTextY = "\\crB\\dz";
  panel->YAxis.BoundRange = 1;
  panel->YAxis.AutoMin = -10;
  panel->YAxis.AutoMax = 10;
  CTavlinTrace* trace = panel->AddTraceByNames("1:Time", "1:Bz", "", "");
  trace->DataTypeX = 0;
  trace->DataUnitsY = "nT";
  CTavlinThreshold* threshold = trace->AddThreshold();
  threshold->Relat = 0;
  threshold->Value = 5;
  threshold->Color = 0x0000FF;
  panel->Markers.push_back(std::make_unique<CTavlinMarker>());
  panel->Markers.back()->Label = "Shock";
  panel->Markers.back()->IsTime = 1;
  // The quarter seconds have an exact binary form, so the times can survive a round trip without
  // rounding.
  panel->Markers.back()->Start = 1104928205.25;
  panel->Markers.back()->End = 1104928265.25;
  CTavlinPanel* spectra = page.AddPanel();
  spectra->AddTraceByNames("1:Time", "1:Energy", "1:Flux", "")->PlotStyle = 1;
  spectra->ZAxis.Scaling = 1;
  spectra->ZAxis.Min = 1;
  page.AddVariableCopy(nullptr);
  page.Variables[0]->Field = "1:Bz";
  page.Variables[0]->Name = "B\\dz";
  page.Variables[0]->Units = "nT";
}

std::string GoldenPage() { return test::ReadFileBytes(test::SourcePath("tests/plot/fixtures/page_4.09.txt")); }

TEST(Page, WritesTheGoldenText) {
  PlotArchives archives;
  CTavlinPage page;
  Fill(page);
  // The whole text is compared, so a change in key order, indentation or number format fails here
  // too.
  EXPECT_EQ(archives.Written([&](CArchive& ar) { page.SerializeTags(ar, kTagFormatVersion); }), GoldenPage());
}

TEST(Page, ReadsEachVersionBackToTheSameText) {
  PlotArchives archives;
  struct Case {
    const char* fixture;
    double version;
  };
  // The 4.0 text is the golden one in the older forms: background index, plain COLORREF
  // numbers for the single threshold, and spacings before their rescaling.
  const Case cases[] = {{"tests/plot/fixtures/page_4.09.txt", 4.09},
                        {"tests/plot/fixtures/page_4.09.txt", 4.05},
                        {"tests/plot/fixtures/page_4.00.txt", 4.03},
                        {"tests/plot/fixtures/page_4.00.txt", 4.0}};
  for (const Case& c : cases) {
    const std::string text = test::ReadFileBytes(test::SourcePath(c.fixture));
    CTavlinPage page;
    CArchive in = archives.Loading(AfterStartTag(text));
    // On reading, the result is the number of panels, two from Fill.
    EXPECT_EQ(page.SerializeTags(in, c.version), 2);
    // The message is evaluated only when the check fails, that is when there is a prompt, so
    // front() has an element to return. Prompts gather over the loop, so one bad case also fails
    // the later ones.
    EXPECT_TRUE(archives.prompts.texts().empty()) << c.fixture << " " << archives.prompts.texts().front();
    EXPECT_EQ(archives.Written([&](CArchive& ar) { page.SerializeTags(ar, kTagFormatVersion); }), GoldenPage())
        << c.fixture << " at " << c.version;
  }
}

TEST(Page, ReadingNumbersPanelsWithoutIdAndStopsAtASecondPage) {
  PlotArchives archives;
  CTavlinPage page;
  CArchive in = archives.Loading(
      "<Panel>\r\nRow = 1\r\n</Panel>\r\n<Panel>\r\nID = 7\r\n</Panel>\r\n<Panel>\r\n</Panel>\r\nColour = 1\r\n"
      "<Page>\r\n<Panel>\r\n</Panel>\r\n");
  // The unknown key is reported and reading goes on, but a second page tag ends it: the fourth
  // panel is not counted.
  EXPECT_EQ(page.SerializeTags(in, kTagFormatVersion), 3);
  // Panels without an ID get their index in the list, so the third becomes 2 and not 8, unlike the
  // numbering in AddPanel.
  EXPECT_EQ(page.Panels[0]->ID, 0);
  EXPECT_EQ(page.Panels[1]->ID, 7);
  EXPECT_EQ(page.Panels[2]->ID, 2);
  EXPECT_EQ(archives.prompts.texts(),
            (std::vector<std::string>{
                "Error in document file at line 10.\nNonsupported attribute: Colour = 1.\nIncomplete read!",
                "Error in document file at line 11.\nExtra <Page> tag.\nIncomplete read!"}));
}

TEST(Page, ThemeAppliesThroughASeparatePage) {
  PlotArchives archives;
  CTavlinPage source;
  Fill(source);
  source.Panels[0]->Background = 0xF2F2F2;
  source.Variables[0]->Color = 0xFF00FF;
  const std::string theme = archives.Written([&](CArchive& ar) { source.SerializeTheme(ar, kTagFormatVersion); });
  // A theme must not carry the field names of the page it came from.
  EXPECT_EQ(theme.find("1:Bz"), std::string::npos);
  CTavlinPage themePage;
  CArchive in = archives.Loading(AfterStartTag(theme));
  EXPECT_EQ(themePage.SerializeTheme(in, kTagFormatVersion), 2);
  EXPECT_TRUE(archives.prompts.texts().empty());
  // The theme stores no panel IDs, so the second panel is numbered by its index.
  EXPECT_EQ(themePage.Panels[1]->ID, 1);
  CTavlinPage target;
  target.AddPanel()->AddTraceByNames("t", "v", "", "");
  target.AddVariableCopy(nullptr);
  target.CopyStyle(&themePage);
  EXPECT_EQ(target.Panels[0]->Background, 0xF2F2F2u);
  EXPECT_EQ(target.Panels[0]->Traces[0]->DataNameY, "v");
  EXPECT_EQ(target.Variables[0]->Color, 0xFF00FFu);
  EXPECT_EQ(target.Options.Background, 0x8FDBCAu);
}

TEST(Page, OlderBinaryPagesWithFixedVariableSlots) {
  PlotArchives archives;
  struct Case {
    double version;
    size_t slots;
  };
  // The record has a fixed number of variable slots, nine at 2.05 and sixteen at 2.5 and 2.9.
  for (const Case& c : {Case{2.5, 16}, Case{2.05, 9}, Case{2.9, 16}}) {
    LegacyBytes b;
    b.Int(3);  // panels, not stored before 2.95
    if (c.version >= 2.12) b.Int(4);
    b.Int(2);
    // Just slot 1 and the last slot name a field, for example 1:F1 and 1:F15 of sixteen. The other
    // slots must be dropped.
    for (size_t i = 0; i < c.slots; ++i) b.Text(i == 1 || i + 1 == c.slots ? "1:F" + std::to_string(i) : "");
    // Names, symbols and unit flags each follow as a full run over the slots. A kept variable must
    // take its values from its own slot number, so slot 1 brings N1 and symbol 1.
    for (size_t i = 0; i < c.slots; ++i) b.Text("N" + std::to_string(i));
    for (size_t i = 0; i < c.slots; ++i) b.Int(static_cast<uint32_t>(i % 4));
    if (c.version >= 2.88) {
      for (size_t i = 0; i < c.slots; ++i) b.Int(1);
    }
    // Options of that version: the shortest form that reads.
    b.Int(1).Int(0).Int(0).Int(0).Double(0).Double(0).Text("T").Text("N").Text("L").Text("T");
    if (c.version >= 2.82) b.Text("F");
    b.Double(14).Double(14).Double(18);
    if (c.version >= 2.82) b.Double(12);
    if (c.version >= 2.1) b.Double(0.5);
    // Needs no condition, since all three versions lie above 2.0, where the footer starts.
    b.Int(1).Text("f");
    if (c.version >= 2.82) b.Int(1).Double(0);
    if (c.version >= 2.83) b.Int(0);
    if (c.version >= 2.87) b.Int(0);
    if (c.version >= 2.88) b.Int(0).Int(1).Int(0).Int(0).Int(0).Int(0).Int(0);
    if (c.version >= 2.61) b.Int(0).Int(4).Int(5).Int(0).Int(0).Int(10);
    const std::string bytes = b.str();
    CArchive ar = archives.Loading(bytes);
    CTavlinPage page;
    // Returns the stored panel count. The panels themselves are not part of this record, so the
    // list stays empty.
    EXPECT_EQ(page.SerializePage(ar, c.version), 3) << c.version;
    EXPECT_EQ(ar.BytesLeft(), 0) << c.version;
    EXPECT_TRUE(page.Panels.empty());
    // The 4 comes from the page record, because options records before 3.0 hold no column count.
    EXPECT_EQ(page.Options.GraphCols, c.version >= 2.12 ? 4 : 1) << c.version;
    ASSERT_EQ(page.Variables.size(), 2u) << c.version;
    EXPECT_EQ(page.Variables[0]->Name, "N1");
    EXPECT_EQ(page.Variables[0]->Symbol, 1);
    EXPECT_EQ(page.Variables[1]->Field, "1:F" + std::to_string(c.slots - 1));
    EXPECT_EQ(page.Variables[1]->IncludeUnits, c.version >= 2.88 ? 1 : 0) << c.version;
    CArchive shortAr = archives.Loading(std::string_view(bytes).substr(0, bytes.size() - 2));
    CTavlinPage damaged;
    // Two missing bytes at the end must give -1, which cannot be confused with a panel count.
    EXPECT_EQ(damaged.SerializePage(shortAr, c.version), -1) << c.version;
  }
}

}  // namespace
}  // namespace tavlin
