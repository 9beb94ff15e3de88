/*
 * Builds 256-entry colour tables, picked by index, and a separate hue sweep. BuildColorTable hands
 * a zeroed table to one fill function, which writes it in ascending order; BuildAllColorTables
 * repeats this for each index. The sweep takes its colours from HsvToRgb and writes from the top
 * index down. Nothing is kept between calls.
 */
#include "plot/draw/color_tables.h"

#include <algorithm>

namespace tavlin {

namespace {

using Segment = ColorTable::iterator;

// Components are reduced to their low byte, as the tables were always built.
COLORREF Rgb(int red, int green, int blue) { return MakeRGB(red, green, blue); }
// The double divisor keeps the fraction until the final truncation: Scaled(45, 46) is 249,
// Scaled(42, 42) is 255.
int Scaled(int i, double divisor) { return static_cast<int>(i / divisor * 255); }

void FillRainbow(ColorTable& t) {
  int k = 0;
  for (int i = 0; i < 41; ++i) t[k++] = Rgb(0, 0, static_cast<int>((i * 0.5 / 41 + 0.5) * 255));
  for (int i = 0; i < 46; ++i) t[k++] = Rgb(0, Scaled(i, 46), 255);
  for (int i = 0; i < 81; ++i) {
    const int v = Scaled(i, 81);
    t[k++] = Rgb(v, 255, 255 - v);
  }
  for (int i = 0; i < 46; ++i) t[k++] = Rgb(255, 255 - Scaled(i, 46), 0);
  // The ramps above fill 41 + 46 + 81 + 46 = 214 entries; k bounds this one, so it takes the other
  // 42 and red falls from 255 to 131.
  for (int i = 0; k < kColorTableSize; ++i) t[k++] = Rgb(255 - static_cast<int>(i * 0.5 / 42 * 255), 0, 0);
}

void FillCool(ColorTable& t) {
  for (int a = 0; a < kColorTableSize; ++a) {
    const int b = a * 255 / 256;
    t[a] = Rgb(b, 255 - b, 255);
  }
}

void FillHot(ColorTable& t) {
  int k = 0;
  for (int a = 0; a < 96; ++a) t[k++] = Rgb(a * 255 / 96, 0, 0);
  for (int a = 0; a < 96; ++a) t[k++] = Rgb(255, a * 255 / 96, 0);
  for (int a = 0; a < 64; ++a) t[k++] = Rgb(255, 255, a * 255 / 64);
}

void FillCopper(ColorTable& t) {
  for (int a = 0; a < kColorTableSize; ++a) {
    const double u = a * 255 / 256.0;
    // Red stays at its cap of 255 from a = 205 on; green and blue end at 198 and 126.
    t[a] = Rgb(static_cast<int>(std::min(255.0, 1.25 * u)), static_cast<int>(std::min(255.0, 0.7812 * u)),
               static_cast<int>(std::min(255.0, 0.4975 * u)));
  }
}

void FillExtremeHotCold(ColorTable& t) {
  int k = 0;
  // The six ramps must total 256 entries (43 + 23 + 62 + 42 + 43 + 43), as k is not checked. Each
  // divisor is one less than its ramp's length, so the last step reaches 255.
  for (int i = 0; i < 43; ++i) t[k++] = Rgb(0, 255 - Scaled(i, 42), 255);
  for (int i = 0; i < 23; ++i) {
    const int v = Scaled(i, 22);
    t[k++] = Rgb(v / 2, v / 2, 255);
  }
  for (int i = 0; i < 62; ++i) {
    const int v = Scaled(i, 61);
    t[k++] = Rgb(128 - v / 2, 128 - v / 2, 255 - v);
  }
  for (int i = 0; i < 42; ++i) t[k++] = Rgb(Scaled(i, 41), 0, 0);
  for (int i = 0; i < 43; ++i) t[k++] = Rgb(255, Scaled(i, 42), 0);
  for (int i = 0; i < 43; ++i) t[k++] = Rgb(255, 255, Scaled(i, 42));
}

void FillGray(ColorTable& t) {
  for (int k = 0; k < kColorTableSize; ++k) {
    const int level = 255 * k / 256;
    t[k] = Rgb(level, level, level);
  }
}

}  // namespace

std::string ColorTableName(int id) {
  // Same order as the cases in BuildColorTable.
  static const char* const kNames[kColorTableCount] = {"Rainbow", "Cool", "Hot", "Copper", "Extreme Hot-Cold", "Gray"};
  return id >= 0 && id < kColorTableCount ? kNames[id] : "";
}

ColorTable BuildColorTable(int id) {
  ColorTable table{};
  switch (id) {
    case 0: FillRainbow(table); break;
    case 1: FillCool(table); break;
    case 2: FillHot(table); break;
    case 3: FillCopper(table); break;
    case 4: FillExtremeHotCold(table); break;
    case 5: FillGray(table); break;
    default: break;
  }
  return table;
}

ColorTableSet BuildAllColorTables() {
  ColorTableSet tables;
  for (int id = 0; id < kColorTableCount; ++id) tables[static_cast<size_t>(id)] = BuildColorTable(id);
  return tables;
}

RgbTriple HsvToRgb(double h, double s, double v) {
  if (s == 0) {
    const int level = static_cast<int>(v * 255);
    return {level, level, level};
  }
  // Otherwise 360 would give sector 6 and fall to the default case: magenta at full saturation,
  // not red.
  if (h == 360) h = 0;
  const int sector = static_cast<int>(h / 60);
  const double f = h / 60 - sector;
  const int p = static_cast<int>((1 - s) * v * 255);
  const int q = static_cast<int>((1 - f * s) * v * 255);
  const int t = static_cast<int>((1 - (1 - f) * s) * v * 255);
  const int V = static_cast<int>(v * 255);
  switch (sector) {
    case 0: return {V, t, p};
    case 1: return {q, V, p};
    case 2: return {p, V, t};
    case 3: return {p, q, V};
    case 4: return {t, p, V};
    default: return {V, p, q};
  }
}

void FillRainbowTriples(RgbTripleTable& table, int count) {
  count = std::clamp(count, 0, kColorTableSize);
  // The hue stays below 239: with count 256 the last is 238.07.
  for (int i = 0; i < count; ++i) table[static_cast<size_t>(255 - i)] = HsvToRgb(i * 239.0 / count, 1, 1);
  // With count 0 the source index 256 - count below would lie past the table.
  if (count == 0) return;
  for (int k = 255 - count; k >= 0; --k) table[static_cast<size_t>(k)] = table[static_cast<size_t>(256 - count)];
}

}  // namespace tavlin
