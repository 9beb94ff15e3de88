/*
 * Checks how markers, thresholds and variables are written as tagged text and read back, and how
 * markers and variables load from older binary records. One archive helper per test turns a write
 * callback into text, opens text or bytes for loading, and gathers the prompts that loading
 * raises. A block is read from just after its start tag, so written text passes through
 * AfterStartTag before it is loaded again. The theme form holds appearance only, while the full
 * form also holds positions, values and names.
 */
#include <gtest/gtest.h>

#include "plot/tavlin_marker.h"
#include "plot/tavlin_threshold.h"
#include "plot/tavlin_variable.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

// Sets only the range; the other members keep their defaults, which the expected blocks below
// spell out.
CTavlinMarker MarkerFrom(double start, double end) {
  CTavlinMarker marker;
  marker.Start = start;
  marker.End = end;
  return marker;
}

// The sign is the reverse of the usual one: the marker with the smaller start gives 1, the larger
// gives -1. The end counts only when the starts are equal, so 5..99 against 10..0 gives 1 although
// its end is the larger.
TEST(Marker, CompareByStartThenEnd) {
  struct Case {
    double s1, e1, s2, e2;
    int result;
  };
  const Case cases[] = {
      {10, 20, 10, 30, 1}, {10, 30, 10, 20, -1}, {10, 20, 10, 20, 0}, {5, 99, 10, 0, 1}, {11, 0, 10, 99, -1}};
  for (const Case& c : cases) {
    const CTavlinMarker a = MarkerFrom(c.s1, c.e1), b = MarkerFrom(c.s2, c.e2);
    EXPECT_EQ(a.Compare(&b), c.result) << c.s1 << " " << c.e1 << " " << c.s2 << " " << c.e2;
  }
}

TEST(Marker, RangeText) {
  CTavlinMarker marker = MarkerFrom(1.5, 2);
  EXPECT_EQ(marker.RangeText(), "1.5 to 2");
  // Times are seconds counted from the start of 1966: 12788 days make 1104883200, and 12:30:05.25
  // adds 45005.25. The end lies 60 seconds later, hence 12:31:05.250.
  marker = MarkerFrom(1104928205.25, 1104928265.25);
  marker.IsTime = 1;
  EXPECT_EQ(marker.RangeText(), "2001-Jan-05 12:30:05.250 to 2001-Jan-05 12:31:05.250");
  EXPECT_EQ(marker.IsNearEdge(1104928205.25, 60, 3), 0);
}

TEST(Marker, BlockKeepsDataLineBreaksAndLabelsAsWritten) {
  PlotArchives archives;
  CTavlinMarker marker = MarkerFrom(-1, 1e10);
  marker.Label = "first\nsecond";
  marker.Data = "a\nb";
  marker.Offset = "NEAR TOP";
  marker.MarkerWeight = "2.5";
  // Red sits in the low byte but is written first, so 0xC9FDFF appears in the block as FFFDC9.
  marker.RegionColor = 0xC9FDFF;
  marker.Selected = 1;
  const std::string written = archives.Written([&](CArchive& ar) { marker.SerializeTags(ar, kTagFormatVersion); });
  EXPECT_EQ(written,
            "<Marker>\r\n   Label = first\\nsecond\r\n   DrawCaps = 0\r\n   IsOpaque = 0\r\n   IsTime = 0\r\n"
            "   MarkRegionShaded = 1\r\n   MarkLineColored = 1\r\n   RegionColor = FFFDC9\r\n   LineColor = 000000\r\n"
            "   Data = a\\nb\r\n   HatchStyle = 0\r\n   Start = -1\r\n   End = 1e+10\r\n   LineStyle = 0\r\n"
            "   Offset = NEAR TOP\r\n   RangeControl = 0\r\n   Marker Weight = 2.5\r\n</Marker>\r\n");
  CTavlinMarker read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, kTagFormatVersion);
  // Both texts are written with the line break as a backslash and an n, but only Data gets its
  // break back on reading; Label keeps the two characters.
  EXPECT_EQ(read.Label, "first\\nsecond");
  EXPECT_EQ(read.Data, "a\nb");
  EXPECT_EQ(read.MarkerWeight, "2.5");
  // The selection is not part of the block, so the marker read back keeps its default.
  EXPECT_EQ(read.Selected, 0);
  EXPECT_TRUE(archives.prompts.texts().empty());
}

