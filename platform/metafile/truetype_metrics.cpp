/*
 * Turns the bytes of a TrueType file into a sorted map from code points to glyphs and a list of
 * advance widths, then answers width queries from the two. Parsing finds each table through the
 * file's directory, reads it through a bounds-checked view of its own and gives up with a reason
 * at the first check that fails. A read error sticks to its view, so a run of reads can be tested
 * once at its end.
 */
#include "platform/metafile/truetype_metrics.h"

#include <algorithm>

namespace tavlin {

namespace {

// A bounds-checked big-endian view of one table; reads past its end give 0 and mark it bad.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  size_t size() const { return bytes_.size(); }
  std::uint16_t U16(size_t at) {
    // The second test catches an offset so large that adding 2 wraps round to a small number.
    if (at + 2 > bytes_.size() || at + 2 < at) return Fail();
    return static_cast<std::uint16_t>(bytes_[at] << 8 | bytes_[at + 1]);
  }
  std::int16_t I16(size_t at) { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(size_t at) { return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2); }
  Cursor Sub(size_t offset, size_t length) {
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      Fail();
      return Cursor({});
    }
    return Cursor(bytes_.subspan(offset, length));
  }

 private:
  std::uint16_t Fail() {
    ok_ = false;
    return 0;
  }
  std::span<const std::uint8_t> bytes_;
  bool ok_ = true;
};

constexpr size_t kMaxCmapEntries = 1 << 18;  // more code points than Unicode has assigned
constexpr char32_t kLastCodePoint = 0x10FFFF;

// A matching record that runs past the file marks the file view bad, and later searches then
// return nothing without looking.
std::optional<Cursor> FindTable(Cursor& file, std::uint32_t tag) {
  const int count = file.U16(4);
  for (int i = 0; i < count && file.ok(); ++i) {
    const size_t record = 12 + 16 * static_cast<size_t>(i);
    if (file.U32(record) != tag) continue;
    Cursor table = file.Sub(file.U32(record + 8), file.U32(record + 12));
    if (file.ok()) return table;
  }
  return std::nullopt;
}

// Packs four letters the way U32 reads them, so "true" becomes 0x74727565; the fifth character is
// the terminator.
constexpr std::uint32_t Tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
         static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

using CmapEntries = std::vector<std::pair<char32_t, std::uint16_t>>;

// Format 4: the Basic Multilingual Plane in segments of consecutive code points.
void ReadSegmentMapping(Cursor& sub, CmapEntries& entries) {
  const size_t segments = sub.U16(6) / 2;
  // Two padding bytes follow the end codes. With 2 segments the four arrays start at 14, 20, 24
  // and 28.
  const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               rangeOffsets = deltas + 2 * segments;
  size_t visited = 0;  // overlapping segments must not make the walk quadratic
  for (size_t s = 0; s < segments && sub.ok(); ++s) {
    const unsigned first = sub.U16(starts + 2 * s), last = sub.U16(ends + 2 * s);
    const std::uint16_t delta = sub.U16(deltas + 2 * s), rangeOffset = sub.U16(rangeOffsets + 2 * s);
    // The counter is wider than the 16-bit codes, so it cannot wrap at the top of the range. Codes
    // without a glyph count as visited too.
    for (unsigned code = first; code <= last && code != 0xFFFF && sub.ok() && ++visited < kMaxCmapEntries; ++code) {
      std::uint16_t glyph = 0;
      if (rangeOffset == 0) {
        // The sum wraps at 16 bits, which lets a delta point backwards: code 65 with delta 65507
        // gives 65572, cut to glyph 36.
        glyph = static_cast<std::uint16_t>(code + delta);
      } else {
        // The offset counts from its own place in the array: with 2 segments, s = 0, an offset of
        // 4 and the segment's fourth code, the glyph is read at 28 + 4 + 6 = 38. Zero there means
        // no glyph, so it must not get the delta.
        glyph = sub.U16(rangeOffsets + 2 * s + rangeOffset + 2 * (code - first));
        if (glyph != 0) glyph = static_cast<std::uint16_t>(glyph + delta);
      }
      if (glyph != 0) entries.emplace_back(code, glyph);
    }
  }
}

// Format 12: groups of consecutive code points over all planes.
void ReadGroupMapping(Cursor& sub, CmapEntries& entries) {
  const std::uint32_t groups = sub.U32(12);
  for (std::uint32_t g = 0; g < groups && sub.ok(); ++g) {
    const size_t at = 16 + 12 * static_cast<size_t>(g);
    // Clamping the end also keeps the loop's counter from wrapping when a group claims to reach
    // 0xFFFFFFFF.
    const std::uint32_t first = sub.U32(at), last = std::min<std::uint32_t>(sub.U32(at + 4), kLastCodePoint);
    const std::uint32_t firstGlyph = sub.U32(at + 8);
    for (std::uint32_t code = first; code <= last && sub.ok() && entries.size() < kMaxCmapEntries; ++code) {
      // A group starting at 0x1F600 with glyph 500 maps 0x1F603 to 503.
      entries.emplace_back(code, static_cast<std::uint16_t>(firstGlyph + (code - first)));
    }
  }
}

