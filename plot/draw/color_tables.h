#pragma once
// The six 256-entry colour tables of spectra traces and the hue-sweep generator of the
// line drawing. See docs/colour-tables.md.
#include <array>
#include <string>

#include "platform/device_context.h"

namespace tavlin {

constexpr int kColorTableCount = 6;
constexpr int kColorTableSize = 256;
using ColorTable = std::array<COLORREF, kColorTableSize>;
using ColorTableSet = std::array<ColorTable, kColorTableCount>;

// "Rainbow", "Cool", "Hot", "Copper", "Extreme Hot-Cold", "Gray"; "" outside 0..5.
std::string ColorTableName(int id);
// One table by its ColorTableID; all black outside 0..5.
ColorTable BuildColorTable(int id);
ColorTableSet BuildAllColorTables();

struct RgbTriple {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};
using RgbTripleTable = std::array<RgbTriple, kColorTableSize>;

// Hue in degrees (360 counts as 0), saturation and value 0..1; components 0..255.
RgbTriple HsvToRgb(double hue, double saturation, double value);
// Entries 255 down to 256 - count sweep the hues from red towards blue; the entries
// below take the colour of the last one written, so the lowest index is never left unset.
void FillRainbowTriples(RgbTripleTable& table, int count);

}  // namespace tavlin
