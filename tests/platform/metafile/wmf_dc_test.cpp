/*
 * Compares the WMF writer's output with records spelled out word by word. A test draws on a WmfDC,
 * then Finished closes it, parses the bytes and expects no faults, and Drawn strips the fixed
 * opening and the end record so that only the test's own records remain. Expected values follow
 * the format's layout: a size in 16-bit words as two words, the function, then parameters that for
 * most calls run in reverse order, such as y before x. The opening creates a region as object 0,
 * so objects made by a test are numbered from 1.
 */
#include "platform/metafile/wmf_dc.h"

#include <gtest/gtest.h>

#include "tests/platform/metafile/metafile_reader.h"

namespace tavlin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes of 16-bit words, to write expected records word by word.
Bytes Words(std::initializer_list<int> words) {
  // The casts keep the low byte and then the next one, so negative values come out in two's
  // complement: -16 becomes F0 FF.
  Bytes bytes;
  for (int w : words) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
  return bytes;
}

// Finishes the context, so it must be the last use of dc in a test.
test::ParsedMetafile Finished(WmfDC& dc) {
  test::ParsedMetafile parsed = test::ParseWmf(dc.Finish());
  EXPECT_EQ(parsed.faults, std::vector<std::string>{});
  return parsed;
}

// The records after the fixed opening (window origin and extent, the clip region).
std::vector<Bytes> Drawn(const test::ParsedMetafile& parsed) {
  std::vector<Bytes> records;
  // Stops before the final record, the end marker. Writing i + 1 < size() avoids the unsigned wrap
  // that size() - 1 would give for an empty list.
  for (size_t i = 3; i + 1 < parsed.records.size(); ++i) records.push_back(parsed.records[i].Bytes());
  return records;
}

TEST(WmfDC, OpensWithAPlaceableHeaderSizedForTheReferenceDevice) {
  const DeviceCaps printer{DT_RASPRINTER, 4960, 7016, 210, 297, 600, 600, 24, 1, true};
  struct Case {
    DeviceCaps device;
    int unitsPerInch;
  };
  for (const Case& c : {Case{DeviceCaps{}, 96}, Case{printer, 600}}) {
    WmfDC dc(c.device);
    // Must hold for the printer case too: a metafile sized for a printer is still not a print job.
    EXPECT_FALSE(dc.IsPrinting());
    const Bytes bytes = dc.Finish();
    const test::ParsedMetafile parsed = test::ParseWmf(bytes);
    ASSERT_EQ(parsed.faults, std::vector<std::string>{});
    // Ten words: the key 0x9AC6CDD7 with its low word first, an unused handle, the bounds as left,
    // top, right, bottom, the units per inch and two reserved words.
    Bytes placeable = Words({0xCDD7, 0x9AC6, 0, 0, 0, c.device.horzRes, c.device.vertRes, c.unitsPerInch, 0, 0});
    int checksum = 0;
    // The checksum is the exclusive or of those ten words and is appended as the eleventh, which
    // makes the placeable header 22 bytes long.
    for (size_t i = 0; i < placeable.size(); i += 2) checksum ^= placeable[i] | placeable[i + 1] << 8;
    placeable.insert(placeable.end(), {static_cast<std::uint8_t>(checksum), static_cast<std::uint8_t>(checksum >> 8)});
    // The size in the standard header counts 16-bit words and leaves out the 22 byte placeable
    // header. Here it is 9 + 5 + 5 + 20 + 3 = 42.
    const int words = static_cast<int>(bytes.size() - 22) / 2;
    // The first 40 bytes are both headers: 22 for the placeable one and 18 for the standard one.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 40), [&] {
      Bytes expected = placeable;
      // The 20 is the length in words of the largest record, which is the region. It has to change
      // if the region record does.
      const Bytes header = Words({1, 9, 0x0300, words, 0, 1, 20, 0, 0});  // one object: the region
      expected.insert(expected.end(), header.begin(), header.end());
      return expected;
    }());
    ASSERT_EQ(parsed.records.size(), 4u);
    EXPECT_EQ(parsed.records[0].Bytes(), Words({5, 0, META_SETWINDOWORG, 0, 0}));
    EXPECT_EQ(parsed.records[1].Bytes(), Words({5, 0, META_SETWINDOWEXT, c.device.vertRes, c.device.horzRes}));
    // The 34 is the region's length in bytes: 20 words less the three of size and function leave
    // 17. Its single scan runs from 0 to vertRes and from 0 to horzRes, the whole device.
    EXPECT_EQ(parsed.records[2].Bytes(), Words({20,
                                                0,
                                                META_CREATEREGION,
                                                0,
                                                6,
                                                0,
                                                0,
                                                34,
                                                1,
                                                4,
                                                0,
                                                0,
                                                c.device.horzRes,
                                                c.device.vertRes,
                                                2,
                                                0,
                                                c.device.vertRes,
                                                0,
                                                c.device.horzRes,
                                                2}));
    EXPECT_EQ(parsed.records[3].Bytes(), Words({3, 0, META_EOF}));
  }
}

