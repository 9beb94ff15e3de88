/*
 * Checks a trace apart from its drawing: defaults and styles, description, copying, storage as
 * tagged text or older binary records, and the lookup of its value at a point. The storage tests
 * write a trace or build its input by hand, let a fresh trace read it through a PlotArchives
 * archive, and compare the members and the prompted messages. Colours are COLORREF values with red
 * in the lowest byte, so 0x0000FF is red.
 */
#include <gtest/gtest.h>

#include "data/tavlin_data.h"
#include "plot/tavlin_trace.h"
#include "plot/trace_names.h"
#include "tests/plot/plot_test_support.h"
#include "tests/support/legacy_bytes.h"

namespace tavlin {
namespace {

using test::AfterStartTag;
using test::LegacyBytes;
using test::PlotArchives;

// Indexes from 0 up wrap modulo 12, so 13 repeats style 1. -1 does not wrap to 11: it stays as the
// style and gives grey with symbol 0.
TEST(Trace, StyleIndexCyclesThroughTwelveStyles) {
  struct Case {
    int index, style;
    COLORREF color;
    int symbol;
  };
  const Case cases[] = {{0, 0, 0x000000, 0},  {1, 1, 0x0000FF, 3},  {11, 11, 0x214388, 0},
                        {12, 0, 0x000000, 0}, {13, 1, 0x0000FF, 3}, {-1, -1, 0x808080, 0}};
  for (const Case& c : cases) {
    CTavlinTrace trace;
    trace.SetStyleIndex(c.index);
    EXPECT_EQ(trace.TraceStyle, c.style) << c.index;
    EXPECT_EQ(trace.TraceColor, c.color) << c.index;
    EXPECT_EQ(trace.SymbolColor, c.color) << c.index;
    EXPECT_EQ(trace.TraceSymbol, c.symbol) << c.index;
  }
}

TEST(Trace, NewTracesTakeTheApplicationGapDefaults) {
  // Must come before the assignment, because its constructor resets the global defaults. Its
  // destructor resets them again, so the values set here do not reach later tests. The trace takes
  // the defaults when it is constructed, so it comes last.
  PlotArchives archives;
  ApplicationGlobal() = CGlobal{1, 2.5, "minutes", 0};
  const CTavlinTrace trace;
  EXPECT_EQ(trace.GapSpan, 1);
  EXPECT_EQ(trace.GapTolerance, 2.5);
  EXPECT_EQ(trace.GapUnits, "minutes");
}

// Input outside the tables falls back differently: symbol 7 becomes "circle" and an unknown symbol
// name 0, but relation 5 gives an empty text and an unknown relation -1. A caller can therefore
// detect a bad relation but not a bad symbol name.
TEST(Trace, NameTables) {
  EXPECT_EQ(SymbolName(6), "none");
  EXPECT_EQ(SymbolName(7), "circle");
  EXPECT_EQ(LineStyleName(4), "dot-dot-dash");
  EXPECT_EQ(LineStyleName(5), "solid");
  EXPECT_EQ(RelationName(3), "<=");
  EXPECT_EQ(RelationName(5), "");
  EXPECT_EQ(SymbolFromName("BAR"), 5);
  EXPECT_EQ(SymbolFromName("star"), 0);
  EXPECT_EQ(LineStyleFromName("Dot-Dash"), 3);
  EXPECT_EQ(RelationFromName("~"), 4);
  EXPECT_EQ(RelationFromName("="), -1);
  EXPECT_EQ(JoinStyleName(1), "error bar");
  EXPECT_EQ(NudgeUnitName(4), "records");
}

TEST(Trace, Description) {
  ScriptedPrompter prompts;
  CTavlinTrace line;
  line.DataNameX = "Time";
  line.DataNameY = "Bz";
  line.TraceColor = 0x0000FF;
  EXPECT_EQ(line.DescribeTrace(false, prompts), "Bz -vs- Time (line); drawn as a 2 point red solid line.");
  EXPECT_EQ(line.DescribeTrace(true, prompts), "Bz -vs- Time (line)");
  line.PlotSymbol = 1;
  line.SymbolSize = 3.5;
  line.TraceSymbol = 2;
  line.Mirrored = 1;
  EXPECT_EQ(line.DescribeTrace(false, prompts),
            "Bz -vs- Time (line); drawn as a 2 point red solid line; with 3.5 point black diamond symbols; line is "
            "mMirrored.");

  CTavlinTrace spectra;
  spectra.PlotStyle = 1;
  spectra.DataNameZ = "Flux";
  spectra.ColorTableID = 2;
  spectra.MinVal = 1;
  spectra.MaxVal = 1e6;
  spectra.DataScale = 1;
  EXPECT_EQ(spectra.DescribeTrace(false, prompts),
            "Flux (spectra); drawn as spectra with Hot color table; Range of color table is 1 to 1e+06; Data scaling "
            "in Log10.");

  CTavlinTrace highlight;
  highlight.PlotStyle = 2;
  highlight.DataNameX = "T";
  highlight.DataNameY = "Q";
  // With line marking off, only the background is described.
  highlight.MarkLine = 0;
  highlight.SetBackground = 1;
  highlight.AddThreshold();
  EXPECT_EQ(highlight.DescribeTrace(false, prompts), "Q -vs- T (highlight); background is set at 1 threshold.");
  highlight.AddThreshold();
  EXPECT_EQ(highlight.DescribeTrace(false, prompts), "Q -vs- T (highlight); background is set at 2 thresholds.");
  // Nothing has been reported so far, so the message checked below can come only from the unnamed
  // colour.
  EXPECT_TRUE(prompts.texts().empty());

  line.TraceColor = 0x010203;  // not a named colour
  // The description falls back to black and reports the colour through the prompter. The first 49
  // characters reach just past the colour word.
  EXPECT_EQ(line.DescribeTrace(false, prompts).substr(0, 49), "Bz -vs- Time (line); drawn as a 2 point black sol");
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Could not recognize COLORREF"});
}

TEST(Trace, AxisAccessors) {
  CTavlinTrace trace;
  trace.DataNameX = "x";
  trace.DataNameW = "w";
  trace.YIndex = 1;
  EXPECT_EQ(trace.DataName(0), "x");
  EXPECT_EQ(trace.DataName(3), "");  // W has no data name by axis
  // Axes count from 0 as X, Y, Z, W. Setting axis 4 has no effect, and reading it gives -1.
  trace.SetDataType(3, 0);
  trace.SetDataType(4, 0);
  EXPECT_EQ(trace.DataType(3), 0);
  EXPECT_EQ(trace.DataType(4), -1);
  EXPECT_EQ(trace.DataIndexFlag(1), 1);
  EXPECT_EQ(trace.DataIndexFlag(2), 0);
}

TEST(Trace, CopiesKeepTheirOwnScope) {
  CTavlinTrace source;
  source.DataNameY = "By";
  source.Selected = 1;
  source.ColorTableID = 3;
  source.AddThreshold()->Color = 0x0000FF;
  source.AddThreshold()->Value = 7;
  CTavlinTrace target;
  CTavlinField field;
  target.ColorField = &field;
  target.AddThreshold();
  // The target's own threshold is replaced, not added to, which leaves two and not three. The
  // copies are new objects, so a later edit to one trace's thresholds leaves the other's alone.
  target.CopyTrace(&source);
  EXPECT_EQ(target.DataNameY, "By");
  EXPECT_EQ(target.Selected, 1);
  ASSERT_EQ(target.Thresholds.size(), 2u);
  EXPECT_NE(target.Thresholds[0].get(), source.Thresholds[0].get());
  EXPECT_EQ(target.Thresholds[1]->Value, 7);
  EXPECT_EQ(target.ColorField, &field);

  CTavlinTrace styled;
  styled.AddThreshold();
  // Copying the appearance leaves the data names alone and keeps the number of thresholds: the one
  // here takes the colour of the source's first, and the source's second is not added.
  styled.CopyAppearance(&source);
  EXPECT_EQ(styled.ColorTableID, 3);
  EXPECT_EQ(styled.DataNameY, "");
  ASSERT_EQ(styled.Thresholds.size(), 1u);
  EXPECT_EQ(styled.Thresholds[0]->Color, 0x0000FFu);
}

TEST(Trace, ReadsAttributesOfOlderVersions) {
  PlotArchives archives;
  // The Background keys act on the latest threshold. The first of them finds none and creates one,
  // the nested block adds a second, and the BackgroundRelat after it changes that second one.
  const std::string text =
      "  dataunitsew = nT\r\n  DataUnitsW = x\r\n  BackgroundColor = 255\r\n  BackgroundValue = 3\r\n"
      "  <Threshold>\r\n  Relat = 0\r\n  </Threshold>\r\n  BackgroundRelat = 4\r\n  NudgeSeconds = 60\r\n"
      "</Trace>\r\n";
  CTavlinTrace trace;
  CArchive ar = archives.Loading(text);
  trace.SerializeTags(ar, 4.0);
  EXPECT_EQ(trace.DataUnitsW, "nT");
  ASSERT_EQ(trace.Thresholds.size(), 2u);
  EXPECT_EQ(trace.Thresholds[0]->Color, 0x0000FFu);  // 255: red as a plain number
  EXPECT_EQ(trace.Thresholds[0]->Value, 3);
  EXPECT_EQ(trace.Thresholds[1]->Relat, 4);  // the nested threshold is the latest
  EXPECT_EQ(trace.NudgeSeconds, 60);
  EXPECT_EQ(archives.prompts.texts(),
            std::vector<std::string>{
                "Error in document file at line 3.\nNonsupported attribute: DataUnitsW = x.\nIncomplete read!"});

  CTavlinTrace newer;
  CArchive ar405 = archives.Loading("BackgroundColor = 0000FF\r\n</Trace>\r\n");
  // At 4.05 the colour is read as hexadecimal digits, where 4.0 takes a decimal number.
  newer.SerializeTags(ar405, 4.05);
  ASSERT_EQ(newer.Thresholds.size(), 1u);
  EXPECT_EQ(newer.Thresholds[0]->Color, 0xFF0000u);  // blue, red byte first
}

TEST(Trace, BlockRoundTripsEveryWrittenMember) {
  PlotArchives archives;
  CTavlinTrace trace;
  trace.DataTypeX = 0;
  trace.DataNameX = "1:Time";
  trace.DataNameY = "1:Bz";
  trace.DataUnitsY = "n\\nT";  // a markup code survives (codes ignore case)
  trace.DataUnitsW = "W";
  trace.TraceName = "two\nlines";
  trace.LineThickness = 0.1;
  trace.PlotStyle = 2;
  trace.MarkEvery = 1e-300;
  trace.GapUnits = "hours";
  trace.BarLineColor = 0x123456;
  trace.AddThreshold()->Value = -2.5;
  const std::string written = archives.Written([&](CArchive& ar) { trace.SerializeTags(ar, kTagFormatVersion); });
  CTavlinTrace read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTags(in, kTagFormatVersion);
  EXPECT_TRUE(archives.prompts.texts().empty());
  // Writing the read trace again compares the written members all at once. The reader could still
  // skip a member left at its default unnoticed, so a new member needs a different value above.
  EXPECT_EQ(archives.Written([&](CArchive& ar) { read.SerializeTags(ar, kTagFormatVersion); }), written);
  // The code comes back in upper case, yet both forms write the same text, or the comparison above
  // would fail.
  EXPECT_EQ(read.DataUnitsY, "n\\NT");
  EXPECT_EQ(read.TraceName, "two\nlines");
  EXPECT_EQ(read.MarkEvery, 1e-300);
}

TEST(Trace, ThemeCarriesTheAppearanceOnly) {
  PlotArchives archives;
  CTavlinTrace trace;
  trace.DataNameY = "Bz";
  trace.SetStyleIndex(5);
  trace.AddThreshold()->Color = 0xABCDEF;
  const std::string written = archives.Written([&](CArchive& ar) { trace.SerializeTheme(ar, kTagFormatVersion); });
  EXPECT_EQ(written.find("DataNameY"), std::string::npos);
  CTavlinTrace read;
  CArchive in = archives.Loading(AfterStartTag(written));
  read.SerializeTheme(in, kTagFormatVersion);
  EXPECT_EQ(read.TraceColor, 0xFFFF00u);
  ASSERT_EQ(read.Thresholds.size(), 1u);
  EXPECT_EQ(read.Thresholds[0]->Color, 0xABCDEFu);
  EXPECT_EQ(read.Thresholds[0]->Value, 0);
  EXPECT_TRUE(archives.prompts.texts().empty());

  // Older themes carry a single background colour; other keys are not part of a theme.
  CTavlinTrace older;
  // 65280 is 0x00FF00 in decimal. The colour creates the threshold that holds it, while DataNameY
  // is refused with one message.
  CArchive oldTheme = archives.Loading("BackgroundColor = 65280\r\nDataNameY = By\r\n</Trace>\r\n");
  older.SerializeTheme(oldTheme, 4.0);
  ASSERT_EQ(older.Thresholds.size(), 1u);
  EXPECT_EQ(older.Thresholds[0]->Color, 0x00FF00u);
  EXPECT_EQ(older.DataNameY, "");
  EXPECT_EQ(archives.prompts.texts().size(), 1u);
}

// A trace record of the older binary documents at version v.
LegacyBytes TraceRecord(double v, std::string_view nameY, int lineThickness, double symbolSize) {
  // Fields are appended in byte order, not in the order of the versions that brought them: the two
  // 3.1 numbers come before the 3.07 style. A field put in the wrong place would shift those after
  // it.
  LegacyBytes b;
  b.Int(0).Int(1);
  if (v >= 3.02) b.Int(1);
  if (v >= 3.04) b.Int(1);
  b.Text("Time").Text(nameY);
  if (v >= 3.02) b.Text("Z");
  if (v >= 3.04) b.Text("W");
  if (v >= 3.1) b.Int(1).Int(0);
  b.Text("name");
  if (v >= 3.07) b.Int(4);
  b.Int(2).Int(1);
  // The thickness is a whole number before 2.92 and a double from then on.
  if (v >= 2.92) {
    b.Double(lineThickness);
  } else {
    b.Int(static_cast<uint32_t>(lineThickness));
  }
  b.Int(0x0000FF).Int(0xFF0000).Int(1).Int(0);
  if (v >= 2.6) b.Int(10).Int(20);
  if (v >= 2.76) b.Double(symbolSize);
  if (v >= 2.88) b.Int(1);
  if (v >= 3.0) b.Double(-1).Double(1).Int(1).Int(2).Int(1).Int(3).Double(40).Double(200);
  if (v >= 3.03) b.Double(1.5).Int(1);
  if (v >= 3.04) b.Int(0);
  if (v >= 3.08) {
    b.Int(0).Int(1).Text("up").Int(0).Text("down").Int(0).Int(3).Double(4).Int(0).Double(2).Int(0x00FF00);
  }
  if (v >= 3.09) b.Int(5).Int(3);
  return b;
}

TEST(Trace, OlderBinaryRecords) {
  PlotArchives archives;
  struct Case {
    double version;
    int lineThickness;
    double symbolSize;
    const char* nameY;
    double expectedThickness, expectedSymbolSize;
  };
  // Before 2.9 a stored thickness is divided by 8 and raised to at least 1: 16 gives 2, and 4
  // gives 1. From 2.9 it is taken as stored. A symbol size of 0.5 is read as 50, while 1.5 and 2.5
  // stay. Before 2.76 the record holds no size, and 2 remains.
  const Case cases[] = {
      {2.85, 16, 0.5, "Bz", 2.0, 50},
      {2.85, 4, 1.5, "Bz", 1.0, 1.5},
      {2.5, 8, 0, "Bz", 1.0, 2.0},
      {2.8, 8, 0.5, "", 1.0, 50},
      {2.95, 3, 0.5, "Bz", 3.0, 50},
      {3.1, 3, 2.5, "Bz", 3.0, 2.5},
      // Every version at which the record grows.
      {2.6, 3, 0.5, "Bz", 1.0, 2.0},
      {2.76, 3, 0.5, "Bz", 1.0, 50},
      {2.88, 3, 0.5, "Bz", 1.0, 50},
      {2.9, 3, 0.5, "Bz", 3.0, 50},
      {2.92, 3, 0.5, "Bz", 3.0, 50},
      {3.0, 3, 0.5, "Bz", 3.0, 50},
      {3.02, 3, 0.5, "Bz", 3.0, 50},
      {3.03, 3, 0.5, "Bz", 3.0, 50},
      {3.04, 3, 0.5, "Bz", 3.0, 50},
      {3.07, 3, 0.5, "Bz", 3.0, 50},
      {3.08, 3, 0.5, "Bz", 3.0, 50},
      {3.09, 3, 0.5, "Bz", 3.0, 50},
  };
  for (const Case& c : cases) {
    const std::string bytes = TraceRecord(c.version, c.nameY, c.lineThickness, c.symbolSize).str();
    CArchive ar = archives.Loading(bytes);
    CTavlinTrace trace;
    ASSERT_TRUE(trace.SerializeTrace(ar, c.version)) << c.version;
    // Bytes left over would mean that the reader and the record disagree about the fields of this
    // version.
    EXPECT_EQ(ar.BytesLeft(), 0) << c.version;
    EXPECT_EQ(trace.LineThickness, c.expectedThickness) << c.version;
    EXPECT_EQ(trace.SymbolSize, c.expectedSymbolSize) << c.version;
    EXPECT_EQ(trace.TraceColor, 0x0000FFu);
    // From here on, each check pairs the record's value with the default that must remain when the
    // version lacks the field. The two differ, so a field that was wrongly skipped or read shows.
    EXPECT_EQ(trace.FirstPoint, c.version >= 2.6 ? 10 : 0);
    EXPECT_EQ(trace.Mirrored, c.version >= 2.88 ? 1 : 0) << c.version;
    EXPECT_EQ(trace.PlotStyle, c.version >= 3.0 ? 1 : 0) << c.version;
    EXPECT_EQ(trace.DataNameZ, c.version >= 3.02 ? "Z" : "") << c.version;
    EXPECT_EQ(trace.NudgeUnits, c.version >= 3.03 ? 1 : 2) << c.version;
    EXPECT_EQ(trace.JoinStyle, c.version >= 3.04 ? 0 : 2) << c.version;
    EXPECT_EQ(trace.TraceStyle, c.version >= 3.07 ? 4 : 0) << c.version;
    EXPECT_EQ(trace.BarPositiveName, c.version >= 3.08 ? "up" : "") << c.version;
    EXPECT_EQ(trace.PlotEvery, c.version >= 3.09 ? 3 : 1) << c.version;
  }
  const std::string full = TraceRecord(3.1, "Bz", 3, 2).str();
  CArchive ar = archives.Loading(full);
  CTavlinTrace trace;
  ASSERT_TRUE(trace.SerializeTrace(ar, 3.1));
  EXPECT_EQ(trace.DataNameW, "W");
  EXPECT_EQ(trace.XIndex, 1);
  EXPECT_EQ(trace.TraceStyle, 4);
  EXPECT_EQ(trace.ColorBarPlace, 3);
  EXPECT_EQ(trace.NudgeUnits, 1);
  EXPECT_EQ(trace.BarNegativeName, "down");
  EXPECT_EQ(trace.BarLineColor, 0x00FF00u);
  EXPECT_EQ(trace.PlotEvery, 3);
  EXPECT_EQ(trace.BarAnnotateStyle, 17);  // not in the record: the default stays

  // A record cut short, down to an empty one, must make the reader return false, so that a
  // half-filled trace is not taken as read.
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    CArchive shortAr = archives.Loading(std::string_view(full).substr(0, cut));
    CTavlinTrace damaged;
    EXPECT_FALSE(damaged.SerializeTrace(shortAr, 3.1)) << cut;
  }
}

TEST(Trace, ValueAtAPoint) {
  CTavlinDataset dataset;
  // V holds the record number plus 1, so a result tells which record was found. T rises and has
  // type 0, while N is out of order.
  CTavlinData* data = dataset.GetOrCreateData(1, 4);
  data->AddFieldWithValues("T", "s", 4, std::unique_ptr<double[]>(new double[4]{10, 20, 30, 40}), 1)->Type = 0;
  data->AddFieldWithValues("V", "", 4, std::unique_ptr<double[]>(new double[4]{1, 2, 3, 4}), 1);
  data->AddFieldWithValues("N", "", 4, std::unique_ptr<double[]>(new double[4]{5, 1, 7, 2}), 1);
  CTavlinTrace trace;
  trace.DataNameX = "T";
  trace.DataNameY = "V";
  // The nearest record gives the value: 21 is closest to 20 in record 1, and 26 to 30 in record 2.
  EXPECT_EQ(GetTraceValueAt(dataset, 21, 0, trace, 0, 4), 2);
  EXPECT_EQ(GetTraceValueAt(dataset, 26, 0, trace, 0, 4), 3);
  EXPECT_EQ(GetTraceValueAt(dataset, 31, 0, trace, 1, 2), 3);  // nearest among records 1 and 2
  // Nothing is extrapolated: 5 lies before the first time. A count of 0 or a first record past the
  // end finds nothing either.
  EXPECT_EQ(GetTraceValueAt(dataset, 5, 0, trace, 0, 4), kNotFoundValue);
  EXPECT_EQ(GetTraceValueAt(dataset, 21, 0, trace, 0, 0), kNotFoundValue);
  EXPECT_EQ(GetTraceValueAt(dataset, 21, 0, trace, 9, 4), kNotFoundValue);
  trace.DataNameX = "N";  // unordered: the first pair that brackets x
  EXPECT_EQ(GetTraceValueAt(dataset, 4, 0, trace, 0, -1), 1);
  // The pair's first record gives the value, not the nearer one: 6 falls between 1 and 7, and the
  // result belongs to the record holding 1.
  EXPECT_EQ(GetTraceValueAt(dataset, 6, 0, trace, 0, -1), 2);
  // X is now the record number and the values of N no longer matter: 3 gives the last record, and
  // 4 is past the end.
  trace.XIndex = 1;
  EXPECT_EQ(GetTraceValueAt(dataset, 3, 0, trace, 0, -1), 4);
  EXPECT_EQ(GetTraceValueAt(dataset, 4, 0, trace, 0, -1), kNotFoundValue);
  // 1e300 fits no integer type, and converting it to one is undefined in C++, so the range has to
  // be checked on the double.
  EXPECT_EQ(GetTraceValueAt(dataset, 1e300, 0, trace, 0, -1), kNotFoundValue);
  EXPECT_EQ(GetTraceValueAt(dataset, -1, 0, trace, 0, -1), kNotFoundValue);
}

}  // namespace
}  // namespace tavlin
