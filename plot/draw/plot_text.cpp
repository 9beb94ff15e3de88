#include "plot/draw/plot_text.h"

#include <vector>

#include "plot/draw/text_markup.h"

namespace tavlin {

namespace {

// The offsets after each shown character of a marked-up text, the codes before it
// included.
std::vector<size_t> CharacterEnds(std::string_view text) {
  std::vector<size_t> ends;
  for (const MarkupPiece& piece : SplitMarkup(text)) {
    if (piece.code == 0) ends.push_back(piece.end);
  }
  return ends;
}

// What a command of the units' own text codes ("!E-1!N") becomes in the markup: a raise
// for an exponent or numerator, a lowering for an index or denominator, a return to the
// line, a plain "!" for "!!"; nothing for other commands, which stay as written.
std::string_view MarkupForUnitCommand(char command) {
  switch (ascii_lower(command)) {
    case 'e':
    case 'u': return "\\U";
    case 'd':
    case 'i': return "\\D";
    case 'n': return "\\R";
    case '!': return "!";
    default: return {};
  }
}

}  // namespace

std::string LowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string UnitsMarkup(std::string_view units) {
  std::string text;
  for (size_t at = 0; at < units.size(); ++at) {
    const std::string_view markup =
        units[at] == '!' && at + 1 < units.size() ? MarkupForUnitCommand(units[at + 1]) : "";
    if (markup.empty()) {
      text += units[at];
    } else {
      text += markup;
      ++at;
    }
  }
  return text;
}

std::string NameWithUnits(std::string_view name, std::string_view units) {
  std::string text(name);
  if (!units.empty()) ((text += '[') += UnitsMarkup(units)) += ']';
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
