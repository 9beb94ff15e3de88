/*
 * Checks how CTavlinOptions is read, written and copied: tagged text at current and older
 * versions, the smaller theme block, the two copy calls and the keyless binary records. The
 * archive tests take loading archives and captured output from a PlotArchives, then compare fields
 * and the prompts gathered there. The gap settings found in a document end up on
 * ApplicationGlobal() and not on the options object, so they are checked there.
 */
#include <gtest/gtest.h>

#include "plot/tavlin_options.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

TEST(Options, ReadingConvertsOlderVersions) {
  PlotArchives archives;
  struct Case {
    double version;
    const char* background;
    COLORREF expected;
    double spacing, margin;
  };
  // At 4.0 and 4.03 the background is a table index, and an index such as 9 gives the transparent
  // colour. From 4.05 it is hex text in red, green, blue order while a COLORREF keeps red in the
  // low byte, so C9FDFF reads as 0xFFFDC9. The same stored spacings, 20 and 15, arrive as 30 and
  // 30 in the index versions and unchanged in the hex ones.
  const Case cases[] = {{4.0, "2", 0xFFFFFF, 30, 30},
                        {4.03, "4", 0x969664, 30, 30},
                        {4.0, "9", kTransparentColor, 30, 30},
                        {4.05, "FFFFFF", 0xFFFFFF, 20, 15},
                        {4.09, "C9FDFF", 0xFFFDC9, 20, 15}};
  for (const Case& c : cases) {
    CTavlinOptions options;
    // The text below has no key for this unit, so finding "seconds" afterwards shows that reading
    // replaces a value left from before.
    options.VarUnits = "hours";
    const std::string text =
        std::string("IntraPanelSpacing = 20\r\nVarMargin = 15\r\nBackground = ") + c.background + "\r\n</Options>\r\n";
    CArchive in = archives.Loading(text);
    options.SerializeTags(in, c.version);
    EXPECT_EQ(options.Background, c.expected) << c.version << " " << c.background;
    EXPECT_EQ(options.IntraPanelSpacing, c.spacing) << c.version;
    EXPECT_EQ(options.VarMargin, c.margin) << c.version;
    EXPECT_EQ(options.VarUnits, "seconds");
  }
  EXPECT_TRUE(archives.prompts.texts().empty());
}

TEST(Options, TitleAndFooterAreTakenAsWrittenAndGapKeysGoToTheApplication) {
  PlotArchives archives;
  CTavlinOptions options;
  CArchive in = archives.Loading(
      "TitleString = A\\nB\r\nFooterString = %file\\n%date\r\nDefaultMarkerTitle = x\\ny\r\nSpanLineGaps = 1\r\n"
      "LineTolerance = 2.5\r\nLineUnits = minutes\r\nlabeleftmargin = 3\r\nLabelLeftMargin = 4\r\n</Options>\r\n");
  // The doubled backslashes put a literal backslash and n in the text. Title and footer must keep
  // those two characters, while the default marker title turns them into a line break.
  options.SerializeTags(in, kTagFormatVersion);
  EXPECT_EQ(options.TitleString, "A\\nB");
  EXPECT_EQ(options.FooterString, "%file\\n%date");
  EXPECT_EQ(options.DefaultMarkerTitle, "x\ny");
  // The key matched in lower case, so key names are compared without regard to case. The longer
  // spelling on the next line of the text is a different key and is refused.
  EXPECT_EQ(options.LabeLeftMargin, 3);
  EXPECT_EQ(ApplicationGlobal().GapSpan, 1);
  EXPECT_EQ(ApplicationGlobal().GapTolerance, 2.5);
  EXPECT_EQ(ApplicationGlobal().GapUnits, "minutes");
  EXPECT_EQ(archives.prompts.texts(), std::vector<std::string>{"Error in document file at line 9.\nNonsupported "
                                                               "attribute: LabelLeftMargin = 4.\nIncomplete read!"});
}

