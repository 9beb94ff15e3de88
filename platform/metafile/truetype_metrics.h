#pragma once
// Horizontal metrics of a TrueType font, read from its 'head', 'hhea', 'OS/2', 'maxp',
// 'hmtx' and 'cmap' tables: enough to measure a line of text the way a GDI device
// would, without a window system. Glyph outlines are never read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tavlin {

class TrueTypeMetrics {
 public:
  // Reads the tables from the bytes of a .ttf file; nullopt and a reason when a table
  // is missing or does not fit in the file.
  static std::optional<TrueTypeMetrics> Parse(std::span<const std::uint8_t> bytes, std::string* error);
  // A stand-in when no font file can be read: every character half an em wide.
  static TrueTypeMetrics Approximate();

  int unitsPerEm() const { return unitsPerEm_; }
  int ascent() const { return ascent_; }    // above the baseline, font units
  int descent() const { return descent_; }  // below the baseline, font units, >= 0
  int averageWidth() const { return averageWidth_; }
  // Advance width of a character in font units (that of the missing glyph if unmapped).
  int Advance(char32_t codePoint) const;
  int GlyphOf(char32_t codePoint) const;

 private:
  int unitsPerEm_ = 1000;
  int ascent_ = 800;
  int descent_ = 200;
  int averageWidth_ = 500;
  std::vector<std::uint16_t> advances_;                   // by glyph index
  std::vector<std::pair<char32_t, std::uint16_t>> cmap_;  // sorted by code point

  friend class TrueTypeParser;
};

}  // namespace tavlin
