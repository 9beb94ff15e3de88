/*
 * Draws on an EmfDC and checks the enhanced metafile records that come out, either byte for byte
 * or as a short trace. Finish() gives the bytes, test::ParseEmf splits them into records, and the
 * tests compare these with bytes built by Fields or with the lines of Trace. Record 0 is the
 * header and the last is the end record, so drawing starts at index 1. Selections, modes and moves
 * are written when a drawing call needs them, and finishing puts stock objects back and deletes
 * created ones. The traces therefore hold records in another order than the calls, and some that
 * no call asked for.
 */
#include "platform/metafile/emf_dc.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/platform/metafile/metafile_reader.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A page of 210 by 297 mm at 600 dots an inch: 210 / 25.4 * 600 is about 4960 dots across, and 297
// mm about 7016 down.
const DeviceCaps kPrinter{DT_RASPRINTER, 4960, 7016, 210, 297, 600, 600, 24, 1, true};

// Little-endian bytes of 32-bit fields, to write expected records field by field.
Bytes Fields(std::initializer_list<std::uint32_t> values) {
  Bytes bytes;
  for (std::uint32_t v : values) {
    // Low byte first, whatever the host: 0x00010100 becomes 00 01 01 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return bytes;
}

// Ends the drawing and parses it, recording any fault the parser reports. The parsed records must
// own their bytes, since `bytes` is gone when this returns.
test::ParsedMetafile Finished(EmfDC& dc) {
  const Bytes bytes = dc.Finish();
  test::ParsedMetafile parsed = test::ParseEmf(bytes);
  EXPECT_EQ(parsed.faults, std::vector<std::string>{});
  return parsed;
}

// The records between the header and the end, one short line each.
std::vector<std::string> Trace(const test::ParsedMetafile& parsed) {
  static const std::map<std::uint32_t, std::string> names = {{EMR_CREATEPEN, "pen"},
                                                             {EMR_EXTCREATEPEN, "extpen"},
                                                             {EMR_CREATEBRUSHINDIRECT, "brush"},
                                                             {EMR_EXTCREATEFONTINDIRECTW, "font"},
                                                             {EMR_SELECTOBJECT, "select"},
                                                             {EMR_DELETEOBJECT, "delete"},
                                                             {EMR_MOVETOEX, "move"},
                                                             {EMR_LINETO, "line"},
                                                             {EMR_SAVEDC, "save"},
                                                             {EMR_RESTOREDC, "restore"},
                                                             {EMR_SETROP2, "rop2"},
                                                             {EMR_SETBKMODE, "bkmode"},
                                                             {EMR_RECTANGLE, "rectangle"},
                                                             {EMR_EXCLUDECLIPRECT, "exclude"},
                                                             {EMR_INTERSECTCLIPRECT, "intersect"},
                                                             {EMR_EXTSELECTCLIPRGN, "selectclip"},
                                                             {EMR_BEGINPATH, "beginpath"},
                                                             {EMR_ENDPATH, "endpath"},
                                                             {EMR_STROKEPATH, "strokepath"},
                                                             {EMR_SETBKCOLOR, "bkcolor"},
                                                             {EMR_POLYLINETO16, "polylineto16"},
                                                             {EMR_POLYLINETO, "polylineto"},
                                                             {EMR_POLYGON16, "polygon16"}};
  std::vector<std::string> lines;
  // Skips the header and the end record. Comparing i + 1 with the size, rather than i with size -
  // 1, keeps an empty list from wrapping around.
  for (size_t i = 1; i + 1 < parsed.records.size(); ++i) {
    const test::MetaRecord& r = parsed.records[i];
    std::string line = names.count(r.type) ? names.at(r.type) : std::to_string(r.type);
    // Offset 8 is the first field after type and size: a handle, a coordinate, a mode or, for the
    // poly records, the left of the bounds. Stock handles have the top bit set and so print as
    // negative numbers: 0x80000007, the black pen, is -2147483641.
    if (r.bytes.size() >= 12) line += " " + std::to_string(r.I32(8));
    // Types from 80 up show one number, among them extpen, font and the 16-bit poly records.
    if (r.bytes.size() >= 16 && r.type != EMR_CREATEBRUSHINDIRECT && r.type < 80)
      line += "," + std::to_string(r.I32(12));
    lines.push_back(line);
  }
  return lines;
}

TEST(EmfDC, HeaderDescribesTheReferenceDevice) {
  struct Case {
    DeviceCaps device;
    int frameRight, frameBottom;
  };
  // The frame is in hundredths of a millimetre, so 210 mm gives 21000; the header's last two
  // fields give the same size in micrometres.
  for (const Case& c : {Case{DeviceCaps{}, 50800, 28600}, Case{kPrinter, 21000, 29700}}) {
    EmfDC dc(c.device);
    const Bytes bytes = dc.Finish();
    const test::ParsedMetafile parsed = test::ParseEmf(bytes);
    ASSERT_EQ(parsed.faults, std::vector<std::string>{});
    ASSERT_EQ(parsed.records.size(), 2u);
    const test::MetaRecord& header = parsed.records[0];
    // The size of 156 is 108 bytes of fixed fields plus 24 UTF-16 units of description, which is
    // why the description starts at 108. The file size of 176 adds the 20 bytes of the end record.
    Bytes expected = Fields({EMR_HEADER,
                             156,
                             0,
                             0,
                             0xFFFFFFFF,
                             0xFFFFFFFF,  // nothing drawn: empty bounds
                             0,
                             0,
                             static_cast<std::uint32_t>(c.frameRight),
                             static_cast<std::uint32_t>(c.frameBottom),
                             0x464D4520,
                             0x10000,
                             176,
                             2,
                             1,
                             24,
                             108,
                             0,
                             static_cast<std::uint32_t>(c.device.horzRes),
                             static_cast<std::uint32_t>(c.device.vertRes),
                             static_cast<std::uint32_t>(c.device.horzSize),
                             static_cast<std::uint32_t>(c.device.vertSize),
                             0,
                             0,
                             0,
                             static_cast<std::uint32_t>(c.device.horzSize * 1000),
                             static_cast<std::uint32_t>(c.device.vertSize * 1000)});
    // The length is passed because the text contains zeros, at which a plain literal would be cut:
    // 6 + 1 + 15 + 2 = 24 units.
    for (char16_t ch : std::u16string(u"Tavlin\0Tavlin Metafile\0\0", 24)) {
      expected.push_back(static_cast<std::uint8_t>(ch));
      expected.push_back(0);
    }
    EXPECT_EQ(header.Bytes(), expected);
    // No palette entries, and the record's size once more as its last field.
    EXPECT_EQ(parsed.records[1].Bytes(), Fields({EMR_EOF, 20, 0, 16, 20}));
  }
}

TEST(EmfDC, ReportsTheReferenceDevicesCapsButNeverPrints) {
  EmfDC dc(kPrinter);
  // The device reports printer technology, yet IsPrinting stays false, so the one cannot stand in
  // for the other.
  EXPECT_FALSE(dc.IsPrinting());
  EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 4960);
  EXPECT_EQ(dc.GetDeviceCaps(VERTSIZE), 297);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
}

