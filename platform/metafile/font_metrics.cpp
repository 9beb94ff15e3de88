/*
 * Measures text by mapping a font to a Liberation file name, reading that file's metrics and
 * adding up scaled advances. MeasureText gets the metrics through MetricsFor, which keeps them in
 * a process-wide table behind a mutex and falls back to approximate ones when no file is found or
 * its parsing fails. The text is decoded from UTF-8 first, with malformed input turned into
 * replacement characters, so measuring goes on past bad bytes.
 */
#include "platform/metafile/font_metrics.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace tavlin {

namespace {

constexpr int kDefaultEm = 16;      // what a zero font height means here
constexpr double kLargestEm = 1e5;  // pixels; beyond any page, and far from overflowing

// Clamped before the cast, since converting a double outside the int range is undefined.
int Rounded(double value) {
  return static_cast<int>(
      std::clamp(std::round(value), double{std::numeric_limits<int>::min()}, double{std::numeric_limits<int>::max()}));
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact whatever the
// locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// The order of the tests matters: "DejaVu Sans Mono" is caught as Mono first, and "MS Sans Serif"
// contains "serif" but falls through to Sans because of its "sans". An unknown or empty name gives
// Sans too.
std::string FamilyFor(std::string_view faceName) {
  const std::string face = Lower(faceName);
  auto has = [&](std::string_view part) { return face.find(part) != std::string::npos; };
  if (has("courier") || has("mono") || has("consolas")) return "Mono";
  if (has("times") || (has("serif") && !has("sans"))) return "Serif";
  return "Sans";
}

std::string StyleFor(const Font& font) {
  const bool bold = font.weight >= 600;
  if (bold && font.italic) return "BoldItalic";
  if (bold) return "Bold";
  return font.italic ? "Italic" : "Regular";
}

std::string FontFileNameFor(const Font& font) {
  return "Liberation" + FamilyFor(font.faceName) + "-" + StyleFor(font) + ".ttf";
}

std::shared_ptr<const TrueTypeMetrics> Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto metrics = TrueTypeMetrics::Parse(bytes, nullptr);
  return std::make_shared<const TrueTypeMetrics>(metrics ? *metrics : TrueTypeMetrics::Approximate());
}

// Decodes the code point at the front of text and drops its bytes.
char32_t NextCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // 0x80 to 0xC1 cannot start a character (continuation bytes and overlong forms), nor can 0xF5
  // and up, which would lie beyond U+10FFFF.
  const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  constexpr char32_t kReplacement = 0xFFFD;
  if (length == 0 || text.size() < static_cast<size_t>(length)) {
    text.remove_prefix(1);
    return kReplacement;
  }
  // The mask keeps the payload bits of the lead byte. For E2 82 AC that is 2, then 0x82, then
  // 0x20AC after the two continuation bytes.
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      // The byte that broke the sequence stays in the text and is decoded on its own: E2 41 42
      // gives U+FFFD, A, B.
      text.remove_prefix(static_cast<size_t>(i));
      return kReplacement;
    }
    code = code << 6 | (next & 0x3F);
  }
  text.remove_prefix(static_cast<size_t>(length));
  // Indexed by length, to reject values that a shorter sequence could have held: E0 80 80 decodes
  // to 0, below 0x800, and counts as one U+FFFD.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid ? code : kReplacement;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string decoded;
  while (!text.empty()) decoded.push_back(NextCodePoint(text));
  return decoded;
}

std::filesystem::path FontFileFor(const Font& font) {
  const std::string name = FontFileNameFor(font);
  for (const char* folder : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation"}) {
    std::filesystem::path file = std::filesystem::path(folder) / name;
    // With an error code a folder that is missing or unreadable counts as no file instead of
    // throwing.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) return file;
  }
  return {};
}

// Each face is looked up and read once per process, on first use.
const TrueTypeMetrics& MetricsFor(const Font& font) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TrueTypeMetrics>> loaded;
  std::lock_guard lock(mutex);
  // Keyed by file name, so fonts differing only in size or colour share an entry. Entries are not
  // replaced once set, which keeps the returned reference valid after the lock is gone. The
  // approximation is kept as well, so a face installed later is not noticed by a running process.
  auto& slot = loaded[FontFileNameFor(font)];
  if (!slot) {
    const std::filesystem::path file = FontFileFor(font);
    slot = file.empty() ? std::make_shared<const TrueTypeMetrics>(TrueTypeMetrics::Approximate()) : Load(file);
  }
  return *slot;
}

MeasuredText MeasureText(const Font& font, std::string_view text) {
  const TrueTypeMetrics& metrics = MetricsFor(font);
  const double unitsPerEm = metrics.unitsPerEm(), cell = metrics.ascent() + metrics.descent();
  const double height = font.height;
  // A cell height asks for the whole pixel size whose cell comes closest, as on screen.
  const double em = std::min(height < 0   ? -height
                             : height > 0 ? std::max(1.0, std::round(height * unitsPerEm / cell))
                                          : kDefaultEm,
                             kLargestEm);
  double scaleX = em / unitsPerEm;
  // A requested width is an average character width; it stretches the advances but leaves ascent
  // and height to em.
  if (font.width > 0) scaleX = std::min<double>(font.width, kLargestEm) / metrics.averageWidth();

  MeasuredText measured;
  measured.characters = DecodeUtf8(text);
  measured.advances.reserve(measured.characters.size());
  // Round the running position, not each advance, so that long strings do not drift.
  std::int64_t units = 0;
  int position = 0;
  for (char32_t c : measured.characters) {
    units += metrics.Advance(c);
    // At 5.4 pixels per character the positions are 5, 11 and 16, so the advances are 5, 6 and 5
    // and still add up to the width.
    const int next = Rounded(static_cast<double>(units) * scaleX);
    measured.advances.push_back(next - position);
    position = next;
  }
  measured.width = position;
  // Ascent and descent are whole pixels each, and the cell is their sum.
  measured.ascent = Rounded(metrics.ascent() * em / unitsPerEm);
  measured.height = measured.ascent + Rounded(metrics.descent() * em / unitsPerEm);
  return measured;
}

}  // namespace tavlin