TEST(Marker, ThemeAndStyleCopy) {
  PlotArchives archives;
  CTavlinMarker marker = MarkerFrom(3, 4);
  marker.HatchStyle = 2;
  marker.LineColor = 0xFF;
  const std::string written = archives.Written([&](CArchive& ar) { marker.SerializeTheme(ar, kTagFormatVersion); });
  EXPECT_EQ(written,
            "<Marker>\r\n   MarkRegionShaded = 1\r\n   MarkLineColored = 1\r\n   RegionColor = E6E6E6\r\n"
            "   LineColor = FF0000\r\n   HatchStyle = 2\r\n   LineStyle = 0\r\n</Marker>\r\n");
  CTavlinMarker read;
  // Start is no theme member: its line raises the one prompt and leaves the value at 0, while
  // HatchStyle before it is taken.
  CArchive in = archives.Loading("HatchStyle = 4\r\nStart = 9\r\n</Marker>\r\n");
  read.SerializeTheme(in, kTagFormatVersion);
  EXPECT_EQ(read.HatchStyle, 4);
  EXPECT_EQ(read.Start, 0);
  EXPECT_EQ(archives.prompts.texts().size(), 1u);
  CTavlinMarker styled = MarkerFrom(7, 8);
  styled.CopyStyle(&marker);
  EXPECT_EQ(styled.HatchStyle, 2);
  EXPECT_EQ(styled.Start, 7);
}

// Builds a record in the layout of version v. From 2.12 on there is one more integer, read as
// IsOpaque, and from 2.62 on a closing one, read as LineStyle. The order and sizes must match the
// reader, as one field too many or too few shifts everything after it.
LegacyBytes MarkerRecord(double v) {
  LegacyBytes b;
  b.Text("Storm").Zeros(16).Int(1);
  if (v >= 2.12) b.Int(1);
  b.Int(1).Int(0).Int(0).Int(0x0000FF).Int(0x00FF00).Text("d").Zeros(4).Int(3).Zeros(16).Double(5).Double(6);
  if (v >= 2.62) b.Int(2);
  return b;
}

TEST(Marker, OlderBinaryRecords) {
  PlotArchives archives;
  for (double v : {2.1, 2.12, 2.62}) {
    const std::string bytes = MarkerRecord(v).str() + std::string(8, '\x07');  // what follows stays unread
    CArchive ar = archives.Loading(bytes);
    CTavlinMarker marker;
    ASSERT_TRUE(marker.SerializeLegacy(ar, v));
    // Exactly the 8 filler bytes remain, so each version consumes its own record length and no
    // more.
    EXPECT_EQ(ar.BytesLeft(), 8);
    EXPECT_EQ(marker.Label, "Storm");
    EXPECT_EQ(marker.IsOpaque, v >= 2.12 ? 1 : 0) << v;
    EXPECT_EQ(marker.IsTime, 1);
    EXPECT_EQ(marker.RegionColor, 0x0000FFu);
    EXPECT_EQ(marker.HatchStyle, 3);
    EXPECT_EQ(marker.End, 6);
    EXPECT_EQ(marker.LineStyle, v >= 2.62 ? 2 : 0) << v;
    // The record holds no such text; the offset is filled in without it.
    EXPECT_EQ(marker.Offset, "TOP");
  }
  // The 36 zero bytes alone are longer than this cut, so the data ends before the two doubles and
  // the load must report failure.
  const std::string truncated = MarkerRecord(2.62).str().substr(0, 30);
  CArchive shortAr = archives.Loading(truncated);
  CTavlinMarker marker;
  EXPECT_FALSE(marker.SerializeLegacy(shortAr, 2.62));
}

