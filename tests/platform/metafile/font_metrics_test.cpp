#include "platform/metafile/font_metrics.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

Font MakeFont(const char* face, int weight, bool italic, int height = -16) {
  Font font;
  font.faceName = face;
  font.weight = weight;
  font.italic = italic;
  font.height = height;
  return font;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected values read from the installed files with fontTools (TTFont: head.unitsPerEm,
// OS/2 usWinAscent, usWinDescent, xAvgCharWidth, hmtx advance of getBestCmap()[char]).
TEST(TrueTypeMetrics, ReadsTheInstalledFacesLikeFontTools) {
  struct Case {
    const char* face;
    int weight;
    bool italic;
    const char* file;
    int ascent, descent, average;
    std::array<int, 5> advances;  // of "Wi9 €"
  };
  const Case cases[] = {
      {"Arial", FW_NORMAL, false, "LiberationSans-Regular.ttf", 1854, 434, 1187, {1933, 455, 1139, 569, 1139}},
      {"Helvetica", FW_BOLD, true, "LiberationSans-BoldItalic.ttf", 1854, 434, 1249, {1933, 569, 1139, 569, 1139}},
      {"Times New Roman", FW_BOLD, false, "LiberationSerif-Bold.ttf", 1825, 443, 1180, {2048, 569, 1024, 512, 1024}},
      {"Courier New", FW_NORMAL, true, "LiberationMono-Italic.ttf", 1705, 615, 1229, {1229, 1229, 1229, 1229, 1229}},
  };
  for (const Case& c : cases) {
    const Font font = MakeFont(c.face, c.weight, c.italic);
    ASSERT_EQ(FontFileFor(font).filename(), c.file) << c.face;
    const TrueTypeMetrics& metrics = MetricsFor(font);
    EXPECT_EQ(metrics.unitsPerEm(), 2048) << c.file;
    EXPECT_EQ(metrics.ascent(), c.ascent) << c.file;
    EXPECT_EQ(metrics.descent(), c.descent) << c.file;
    EXPECT_EQ(metrics.averageWidth(), c.average) << c.file;
    const std::u32string text = U"Wi9 \u20AC";
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(metrics.Advance(text[i]), c.advances[i]) << c.file << " " << i;
  }
}

TEST(TrueTypeMetrics, RefusesCutAndForeignFilesWithAReason) {
  const std::vector<std::uint8_t> whole = FileBytes(FontFileFor(MakeFont("Arial", FW_NORMAL, false)));
  ASSERT_GT(whole.size(), 100000u);
  // Cut before the table directory ends, inside 'hmtx' (536 + 10480) and inside 'cmap' (11016 + 1574).
  for (size_t length : {size_t{0}, size_t{3}, size_t{12}, size_t{200}, size_t{5000}, size_t{11816}}) {
    std::string error;
    EXPECT_FALSE(TrueTypeMetrics::Parse(std::span(whole).first(length), &error)) << length;
    EXPECT_FALSE(error.empty()) << length;
  }
  std::string error;
  const std::string otf = "OTTO plus some bytes that are not a TrueType font";
  EXPECT_FALSE(
      TrueTypeMetrics::Parse(std::span(reinterpret_cast<const std::uint8_t*>(otf.data()), otf.size()), &error));
  EXPECT_EQ(error, "not a TrueType font");
}

// A font made with fontTools' FontBuilder: 1000 units per em, glyphs .notdef 500, A 600,
// B 650 and U+1F600 900 units wide, mapped by a BMP table and a full-range (format 12) one.
TEST(TrueTypeMetrics, ReadsTheFullRangeMapBeyondTheBasicPlane) {
  const std::vector<std::uint8_t> bytes = FileBytes(test::SourcePath("tests/fixtures/metafile/tiny_full_range.ttf"));
  std::string error;
  const auto metrics = TrueTypeMetrics::Parse(bytes, &error);
  ASSERT_TRUE(metrics) << error;
  EXPECT_EQ(metrics->unitsPerEm(), 1000);
  EXPECT_EQ(metrics->ascent(), 900);
  EXPECT_EQ(metrics->descent(), 300);
  EXPECT_EQ(metrics->averageWidth(), 550);
  const std::pair<char32_t, int> advances[] = {{U'A', 600}, {U'B', 650}, {0x1F600, 900}, {U'C', 500}, {0x10FFFF, 500}};
  for (auto [c, advance] : advances) EXPECT_EQ(metrics->Advance(c), advance) << static_cast<unsigned>(c);
}

// Advances rounded on the running position (cumulative font units x em / 2048), the cell
// height the Windows ascent plus descent at that em, each rounded; from fontTools' tables.
// A cell height of 20 asks for the em of 18 pixels (20 x 2048 / 2288, rounded).
TEST(MeasureText, GivesAdvancesExtentsAndCellHeightsOfTheFace) {
  struct Case {
    int height, width;
    const char* text;
    std::vector<int> advances;
    int cellHeight;
  };
  const Case cases[] = {
      {-16, 0, "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", {11, 9, 8, 12}, 17},  // the last has no glyph: .notdef
      {20, 0, "Hello", {13, 10, 4, 4, 10}, 20},                               // a cell height, not a character height
      {-16, 10, "Hello", {12, 10, 4, 4, 9}, 17},                              // an average width of 10 pixels
  };
  for (const Case& c : cases) {
    Font font = MakeFont("Arial", FW_NORMAL, false, c.height);
    font.width = c.width;
    const MeasuredText measured = MeasureText(font, c.text);
    EXPECT_EQ(measured.advances, c.advances) << c.text;
    int sum = 0;
    for (int advance : measured.advances) sum += advance;
    EXPECT_EQ(measured.width, sum) << c.text;
    EXPECT_EQ(measured.height, c.cellHeight) << c.text;
  }
}

// Extents that Qt's font engine gives for the same faces (QFontMetrics over the
// Liberation files, without kerning, measured once): the metafile lays text out as the
// screen does.
TEST(MeasureText, AgreesWithTheScreensFontEngine) {
  struct Case {
    const char* face;
    int height, weight;
    Size extent;
  };
  const Case cases[] = {
      {"Arial", -14, FW_BOLD, {243, 16}},           {"Arial", 20, FW_NORMAL, {305, 20}},
      {"Times New Roman", -22, FW_BOLD, {357, 25}}, {"Times New Roman", -14, FW_NORMAL, {222, 15}},
      {"Courier New", -32, FW_NORMAL, {672, 37}},   {"Courier New", 20, FW_BOLD, {378, 20}},
  };
  for (const Case& c : cases) {
    const MeasuredText measured =
        MeasureText(MakeFont(c.face, c.weight, false, c.height), "Time (UT) 2026-12-12 11:25:00 Bx nT");
    EXPECT_EQ((Size{measured.width, measured.height}), c.extent) << c.face << " " << c.height;
  }
}

TEST(DecodeUtf8, ReplacesEveryMalformedSequenceWithOneReplacementCharacter) {
  struct Case {
    std::string text;
    std::u32string decoded;
  };
  const Case cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", U"a\u00E9\u20AC\U0001D11E"},
      {"\xC3", U"\uFFFD"},                      // cut short
      {"\xC3(", U"\uFFFD("},                    // a lead byte without its continuation
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong lead, then a stray continuation
      {"\xE0\x80\xAF", U"\uFFFD"},              // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD"},              // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},          // beyond U+10FFFF
      {"\xFF\x80\x80", U"\uFFFD\uFFFD\uFFFD"},  // never a lead byte
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace tavlin