TEST(WmfDC, WritesPensLinesAndShapesAsSixteenBitRecords) {
  WmfDC dc(DeviceCaps{});
  // The style field has 16 bits, so PS_GEOMETRIC, which is 0x10000, drops out and the square cap's
  // 0x0100 stays. Red sits in the low byte of the colour, giving the words 0x00FF and 0.
  dc.SelectPen(Pen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3, MakeRGB(255, 0, 0), -1});
  dc.MoveTo({10, 20});
  dc.LineTo({30, 40});
  dc.SelectStockBrush(NULL_BRUSH);
  // Expected as bottom, right, top, left, with 40000 limited to 32767 and -40000 to -32768.
  dc.Ellipse({1, 2, 40000, -40000});
  EXPECT_EQ(
      Drawn(Finished(dc)),
      (std::vector<Bytes>{
          Words({8, 0, META_CREATEPENINDIRECT, 0x0100, 3, 0, 0x00FF, 0}),  // no pen types in 16 bits
          Words({4, 0, META_SELECTOBJECT, 1}), Words({5, 0, META_MOVETO, 20, 10}), Words({5, 0, META_LINETO, 40, 30}),
          Words({7, 0, META_CREATEBRUSHINDIRECT, BS_NULL, 0, 0, HS_HORIZONTAL}),  // no stock objects either
          Words({4, 0, META_SELECTOBJECT, 2}), Words({7, 0, META_ELLIPSE, -32768, 32767, 2, 1}),  // clamped to 16 bits
      }));
}

TEST(WmfDC, StrokesPathsAsOnePolylinePerFigure) {
  WmfDC dc(DeviceCaps{});
  dc.BeginPath();
  dc.MoveTo({0, 0});
  dc.LineTo({10, 0});
  dc.LineTo({10, 10});
  // A MoveTo inside the path ends the current figure and starts another, so the next line goes
  // into a polyline of its own.
  dc.MoveTo({20, 20});
  dc.LineTo({30, 30});
  // Right and bottom are excluded, so 50 becomes 49 in the outline. The first corner is repeated
  // to close it, which makes five points and a record of 4 + 2 * 5 = 14 words.
  dc.Rectangle({40, 40, 50, 50});
  dc.EndPath();
  dc.StrokePath();
  EXPECT_EQ(Drawn(Finished(dc)),
            (std::vector<Bytes>{Words({10, 0, META_POLYLINE, 3, 0, 0, 10, 0, 10, 10}),
                                Words({8, 0, META_POLYLINE, 2, 20, 20, 30, 30}),
                                Words({14, 0, META_POLYLINE, 5, 40, 40, 49, 40, 49, 49, 40, 49, 40, 40})}));
}

TEST(WmfDC, SplitsPolylinesBeyondTheSixteenBitCountAtSharedPoints) {
  std::vector<Point> points;
  // Both coordinates stay below 1000, well inside 16 bits, and no two points are equal, so a
  // piece's first point shows exactly where it begins.
  for (int i = 0; i < 70000; ++i) points.push_back({i % 1000, i / 1000});
  WmfDC dc(DeviceCaps{});
  dc.Polyline(points);
  const test::ParsedMetafile parsed = Finished(dc);
  const auto pieces = parsed.OfType(META_POLYLINE);
  ASSERT_EQ(pieces.size(), 3u);
  // The count is a signed 16-bit field, so a piece holds at most 32767 points. Each full piece
  // advances by only 32766 because the next repeats its last point, which leaves 70000 - 65532 =
  // 4468 for the third.
  const std::vector<int> counts = {32767, 32767, 70000 - 2 * 32766};
  size_t first = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_EQ(pieces[i].I16(6), counts[i]) << i;
    EXPECT_EQ(pieces[i].I16(8), points[first].x) << i;  // each piece starts where the last ended
    EXPECT_EQ(pieces[i].I16(10), points[first].y) << i;
    first += static_cast<size_t>(counts[i]) - 1;
  }
  // The final step lands on the last point, index 69999, so no points were dropped at the end.
  EXPECT_EQ(first, points.size() - 1);
}