TEST(Threshold, DescriptionAndDefaults) {
  ScriptedPrompter prompts;
  CTavlinThreshold threshold;
  EXPECT_EQ(threshold.DescribeThreshold(prompts), "When < 0; color: marker gray");
  // A relation without a sign of its own leaves its place empty, hence the two spaces after
  // "When"; it raises no prompt. The colour has green and blue full and red zero, which is cyan.
  threshold.Relat = 7;
  threshold.Value = 2.5;
  threshold.Color = 0xFFFF00;
  EXPECT_EQ(threshold.DescribeThreshold(prompts), "When  2.5; color: cyan");
  EXPECT_TRUE(prompts.texts().empty());
}

TEST(Threshold, BlocksKeepUnreadMembers) {
  PlotArchives archives;
  CTavlinThreshold threshold;
  // Color is absent from the input and keeps its default; the unusual Relat is stored and written
  // back unchanged.
  CArchive in = archives.Loading("Value = 4\r\nRelat = 7\r\n</Threshold>\r\n");
  threshold.SerializeTags(in, kTagFormatVersion);
  EXPECT_EQ(threshold.Value, 4);
  EXPECT_EQ(threshold.Relat, 7);
  EXPECT_EQ(threshold.Color, 0xE6E6E6u);
  EXPECT_EQ(archives.Written([&](CArchive& ar) { threshold.SerializeTags(ar, kTagFormatVersion); }),
            "<Threshold>\r\n   Relat = 7\r\n   Value = 4\r\n   Color = E6E6E6\r\n</Threshold>\r\n");
  EXPECT_EQ(archives.Written([&](CArchive& ar) { threshold.SerializeTheme(ar, kTagFormatVersion); }),
            "<Threshold>\r\n   Color = E6E6E6\r\n</Threshold>\r\n");
  // A second start tag inside the block ends the read, so the 9 after it is not taken and Value
  // stays 4.
  CArchive extra = archives.Loading("<Threshold>\r\nValue = 9\r\n");
  threshold.SerializeTags(extra, kTagFormatVersion);
  EXPECT_EQ(threshold.Value, 4);
  // The single message also shows that the first load, with Relat 7, passed without a prompt.
  EXPECT_EQ(archives.prompts.texts(),
            std::vector<std::string>{"Error in document file at line 2.\nExtra <Threshold> tag.\nIncomplete read!"});
}

TEST(Variable, BlockWritesSymbolBeforeFormat) {
  PlotArchives archives;
  CTavlinVariable variable;
  variable.Field = "1:Bx";
  variable.Name = "B\\dx";
  variable.Units = "nT";
  variable.Symbol = 1;
  variable.Color = 0x0000FF;
  const std::string written = archives.Written([&](CArchive& ar) { variable.SerializeTags(ar, kTagFormatVersion); });
  EXPECT_EQ(written,
            "<Variable>\r\n   Field = 1:Bx\r\n   Control = \r\n   Name = B\\dx\r\n   Units = nT\r\n   Symbol = 1\r\n"
            "   Format = 27\r\n   IncludeUnits = 0\r\n   Color = FF0000\r\n</Variable>\r\n");
  CTavlinVariable read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, kTagFormatVersion);
  // Comparing the rewritten text covers every written member at once, including the empty Control
  // and the backslash in Name.
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTags(ar, kTagFormatVersion); }), written);
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTheme(ar, kTagFormatVersion); }),
            "<Variable>\r\n   Color = FF0000\r\n</Variable>\r\n");
}

TEST(Variable, OlderBinaryRecords) {
  PlotArchives archives;
  for (double v : {2.90, 2.93}) {
    LegacyBytes b;
    b.Text("1:Bx").Text("Bx");
    if (v >= 2.93) b.Text("nT");
    b.Int(2).Int(30).Int(1);
    CArchive ar = archives.Loading(b.str());
    CTavlinVariable variable;
    ASSERT_TRUE(variable.SerializeLegacy(ar, v));
    EXPECT_EQ(ar.BytesLeft(), 0);
    EXPECT_EQ(variable.Units, v >= 2.93 ? "nT" : "");
    EXPECT_EQ(variable.Format, 30);
    // None of the stored 2, 30 and 1 ends up in Color, and the record has no text for Control.
    EXPECT_EQ(variable.Color, 0u);
    EXPECT_EQ(variable.Control, "");
  }
}

}  // namespace
}  // namespace tavlin
