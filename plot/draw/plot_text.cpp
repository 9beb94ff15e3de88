#include "plot/draw/plot_text.h"

#include <vector>

#include "plot/draw/text_markup.h"

namespace tavlin {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The offsets after each shown character of a marked-up text: "\C" takes its key along,
// "\H" its one or two digits (or the one character that stands for none), and UTF-8
// continuation bytes stay with their character.
std::vector<size_t> CharacterEnds(std::string_view text) {
  std::vector<size_t> ends;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\\') {
      const char code = ascii_lower(text[at + 1]);
      at += 2;
      if (code == 'c' && at < text.size()) ++at;
      if (code == 'h' && at < text.size()) {
        const size_t digits = IsDigit(text[at]) ? (at + 1 < text.size() && IsDigit(text[at + 1]) ? 2 : 1) : 1;
        at += digits;
      }
      continue;
    }
    at += text[at] == '\\' ? 2 : 1;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ends.push_back(std::min(at, text.size()));
  }
  return ends;
}
}  // namespace

std::string LowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string NameWithUnits(std::string_view name, std::string_view units) {
  std::string text(name);
  if (!units.empty()) ((text += '[') += units) += ']';
  return text;
}

std::string ElideRichText(DeviceContext& dc, std::string_view text, int length) {
  if (MeasureRichText(dc, text).cx <= length) return std::string(text);
  const std::vector<size_t> ends = CharacterEnds(text);
  const auto elided = [&](size_t characters) {
    return std::string(text.substr(0, characters == 0 ? 0 : ends[characters - 1])) + "...";
  };
  // The most characters whose head with "..." fits: widths grow with the head.
  size_t low = 0, high = ends.size();
  while (low < high) {
    const size_t middle = (low + high + 1) / 2;
    if (MeasureRichText(dc, elided(middle)).cx <= length) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return elided(low);
}

}  // namespace tavlin