TEST(Options, BlockRoundTripAndTheme) {
  PlotArchives archives;
  CTavlinOptions options;
  options.TitleString = "Orbit %name\\n%date";
  options.Background = 0x8FDBCA;
  options.MarkerFontHeight = 11.5;
  options.SkipBlankPages = 0;
  options.PageMarginLeft = 0.75;
  // Set so that the empty name after reading shows this field is left out of the block.
  options.DataFileName = "not saved";
  const std::string written = archives.Written([&](CArchive& ar) { options.SerializeTags(ar, kTagFormatVersion); });
  CTavlinOptions read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, kTagFormatVersion);
  // Writing the read object again covers all stored fields without naming them. A field missing
  // from the block cannot show up here, hence the separate DataFileName check.
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTags(ar, kTagFormatVersion); }), written);
  EXPECT_EQ(read.DataFileName, "");
  EXPECT_EQ(read.TitleString, options.TitleString);

  const std::string theme = archives.Written([&](CArchive& ar) { options.SerializeTheme(ar, kTagFormatVersion); });
  // The theme holds just fonts, their heights and the background. The colour 0x8FDBCA is written
  // as CADB8F because the text puts red first.
  EXPECT_EQ(theme,
            "<Options>\r\n   NumberFont = Times New Roman\r\n   LabelFont = Times New Roman\r\n"
            "   TitleFont = Times New Roman\r\n   FooterFont = Times New Roman\r\n   MarkerFont = Times New Roman\r\n"
            "   NumberFontHeight = 14\r\n   LabelFontHeight = 14\r\n   TitleFontHeight = 18\r\n"
            "   FooterFontHeight = 12\r\n   MarkerFontHeight = 11.5\r\n   Background = CADB8F\r\n</Options>\r\n");
  CTavlinOptions themed;
  CArchive themeIn = archives.Loading("Background = 1\r\nTitleString = no\r\n</Options>\r\n");
  // Read as version 4.0, so Background = 1 is an index and not a hex colour. The title must stay
  // at its default.
  themed.SerializeTheme(themeIn, 4.0);
  EXPECT_EQ(themed.Background, 0x8FDBCAu);
  EXPECT_EQ(themed.TitleString, "Default Title");
  EXPECT_EQ(archives.prompts.texts().size(), 1u);
}

TEST(Options, Copies) {
  CTavlinOptions source;
  source.SpanVarGaps = 1;
  source.DefaultMarkerTitle = "theirs";
  source.PrintToFile = 1;
  source.GraphCols = 3;
  source.LabelFont = "Arial";
  source.Background = 0xFFFFFF;
  CTavlinOptions target;
  target.DefaultMarkerTitle = "mine";
  // Layout such as GraphCols is taken over, but gap spanning, the marker title and printing to
  // file remain the target's own.
  target.CopyOptions(&source);
  EXPECT_EQ(target.GraphCols, 3);
  EXPECT_EQ(target.SpanVarGaps, 0);
  EXPECT_EQ(target.DefaultMarkerTitle, "mine");
  EXPECT_EQ(target.PrintToFile, 0);
  CTavlinOptions styled;
  styled.CopyStyle(&source);
  EXPECT_EQ(styled.LabelFont, "Arial");
  EXPECT_EQ(styled.Background, 0xFFFFFFu);
  EXPECT_EQ(styled.GraphCols, 1);
}

// Older binary options at version v.
LegacyBytes OptionsRecord(double v) {
  LegacyBytes b;
  if (v >= 3.0) b.Int(2);
  b.Int(1).Int(0).Int(1).Int(1).Double(3).Double(4);
  b.Text("Title").Text("N").Text("L").Text("T");
  if (v >= 2.82) b.Text("F");
  // From 3.0 the marker font and height are stored twice. This name and the height 60 below must
  // lose to the later pair, "M" and 9.
  if (v >= 3.0) b.Text("M-first");
  b.Double(100).Double(90).Double(80);
  if (v >= 2.82) b.Double(70);
  if (v >= 3.0) b.Double(60);
  if (v >= 2.1) b.Double(0.25);
  if (v >= 2.0) b.Int(0).Text("foot");
  if (v >= 2.82) b.Int(0).Double(25);
  if (v >= 2.83) b.Int(1);
  if (v >= 2.87) b.Int(1);
  if (v >= 2.88) b.Int(1).Int(0).Int(0);
  if (v >= 2.91) b.Int(0);
  if (v >= 2.88) {
    // Records from 2.88 up to, but not including, 2.91 carry one number more here.
    if (v < 2.91) b.Int(7);
    b.Int(7).Int(7).Int(7);
  }
  if (v >= 2.61) b.Int(1).Int(6).Int(3).Int(1).Int(2).Int(20);
  if (v >= 2.91) b.Int(7).Int(2);
  if (v >= 3.0) b.Text("M").Double(9);
  if (v >= 3.01) b.Double(1).Double(2).Double(3).Double(4);
  if (v >= 3.05) b.Double(33);
  return b;
}

