/*
 * Runs the same drawing code through the EMF and the WMF writer and checks the resulting bytes
 * with the test reader. One test expects no faults and at least one record of each listed type, a
 * second damages a count to show that the reader notices, and a third feeds coordinates and font
 * sizes from the ends of the int range. The drawing helpers are templates over the writer, so both
 * formats get identical calls.
 */
#include "tests/platform/metafile/test_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

#include "platform/metafile/emf_dc.h"
#include "platform/metafile/wmf_dc.h"
#include "tests/platform/metafile/metafile_reader.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Writes the test page's files into $TAVLIN_METAFILE_OUT when set, for the look-up
// pictures made with readers we did not write (docs/metafile/regenerate.sh).
void KeepForReaders(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  const char* folder = std::getenv("TAVLIN_METAFILE_OUT");
  if (!folder) return;
  test::WriteFileBytes(std::filesystem::path(folder) / name,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Writer needs a constructor that takes DeviceCaps and a Finish that returns the bytes. Finish
// comes last, after all drawing.
template <typename Writer>
std::vector<std::uint8_t> DrawTestPage() {
  Writer dc{DeviceCaps{}};
  test::DrawMetafileTestPage(dc);
  return dc.Finish();
}

TEST(MetafileTestPage, IsSoundInBothFormatsAndUsesEveryRecordKind) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    test::ParsedMetafile (*parse)(std::span<const std::uint8_t>);
    std::vector<std::uint32_t> types;
  };
  // The WMF list has no path or extended pen records because that format has none. A stroked path
  // has to appear there as polylines.
  const Case cases[] = {
      {"test_page.emf",
       DrawTestPage<EmfDC>(),
       test::ParseEmf,
       {EMR_CREATEPEN,
        EMR_EXTCREATEPEN,
        EMR_CREATEBRUSHINDIRECT,
        EMR_EXTCREATEFONTINDIRECTW,
        EMR_SELECTOBJECT,
        EMR_DELETEOBJECT,
        EMR_MOVETOEX,
        EMR_LINETO,
        EMR_POLYLINE16,
        EMR_POLYGON16,
        EMR_RECTANGLE,
        EMR_ELLIPSE,
        EMR_BEGINPATH,
        EMR_ENDPATH,
        EMR_STROKEPATH,
        EMR_EXTTEXTOUTW,
        EMR_SETTEXTALIGN,
        EMR_SETTEXTCOLOR,
        EMR_SETBKCOLOR,
        EMR_SETBKMODE,
        EMR_SETROP2,
        EMR_INTERSECTCLIPRECT,
        EMR_EXCLUDECLIPRECT,
        EMR_EXTSELECTCLIPRGN,
        EMR_SAVEDC,
        EMR_RESTOREDC}},
      {"test_page.wmf",
       DrawTestPage<WmfDC>(),
       test::ParseWmf,
       {META_CREATEPENINDIRECT,
        META_CREATEBRUSHINDIRECT,
        META_CREATEFONTINDIRECT,
        META_SELECTOBJECT,
        META_DELETEOBJECT,
        META_MOVETO,
        META_LINETO,
        META_POLYLINE,
        META_POLYGON,
        META_RECTANGLE,
        META_ELLIPSE,
        META_EXTTEXTOUT,
        META_SETTEXTALIGN,
        META_SETTEXTCOLOR,
        META_SETBKCOLOR,
        META_SETBKMODE,
        META_SETROP2,
        META_INTERSECTCLIPRECT,
        META_EXCLUDECLIPRECT,
        META_SELECTCLIPREGION,
        META_SAVEDC,
        META_RESTOREDC}},
  };
  for (const Case& c : cases) {
    KeepForReaders(c.file, c.bytes);
    const test::ParsedMetafile parsed = c.parse(c.bytes);
    // Comparing with an empty vector, rather than calling empty(), makes a failure print the
    // faults themselves.
    EXPECT_EQ(parsed.faults, std::vector<std::string>{}) << c.file;
    for (std::uint32_t type : c.types) EXPECT_FALSE(parsed.OfType(type).empty()) << c.file << ": none of " << type;
  }
}