// Picks the Unicode subtable: full-range groups first, then the BMP segments.
bool ReadCmap(Cursor& cmap, CmapEntries& entries) {
  std::optional<size_t> segmentTable, groupTable;
  const int count = cmap.U16(2);
  for (int i = 0; i < count && cmap.ok(); ++i) {
    const size_t record = 4 + 8 * static_cast<size_t>(i);
    const int platform = cmap.U16(record), encoding = cmap.U16(record + 2);
    const size_t offset = cmap.U32(record + 4);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode || !cmap.ok()) continue;
    const int format = cmap.U16(offset);
    if (format == 4 && !segmentTable) segmentTable = offset;
    if (format == 12 && !groupTable) groupTable = offset;
  }
  if (groupTable) {
    // The format was read at this offset without error, so the subtraction cannot wrap. The view
    // runs to the end of the table, not to the subtable's stated length.
    Cursor sub = cmap.Sub(*groupTable, cmap.size() - *groupTable);
    ReadGroupMapping(sub, entries);
  } else if (segmentTable) {
    Cursor sub = cmap.Sub(*segmentTable, cmap.size() - *segmentTable);
    ReadSegmentMapping(sub, entries);
  }
  // GlyphOf's binary search needs this order. Where a code point occurs twice, the lowest glyph
  // sorts first and is the one kept.
  std::sort(entries.begin(), entries.end());
  entries.erase(
      std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
      entries.end());
  return cmap.ok() && (groupTable || segmentTable);
}

}  // namespace

// Stays outside the unnamed namespace because TrueTypeMetrics names it as a friend, which lets it
// fill the private fields.
class TrueTypeParser {
 public:
  static std::optional<TrueTypeMetrics> Parse(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<TrueTypeMetrics> {
      if (error) *error = why;
      return std::nullopt;
    };
    Cursor file(bytes);
    const std::uint32_t version = file.U32(0);
    if (!file.ok() || (version != 0x00010000 && version != Tag("true"))) return fail("not a TrueType font");
    // OS/2 is optional and is searched last, so a bad record for it cannot spoil the search for
    // the required tables.
    auto head = FindTable(file, Tag("head")), hhea = FindTable(file, Tag("hhea")), maxp = FindTable(file, Tag("maxp")),
         hmtx = FindTable(file, Tag("hmtx")), cmap = FindTable(file, Tag("cmap")), os2 = FindTable(file, Tag("OS/2"));
    if (!head || !hhea || !maxp || !hmtx || !cmap) return fail("a table of the font is missing or cut short");

    TrueTypeMetrics metrics;
    metrics.unitsPerEm_ = head->U16(18);
    metrics.ascent_ = hhea->I16(4);
    metrics.descent_ = -hhea->I16(6);
    // 78 bytes is where the last field read here, at 76, ends.
    if (os2 && os2->size() >= 78) {
      metrics.averageWidth_ = os2->I16(2);
      metrics.ascent_ = os2->U16(74);  // GDI sizes the cell by the Windows ascent and descent
      metrics.descent_ = os2->U16(76);
    }
    const size_t glyphs = maxp->U16(4), longMetrics = hhea->U16(34);
    // A zero count would make longMetrics - 1 wrap below.
    if (longMetrics == 0 || longMetrics > glyphs) return fail("the horizontal metrics do not match the glyph count");
    metrics.advances_.resize(glyphs);
    // Glyphs past the long entries share the last advance: with 3 entries, glyph 10 reads at 4 * 2
    // = 8.
    for (size_t g = 0; g < glyphs; ++g) metrics.advances_[g] = hmtx->U16(4 * std::min(g, longMetrics - 1));
    if (!ReadCmap(*cmap, metrics.cmap_)) return fail("the font has no readable Unicode character map");
    if (!head->ok() || !hhea->ok() || !maxp->ok() || !hmtx->ok()) return fail("a table of the font is cut short");
    if (metrics.unitsPerEm_ < 16 || metrics.ascent_ + metrics.descent_ <= 0) return fail("implausible font size");
    if (metrics.averageWidth_ <= 0) metrics.averageWidth_ = metrics.unitsPerEm_ / 2;
    return metrics;
  }
};

std::optional<TrueTypeMetrics> TrueTypeMetrics::Parse(std::span<const std::uint8_t> bytes, std::string* error) {
  return TrueTypeParser::Parse(bytes, error);
}

// The default fields have no advances, so Advance gives 1000 / 2 = 500 for every character.
TrueTypeMetrics TrueTypeMetrics::Approximate() { return TrueTypeMetrics(); }

int TrueTypeMetrics::GlyphOf(char32_t codePoint) const {
  // Glyph 0 makes the key sort no later than any entry for the same code point.
  auto it = std::lower_bound(cmap_.begin(), cmap_.end(), std::pair<char32_t, std::uint16_t>{codePoint, 0});
  return it != cmap_.end() && it->first == codePoint ? it->second : 0;
}

int TrueTypeMetrics::Advance(char32_t codePoint) const {
  if (advances_.empty()) return unitsPerEm_ / 2;
  const size_t glyph = static_cast<size_t>(GlyphOf(codePoint));
  // The map may name a glyph beyond the font's count; it then gets the last advance.
  return advances_[std::min(glyph, advances_.size() - 1)];
}

}  // namespace tavlin