TEST(Options, OlderBinaryRecords) {
  PlotArchives archives;
  // Each version at which the record grows, and some between.
  for (double v : {1.5, 2.0, 2.05, 2.1, 2.6, 2.61, 2.8, 2.82, 2.83, 2.85, 2.87, 2.88, 2.9, 2.91, 3.0, 3.01, 3.05}) {
    const std::string bytes = OptionsRecord(v).str();
    CArchive ar = archives.Loading(bytes);
    CTavlinOptions options;
    ASSERT_TRUE(options.SerializeOptions(ar, v)) << v;
    // Nothing may be left over, which catches a skipped field even when the checked values look
    // right.
    EXPECT_EQ(ar.BytesLeft(), 0) << v;
    EXPECT_EQ(options.GraphCols, v >= 3.0 ? 2 : 1) << v;
    EXPECT_EQ(ApplicationGlobal().GapTolerance, 3);
    EXPECT_EQ(options.VarTolerance, 4);
    EXPECT_EQ(options.TitleString, "Title");
    EXPECT_EQ(options.NumberFontHeight, v >= 2.82 ? 100 : 14) << v;
    EXPECT_EQ(options.FooterFontHeight, v >= 2.82 ? 70 : 12) << v;
    // Without a stored marker height the label height is used.
    EXPECT_EQ(options.MarkerFontHeight, v >= 3.0 ? 9 : options.LabelFontHeight) << v;
    EXPECT_EQ(options.MarkerFont, v >= 3.0 ? "M" : "Times New Roman") << v;
    // The stored 0.25 comes out as 15 from 2.1 up to 3.01, and unchanged from 3.01 on. Before 2.1
    // nothing is stored and the default 30 stays.
    const double spacing = v < 2.1 ? 30 : v < 3.01 ? 15 : 0.25;
    EXPECT_EQ(options.IntraPanelSpacing, spacing) << v;
    EXPECT_EQ(options.FooterString, v >= 2.0 ? "foot" : "%file -- %date %time") << v;
    EXPECT_EQ(options.MajorTickDiv, v >= 2.61 ? 6 : 4) << v;
    EXPECT_EQ(options.PageUp, v >= 2.91 ? 2 : 1) << v;
    EXPECT_EQ(options.VarMargin, v >= 3.05 ? 33 : 30) << v;
    EXPECT_EQ(options.DisplayGutter, v >= 2.83 ? 1 : 0) << v;
    EXPECT_EQ(options.AltGutter, v >= 2.87 ? 1 : 0) << v;
    EXPECT_EQ(options.EvenPage, v >= 2.88 ? 1 : 0) << v;
    EXPECT_EQ(options.MaintainReadability, v >= 2.91 ? 0 : 1) << v;
    EXPECT_EQ(options.PageMarginTop, v >= 3.01 ? 1 : 0) << v;
  }
  // Seven of the versions in the loop, 1.5 to 2.8, lie below 2.82. Each gives one prompt and falls
  // back to default heights such as 14 in place of the stored 100.
  EXPECT_EQ(archives.prompts.texts(),
            std::vector<std::string>(7,
                                     "This file is an old version and stored font sizes in percents.\nFonts sizes "
                                     "are now given in points. Font sizes will be adjusted"));
}

}  // namespace
}  // namespace tavlin