TEST(EmfDC, WritesAGeometricSquareCapPenAndItsLineByteForByte) {
  EmfDC dc(DeviceCaps{});
  dc.SelectPen(Pen{PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3, MakeRGB(255, 0, 0), -1});
  dc.MoveTo({10, 20});
  dc.LineTo({30, 40});
  const test::ParsedMetafile parsed = Finished(dc);
  // The created pen gets handle 1, as 0 belongs to the metafile itself. Its two offsets of 52
  // point to the record's end, because there is no bitmap. Colours keep red in the low byte, so
  // MakeRGB(255, 0, 0) is 0x0000FF.
  const std::vector<Bytes> expected = {
      Fields({EMR_EXTCREATEPEN, 52, 1, 52, 0, 52, 0, 0x00010100, 3, BS_SOLID, 0x0000FF, 0, 0}),
      Fields({EMR_SELECTOBJECT, 12, 1}),
      Fields({EMR_MOVETOEX, 16, 10, 20}),
      Fields({EMR_LINETO, 16, 30, 40}),
      Fields({EMR_SELECTOBJECT, 12, 0x80000000u | BLACK_PEN}),  // put back before the pen is deleted
      Fields({EMR_DELETEOBJECT, 12, 1}),
  };
  // Two more for the header and the end record.
  ASSERT_EQ(parsed.records.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(parsed.records[i + 1].Bytes(), expected[i]) << i;
  // The header's bounds take the line and half the pen width around it.
  const test::MetaRecord& header = parsed.records[0];
  // Half of width 3 counts as 1: the line from 10,20 to 30,40 gives 9,19 to 31,41.
  EXPECT_EQ((Rect{header.I32(8), header.I32(12), header.I32(16), header.I32(20)}), (Rect{9, 19, 31, 41}));
}

TEST(EmfDC, CreatesObjectsOnlyWhenDrawnAndDeletesThemOnceNothingHoldsThem) {
  const Pen a = Pen::Solid(0x0000FF), b = Pen::Solid(0x00FF00), c = Pen::Solid(0xFF0000);
  struct Case {
    const char* name;
    void (*draw)(EmfDC&, const Pen&, const Pen&, const Pen&);
    std::vector<std::string> trace;
  };
  // In the traces "pen 1,0" is handle 1 with style 0. A pen is deleted after its successor has
  // been selected, because a selected object must not be deleted; the successor therefore needs a
  // handle of its own, 2, while 1 is still taken.
  const Case cases[] = {
      {"replaced before drawing",
       [](EmfDC& dc, const Pen& a, const Pen& b, const Pen&) {
         dc.SelectPen(a);
         // Pen a is replaced before anything draws, so it gets no record and b takes handle 1.
         dc.SelectPen(b);
         dc.LineTo({5, 5});
       },
       {"pen 1,0", "select 1", "line 5,5", "select -2147483641", "delete 1"}},
      {"replaced after drawing",
       [](EmfDC& dc, const Pen& a, const Pen& b, const Pen&) {
         dc.SelectPen(a);
         dc.LineTo({5, 5});
         dc.SelectPen(b);
         dc.LineTo({6, 6});
       },
       {"pen 1,0", "select 1", "line 5,5", "pen 2,0", "select 2", "delete 1", "line 6,6", "select -2147483641",
        "delete 2"}},
      {"held by a saved level",
       [](EmfDC& dc, const Pen& a, const Pen& b, const Pen& c) {
         dc.SelectPen(a);
         dc.LineTo({5, 5});
         dc.SaveDC();
         dc.SelectPen(b);
         dc.LineTo({6, 6});
         dc.SelectPen(c);
         dc.LineTo({7, 7});
         // Restoring makes pen a current again in the player, so the next line needs no select.
         // Pen c, held by the abandoned level alone, can go now, while a had to survive b and c
         // because the saved level held it.
         dc.RestoreDC(-1);
         dc.LineTo({8, 8});
       },
       {"pen 1,0", "select 1", "line 5,5", "save", "pen 2,0", "select 2", "line 6,6", "pen 3,0", "select 3", "delete 2",
        "line 7,7", "restore -1", "delete 3", "line 8,8", "select -2147483641", "delete 1"}},
      {"selected again while alive",
       [](EmfDC& dc, const Pen& a, const Pen& b, const Pen&) {
         dc.SelectPen(a);
         dc.LineTo({5, 5});
         // This level is left open. Finishing closes it with "restore -1" before the pens are put
         // back and deleted.
         dc.SaveDC();
         dc.SelectPen(b);
         dc.LineTo({6, 6});
         dc.SelectPen(a);  // still held by the saved level: reused, not created again
         dc.LineTo({7, 7});
       },
       {"pen 1,0", "select 1", "line 5,5", "save", "pen 2,0", "select 2", "line 6,6", "select 1", "delete 2",
        "line 7,7", "restore -1", "select -2147483641", "delete 1"}},
  };
  for (const Case& test : cases) {
    EmfDC dc(DeviceCaps{});
    test.draw(dc, a, b, c);
    EXPECT_EQ(Trace(Finished(dc)), test.trace) << test.name;
  }
}

TEST(EmfDC, SelectsStockObjectsWithoutCreatingThem) {
  EmfDC dc(DeviceCaps{});
  dc.SelectStockPen(NULL_PEN);
  dc.SelectStockBrush(LTGRAY_BRUSH);
  // The first drawing call writes both selections. Stock objects are named by 0x80000000 plus
  // their index, here 8 for the pen and 1 for the brush, and need neither a create nor a delete;
  // the last two selects return to the black pen and the white brush.
  dc.Rectangle({1, 2, 3, 4});
  EXPECT_EQ(Trace(Finished(dc)), (std::vector<std::string>{"select -2147483640", "select -2147483647", "rectangle 1,2",
                                                           "select -2147483641", "select -2147483648"}));
}

TEST(EmfDC, TakesSixteenBitPointsWhereTheyFit) {
  struct Case {
    std::vector<Point> points;
    bool polygon;
    std::uint32_t type;
    size_t size;
  };
  // One coordinate outside -32768 to 32767 makes the whole record wide. 28 bytes hold type, size,
  // bounds and count, then a point takes 4 bytes narrow or 8 wide, so three narrow points make 40.
  const Case cases[] = {
      {{{0, 0}, {32767, -32768}, {5, 6}}, false, EMR_POLYLINE16, 28 + 3 * 4},
      {{{0, 0}, {32768, 0}}, false, EMR_POLYLINE, 28 + 2 * 8},
      {{{0, 0}, {10, 0}, {0, -40000}}, true, EMR_POLYGON, 28 + 3 * 8},
      {{{1, 2}, {3, 4}, {5, 0}}, true, EMR_POLYGON16, 28 + 3 * 4},
  };
  for (const Case& c : cases) {
    EmfDC dc(DeviceCaps{});
    c.polygon ? dc.Polygon(c.points) : dc.Polyline(c.points);
    const test::ParsedMetafile parsed = Finished(dc);
    const auto found = parsed.OfType(c.type);
    ASSERT_EQ(found.size(), 1u) << c.type;
    EXPECT_EQ(found[0].bytes.size(), c.size);
    int minX = c.points[0].x, maxY = c.points[0].y;
    for (Point p : c.points) minX = std::min(minX, p.x), maxY = std::max(maxY, p.y);
    EXPECT_EQ(found[0].I32(8), minX);  // the record's own bounds
    EXPECT_EQ(found[0].I32(20), maxY);
    // The count is that of the points given: a polygon gets no closing copy of its first point.
    EXPECT_EQ(found[0].U32(24), c.points.size());
    const bool narrow = c.type == EMR_POLYLINE16 || c.type == EMR_POLYGON16;
    const size_t last = c.points.size() - 1;
    // The y of the last point, half a point in: for three narrow points at 28 + 4 * 2 + 2 = 38.
    EXPECT_EQ(narrow ? found[0].I16(28 + 4 * last + 2) : found[0].I32(28 + 8 * last + 4), c.points[last].y);
  }
}

TEST(EmfDC, WritesTextAsTextWithItsFontAlignmentColourAndSpacing) {
  EmfDC dc(DeviceCaps{});
  Font font;
  font.faceName = "Arial";
  font.height = -16;
  font.escapement = 900;
  dc.SelectFont(font);
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  dc.SetTextColor(MakeRGB(255, 0, 0));
  // Ten bytes of UTF-8 make four characters but five UTF-16 units, as the clef needs a surrogate
  // pair.
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";  // A, e acute, euro, a G clef
  dc.TextOut({100, 200}, text);
  // The width is the sum of the spacing values checked below, 11 + 9 + 8 + 12, so measuring and
  // writing agree.
  EXPECT_EQ(dc.GetTextExtent(text), (Size{40, 17}));
  const test::ParsedMetafile parsed = Finished(dc);

  const auto fonts = parsed.OfType(EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_EQ(fonts.size(), 1u);
  Bytes expectedFont = Fields({EMR_EXTCREATEFONTINDIRECTW, 104, 1, static_cast<std::uint32_t>(-16), 0, 900, 0, 400});
  expectedFont.insert(expectedFont.end(), {0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0});
  for (char c : std::string("Arial")) expectedFont.insert(expectedFont.end(), {static_cast<std::uint8_t>(c), 0});
  // The face name fills a fixed field of 32 UTF-16 units from offset 40, zeros after the name: 40
  // + 64 = 104.
  expectedFont.resize(104, 0);
  EXPECT_EQ(fonts[0].Bytes(), expectedFont);

  EXPECT_EQ(parsed.OfType(EMR_SETTEXTALIGN).at(0).Bytes(), Fields({EMR_SETTEXTALIGN, 12, TA_CENTER | TA_BASELINE}));
  EXPECT_EQ(parsed.OfType(EMR_SETTEXTCOLOR).at(0).Bytes(), Fields({EMR_SETTEXTCOLOR, 12, 0x0000FF}));
  const auto texts = parsed.OfType(EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 1u);
  const test::MetaRecord& out = texts[0];
  // A fixed part of 76 bytes, then five units of 2 bytes padded from 10 to 12, then five spacing
  // values of 4 bytes.
  EXPECT_EQ(out.bytes.size(), 76u + 12 + 5 * 4);
  EXPECT_EQ(out.U32(24), 1u);  // the compatible graphics mode
  EXPECT_EQ(out.I32(36), 100);
  EXPECT_EQ(out.I32(40), 200);
  EXPECT_EQ(out.U32(44), 5u);   // UTF-16 units
  EXPECT_EQ(out.U32(48), 76u);  // string offset
  EXPECT_EQ(out.U32(52), 0u);   // no options
  EXPECT_EQ(out.U32(72), 88u);  // spacing offset: after the string, padded to 4
  const std::vector<std::uint16_t> units = {u'A', 0x00E9, 0x20AC, 0xD834, 0xDD1E};
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(out.U16(76 + 2 * i), units[i]) << i;
  const std::vector<int> dx = {11, 9, 8, 12, 0};  // the clef's advance on its first unit
  for (size_t i = 0; i < dx.size(); ++i) EXPECT_EQ(out.I32(88 + 4 * i), dx[i]) << i;
}

TEST(EmfDC, TextAtTheCurrentPositionStartsThereAndMovesIt) {
  EmfDC dc(DeviceCaps{});
  Font font;
  font.height = -16;
  dc.SelectFont(font);
  dc.SetTextAlign(TA_UPDATECP);
  dc.MoveTo({100, 50});
  dc.TextOut({0, 0}, "A");  // the point is ignored
  dc.TextOut({0, 0}, "A");
  // MoveTo returns the position it replaces, which is used here to read it. Nothing draws after
  // this move, so it leaves no record and the file has one move.
  EXPECT_EQ(dc.MoveTo({0, 0}), (Point{100 + 2 * 11, 50}));  // A: 1366 units, 11 pixels at 16
  const test::ParsedMetafile parsed = Finished(dc);
  const auto moves = parsed.OfType(EMR_MOVETOEX);
  ASSERT_EQ(moves.size(), 1u);  // the second text starts where the first left the player
  EXPECT_EQ(moves[0].Bytes(), Fields({EMR_MOVETOEX, 16, 100, 50}));
  const auto texts = parsed.OfType(EMR_EXTTEXTOUTW);
  ASSERT_EQ(texts.size(), 2u);
  // The record carries the position the text really starts at, 100 + 11, not the 0,0 that was
  // passed.
  EXPECT_EQ(texts[1].I32(36), 111);
}

TEST(EmfDC, WritesClipsModesPathsAndFillsAsTheirRecords) {
  EmfDC dc(DeviceCaps{});
  dc.IntersectClipRect({10, 10, 100, 50});
  EXPECT_EQ(dc.GetClipBox(), (Rect{10, 10, 100, 50}));
  dc.ExcludeClipRect({20, 20, 30, 30});
  dc.ResetClip();
  EXPECT_EQ(dc.GetClipBox(), (Rect{0, 0, 1920, 1080}));
  dc.SetBkMode(TRANSPARENT);
  dc.SetROP2(R2_NOT);
  dc.BeginPath();
  dc.MoveTo({0, 0});
  dc.LineTo({10, 0});
  dc.LineTo({10, 10});
  dc.EndPath();
  dc.StrokePath();
  // The fill must not follow the R2_NOT still set, so it switches the player to mode 13,
  // R2_COPYPEN, and paints a rectangle with the null pen and its own brush.
  dc.FillRect({5, 5, 8, 9}, Brush::Solid(0x123456));
  // The modes were set before the path began but come after "beginpath", with the first move and
  // line that need them. Pen -2147483642 is the stock white pen, which takes the place of the
  // black one under R2_NOT. The 10 after "polylineto16" is the left of the bounds of 10,0 and
  // 10,10, which leave out the starting point.
  EXPECT_EQ(Trace(Finished(dc)),
            (std::vector<std::string>{
                "intersect 10,10", "exclude 20,20", "selectclip 0,5", "beginpath", "select -2147483642", "rop2 6",
                "bkmode 1", "move 0,0", "polylineto16 10", "endpath", "strokepath 0,0", "select -2147483640", "brush 1",
                "select 1", "rop2 13", "rectangle 5,5", "select -2147483641", "select -2147483648", "delete 1"}));
  // Finishing again still gives the records drawn before.
  const test::ParsedMetafile parsed = test::ParseEmf(dc.Finish());
  EXPECT_EQ(parsed.OfType(EMR_STROKEPATH).at(0).Bytes(), Fields({EMR_STROKEPATH, 24, 0, 0, 10, 10}));
  // A rectangle drawn with the null pen paints one pixel less to the right and bottom.
  EXPECT_EQ(parsed.OfType(EMR_RECTANGLE).at(0).Bytes(), Fields({EMR_RECTANGLE, 24, 5, 5, 9, 10}));
}

// GDI ignores the colour under R2_NOT; white makes the readers that XOR draw the same.
TEST(EmfDC, DrawsWithTheNotRasterOperationInWhite) {
  EmfDC dc(DeviceCaps{});
  dc.SelectStockBrush(NULL_BRUSH);
  dc.Rectangle({0, 0, 2, 2});
  dc.InvertRect({0, 0, 4, 4});  // the played brush is null, which would paint nothing
  dc.SelectPen(Pen::Solid(0x0000FF, 2));
  dc.SelectBrush(Brush::Solid(0xFF0000));
  dc.SetROP2(R2_NOT);
  // InvertRect left the player in mode 6 and nothing has drawn since, so R2_NOT needs no second
  // "rop2" record here.
  dc.Polygon(std::vector<Point>{{0, 0}, {4, 0}, {0, 4}});
  dc.SetROP2(R2_COPYPEN);
  // Back in R2_COPYPEN the line needs the pen in its own colour, so it is created anew as 3 and
  // the white one deleted. The brush stays white in the file, since a line does not use it.
  dc.LineTo({9, 9});
  const test::ParsedMetafile parsed = Finished(dc);
  const std::vector<std::string> expected{"select -2147483643",
                                          "rectangle 0,0",
                                          "select -2147483640",
                                          "select -2147483648",
                                          "rop2 6",
                                          "rectangle 0,0",
                                          "extpen 1",
                                          "select 1",
                                          "brush 2",
                                          "select 2",
                                          "polygon16 0",
                                          "extpen 3",
                                          "select 3",
                                          "delete 1",
                                          "rop2 13",
                                          "line 9,9",
                                          "select -2147483641",
                                          "delete 3",
                                          "select -2147483648",
                                          "delete 2"};
  EXPECT_EQ(Trace(parsed), expected);
  const auto pens = parsed.OfType(EMR_EXTCREATEPEN);
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(pens[0].U32(40), 0xFFFFFFu);  // the pen's colour under R2_NOT
  EXPECT_EQ(pens[1].U32(40), 0x0000FFu);  // and its own colour after
  EXPECT_EQ(parsed.OfType(EMR_CREATEBRUSHINDIRECT).at(0).U32(16), 0xFFFFFFu);
}

TEST(EmfDC, GathersTheLineTosOfAPathIntoOnePolyLineTo) {
  struct Case {
    const char* name;
    std::vector<Point> lineTos;
    std::vector<std::string> trace;
    size_t recordSize;  // of the gathered record
  };
  // The move ends a gathered run, and one point beyond 16 bits, 70000, makes the run's record
  // wide. The wide trace reads 10,0 because those are the left and top of the bounds, which do not
  // take in the starting point 0,0.
  const Case cases[] = {
      {"16-bit points", {{10, 0}, {10, 10}, {0, 10}}, {"polylineto16 0"}, 28 + 3 * 4},
      {"wider points", {{10, 0}, {70000, 10}}, {"polylineto 10,0"}, 28 + 2 * 8},
      {"a single line-to stays one", {{10, 0}}, {"line 10,0"}, 16},
  };
  for (const Case& c : cases) {
    EmfDC dc(DeviceCaps{});
    dc.BeginPath();
    dc.MoveTo({0, 0});
    for (Point p : c.lineTos) dc.LineTo(p);
    dc.MoveTo({5, 5});
    dc.LineTo({6, 6});
    dc.EndPath();
    dc.StrokePath();
    dc.LineTo({7, 7});  // outside a path: a line-to of its own
    const test::ParsedMetafile parsed = Finished(dc);
    std::vector<std::string> expected{"beginpath", "move 0,0"};
    expected.insert(expected.end(), c.trace.begin(), c.trace.end());
    expected.insert(expected.end(), {"move 5,5", "line 6,6", "endpath", "strokepath 0,0", "line 7,7"});
    EXPECT_EQ(Trace(parsed), expected) << c.name;
    // Index 3 follows the header, "beginpath" and the move.
    const test::MetaRecord& gathered = parsed.records[3];
    EXPECT_EQ(gathered.bytes.size(), c.recordSize) << c.name;
    // A single line-to record is 16 bytes long, so it has no fields at offsets 20 and 24.
    if (c.lineTos.size() > 1) {
      EXPECT_EQ(gathered.U32(24), c.lineTos.size()) << c.name;
      EXPECT_EQ(gathered.I32(20), 10) << c.name;  // the bottom of the points' bounds
    }
  }
}

TEST(EmfDC, WritesTheSameBytesToAFileAndReportsAFileItCannotWrite) {
  test::TempDir dir;
  EmfDC dc(DeviceCaps{});
  dc.Rectangle({1, 1, 5, 5});
  std::string error;
  ASSERT_TRUE(dc.FinishToFile(dir / "page.emf", &error)) << error;
  // Writing the file comes first, so equal bytes also show that finishing once adds nothing to the
  // next result.
  const Bytes memory = dc.Finish();
  EXPECT_EQ(test::ReadFileBytes(dir / "page.emf"), std::string(memory.begin(), memory.end()));
  // The directory does not exist and is not created on the way; the message has to name the file.
  EXPECT_FALSE(dc.FinishToFile(dir / "missing" / "page.emf", &error));
  EXPECT_NE(error.find("page.emf"), std::string::npos);
}

}  // namespace
}  // namespace tavlin