// The reader that the tests trust must catch a record whose size does not match its
// contents: here a count field one too high in each format.
TEST(MetafileReader, FindsARecordWhoseSizeDisagreesWithItsCount) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    test::ParsedMetafile (*parse)(std::span<const std::uint8_t>);
    std::uint32_t type;
    // A byte offset. For EMR_POLYLINE16 it is 24: type and size take 8 bytes and the bounds 16.
    // For META_EXTTEXTOUT it is 10: size and function take 6 bytes, y and x 4.
    size_t countAt;  // in the record
  };
  const Case cases[] = {
      {"EMF polyline", DrawTestPage<EmfDC>(), test::ParseEmf, EMR_POLYLINE16, 24},
      {"EMF text", DrawTestPage<EmfDC>(), test::ParseEmf, EMR_EXTTEXTOUTW, 44},
      {"WMF polyline", DrawTestPage<WmfDC>(), test::ParseWmf, META_POLYLINE, 6},
      {"WMF text", DrawTestPage<WmfDC>(), test::ParseWmf, META_EXTTEXTOUT, 10},
  };
  // Taken by value because the loop body changes the bytes.
  for (Case c : cases) {
    const std::vector<test::MetaRecord> records = c.parse(c.bytes).OfType(c.type);
    ASSERT_FALSE(records.empty()) << c.name;
    // Raises the low byte of a little-endian count, so the page's 51 point curve claims 52. The
    // record's size stays as it was, which creates the mismatch. A low byte of 255 would wrap to 0
    // instead.
    ++c.bytes[records[0].offset + c.countAt];
    const std::vector<std::string> faults = c.parse(c.bytes).faults;
    // Exactly one fault also shows that the damaged record does not set off further faults in the
    // records after it.
    ASSERT_EQ(faults.size(), 1u) << c.name;
    EXPECT_NE(faults[0].find("at " + std::to_string(records[0].offset) + " has"), std::string::npos) << faults[0];
  }
}

// Far-off coordinates come from data far outside a plot's range; fonts from documents.
template <typename Writer>
std::vector<std::uint8_t> DrawExtremes() {
  // The distance from kMin to kMax does not fit in an int, so a plain right minus left would
  // overflow for these shapes.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  Writer dc{DeviceCaps{}};
  dc.SelectPen(Pen::Solid(0, kMax));
  const std::vector<Point> points = {{kMin, kMin}, {kMax, kMax}, {0, kMax}};
  dc.Polyline(points);
  dc.Polygon(points);
  dc.Rectangle({kMin, kMin, kMax, kMax});
  // The corners are reversed on purpose, so that left lies beyond right and top beyond bottom.
  dc.Ellipse({kMax, kMax, kMin, kMin});
  dc.FillRect({kMin, kMin, kMax, kMax}, Brush::Solid(0));
  dc.InvertRect({kMin, kMin, kMax, kMax});
  dc.MoveTo({kMin, kMin});
  dc.LineTo({kMax, kMax});
  // The same extremes go through the path code, which handles shapes separately from direct
  // drawing.
  dc.BeginPath();
  dc.Rectangle({kMin, kMin, kMax, kMax});
  dc.Ellipse({kMin, kMin, kMax, kMax});
  dc.EndPath();
  dc.StrokePath();
  Font font;
  font.height = kMin;
  font.width = kMax;
  font.escapement = kMax;
  dc.SelectFont(font);
  // Right and bottom alignment make the text's position depend on its extent, with the reference
  // point already at the limits of the range.
  dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
  dc.TextOut({kMax, kMin}, "far away");
  // A width that had overflowed could come out negative.
  EXPECT_GE(dc.GetTextExtent("far away").cx, 0);
  dc.IntersectClipRect({kMin, kMin, kMax, kMax});
  return dc.Finish();
}

// Only the soundness of the records is checked here, not where the extreme shapes end up.
TEST(MetafileWriters, SurviveCoordinatesAndFontsAtTheEndsOfTheIntRange) {
  EXPECT_EQ(test::ParseEmf(DrawExtremes<EmfDC>()).faults, std::vector<std::string>{});
  EXPECT_EQ(test::ParseWmf(DrawExtremes<WmfDC>()).faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace tavlin