TEST(WmfDC, WritesTextInWindows1252WithItsSpacing) {
  WmfDC dc(DeviceCaps{});
  Font font;
  font.height = -16;
  dc.SelectFont(font);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut({5, 6}, "A\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD");  // A, e acute, euro, and one the code page lacks
  const test::ParsedMetafile parsed = Finished(dc);
  const auto fonts = parsed.OfType(META_CREATEFONTINDIRECT);
  ASSERT_EQ(fonts.size(), 1u);
  Bytes expectedFont = Words({28, 0, META_CREATEFONTINDIRECT, -16, 0, 0, 0, 400});
  // Three zero flags for italic, underline and strike-out, the character set, four more zero
  // bytes, then the face name. The test sets no face, so Arial is the default of Font.
  expectedFont.insert(expectedFont.end(), {0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, 'A', 'r', 'i', 'a', 'l'});
  // Zeros fill the face name to its 32 bytes, for 56 bytes or 28 words in all.
  expectedFont.resize(56, 0);
  EXPECT_EQ(fonts[0].Bytes(), expectedFont);
  const auto texts = parsed.OfType(META_EXTTEXTOUT);
  ASSERT_EQ(texts.size(), 1u);
  // Advances of A, e acute, euro and the missing glyph in Liberation Sans at 16 pixels (fontTools).
  Bytes expectedText = Words({13, 0, META_EXTTEXTOUT, 6, 5, 4, 0});
  // One byte per character, not per UTF-8 byte: the ten input bytes become four. The record is
  // then 3 + 4 + 2 + 4 = 13 words.
  expectedText.insert(expectedText.end(), {'A', 0xE9, 0x80, '?'});
  // One advance per character, in the same order as the text. The replaced character keeps the
  // advance of the glyph that was measured, not that of the question mark.
  const Bytes dx = Words({11, 9, 8, 12});
  expectedText.insert(expectedText.end(), dx.begin(), dx.end());
  EXPECT_EQ(texts[0].Bytes(), expectedText);
}

TEST(WmfDC, ResetsTheClipBySelectingTheWholeDeviceRegion) {
  WmfDC dc(DeviceCaps{});
  dc.IntersectClipRect({10, 20, 30, 40});
  dc.ExcludeClipRect({12, 22, 14, 24});
  // Selects object 0, the region from the opening, so a reset creates no new object.
  dc.ResetClip();
  EXPECT_EQ(Drawn(Finished(dc)), (std::vector<Bytes>{Words({7, 0, META_INTERSECTCLIPRECT, 40, 30, 20, 10}),
                                                     Words({7, 0, META_EXCLUDECLIPRECT, 24, 14, 22, 12}),
                                                     Words({4, 0, META_SELECTCLIPREGION, 0})}));
}

TEST(ToWindows1252, MapsTheCodePagesCharactersAndMarksTheRest) {
  struct Case {
    char32_t in;
    std::uint8_t out;
  };
  // 0xA0 to 0xFF map to themselves, while characters such as the euro sign have places between
  // 0x80 and 0x9F. Code 0x81 is unassigned in Windows-1252, so it gives a question mark, as do
  // characters outside the code page.
  for (const Case& c : {Case{U'a', 'a'}, Case{0xA0, 0xA0}, Case{0xFF, 0xFF}, Case{0x20AC, 0x80}, Case{0x2122, 0x99},
                        Case{0x0178, 0x9F}, Case{0x0081, '?'}, Case{0x4E2D, '?'}, Case{0x1F600, '?'}}) {
    EXPECT_EQ(ToWindows1252(c.in), c.out) << static_cast<unsigned>(c.in);
  }
}

}  // namespace
}  // namespace tavlin
