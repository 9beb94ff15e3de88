/*
 * Compares the built colour tables entry by entry with a text fixture, and checks the hue
 * conversion and the table names on their own.
 */
#include "plot/draw/color_tables.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// The fixture holds every entry computed by an independent script from the construction
// rules of the tables (and matches the published sample entries).
struct ExpectedTables {
  // Everything starts at zero, so an entry absent from the fixture is compared as zero.
  ColorTableSet tables{};
  RgbTripleTable triples{};
};

ExpectedTables LoadExpected() {
  ExpectedTables expected;
  std::istringstream in(test::ReadFileBytes(test::SourcePath("tests/plot/fixtures/color_tables.txt")));
  std::string word;
  // A line is a comment after #, a triple with index and three components, or a table number with
  // index and hex colour.
  while (in >> word) {
    if (word == "#") {
      // Reads the rest of the comment line just to drop it; the next pass overwrites word.
      std::getline(in, word);
    } else if (word == "triples") {
      size_t index;
      RgbTriple triple;
      in >> index >> triple.red >> triple.green >> triple.blue;
      expected.triples.at(index) = triple;
    } else {
      size_t index;
      std::string hex;
      in >> index >> hex;
      // A table number or index out of range throws here instead of writing past the end.
      expected.tables.at(std::stoul(word)).at(index) = static_cast<COLORREF>(std::stoul(hex, nullptr, 16));
    }
  }
  return expected;
}

TEST(ColorTables, EveryEntryMatchesTheIndependentComputation) {
  const ExpectedTables expected = LoadExpected();
  const ColorTableSet tables = BuildAllColorTables();
  for (int id = 0; id < kColorTableCount; ++id) {
    for (int i = 0; i < kColorTableSize; ++i) {
      EXPECT_EQ(tables[id][i], expected.tables[id][i]) << ColorTableName(id) << " entry " << i;
    }
  }
}

TEST(ColorTables, RainbowTriplesFillEveryEntryDownToTheLowest) {
  const ExpectedTables expected = LoadExpected();
  RgbTripleTable triples;
  // No real component is -1, so an entry that the fill leaves out fails the comparison.
  triples.fill(RgbTriple{-1, -1, -1});
  FillRainbowTriples(triples, 255);
  for (int i = 0; i < kColorTableSize; ++i) EXPECT_EQ(triples[i], expected.triples[i]) << "entry " << i;
  EXPECT_EQ(triples[255], (RgbTriple{255, 0, 0}));
  EXPECT_EQ(triples[0], triples[1]);  // the lowest value gets the last hue, not garbage
}

TEST(ColorTables, HsvToRgbSectorsAndGray) {
  struct Case {
    double h, s, v;
    RgbTriple rgb;
  };
  // Components are cut, not rounded: 0.5 * 255 = 127.5 gives 127. A hue of 360 is red again, and
  // without saturation the hue has no effect.
  const Case cases[] = {
      {0, 1, 1, {255, 0, 0}},   {120, 1, 1, {0, 255, 0}},   {360, 1, 0.5, {127, 0, 0}},
      {240, 1, 1, {0, 0, 255}}, {300, 1, 1, {255, 0, 255}}, {42, 0, 0.5, {127, 127, 127}},
  };
  for (const Case& c : cases) EXPECT_EQ(HsvToRgb(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
}

TEST(ColorTables, NamesInIdOrder) {
  EXPECT_EQ(ColorTableName(0), "Rainbow");
  EXPECT_EQ(ColorTableName(4), "Extreme Hot-Cold");
  // An id past the named tables gives an empty name.
  EXPECT_EQ(ColorTableName(6), "");
}

}  // namespace
}  // namespace tavlin
