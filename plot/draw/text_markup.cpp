// The backslash text markup. See docs/text-markup.md.
#include "plot/draw/text_markup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/strutil/strutil.h"
#include "core/strutil/utf8.h"
#include "platform/prompts.h"
#include "plot/draw/named_colors.h"

namespace tavlin {
namespace {

// The Symbol face: the Greek letter each Latin letter's byte shows.
constexpr char32_t kSymbolUpper[26] = {U'Α', U'Β', U'Χ', U'Δ', U'Ε', U'Φ', U'Γ', U'Η', U'Ι', U'ϑ', U'Κ', U'Λ', U'Μ',
                                       U'Ν', U'Ο', U'Π', U'Θ', U'Ρ', U'Σ', U'Τ', U'Υ', U'ς', U'Ω', U'Ξ', U'Ψ', U'Ζ'};
// Indexed by the letter minus 'a', so the table must keep exactly one entry per Latin letter, in
// order. Its order is not the Greek alphabet's: c gives χ and q gives θ.
constexpr char32_t kSymbolLower[26] = {U'α', U'β', U'χ', U'δ', U'ε', U'φ', U'γ', U'η', U'ι', U'ϕ', U'κ', U'λ', U'μ',
                                       U'ν', U'ο', U'π', U'θ', U'ρ', U'σ', U'τ', U'υ', U'ϖ', U'ω', U'ξ', U'ψ', U'ζ'};
// The Greek face: \G sends the n-th Latin letter to the n-th pair of the face's Greek
// alphabet (capital, small), skipping the second beta pair and, from U on, the upsilon
// pair; these are the letters at those places.
constexpr char32_t kGreekFaceUpper[26] = {U'Α', U'Β', U'Γ', U'Δ', U'Ε', U'Ζ', U'Η', U'Θ', U'Ι', U'Κ', U'Λ', U'Μ', U'Ν',
                                          U'Ξ', U'Ο', U'Π', U'Ρ', U'Σ', U'Σ', U'Τ', U'Φ', U'Χ', U'Ψ', U'Ω', U'Ά', U'Έ'};
// The same letter can differ from the Symbol face: c is the third entry, γ, here but χ there.
// Place 18, the letter s, holds the final sigma ς.
constexpr char32_t kGreekFaceLower[26] = {U'α', U'β', U'γ', U'δ', U'ε', U'ζ', U'η', U'θ', U'ι', U'κ', U'λ', U'μ', U'ν',
                                          U'ξ', U'ο', U'π', U'ρ', U'σ', U'ς', U'τ', U'φ', U'χ', U'ψ', U'ω', U'ά', U'έ'};

// The keys are case-sensitive, and whatever is not listed, such as spaces and digits, passes
// through unchanged.
char32_t ArrowOf(char32_t c) {
  switch (c) {
    case U'f': return U'←';
    case U'g': return U'→';
    case U'h': return U'↑';
    case U'i': return U'↓';
    case U'j': return U'↖';
    case U'k': return U'↗';
    case U'l': return U'↙';
    case U'm': return U'↘';
    case U'p': return U'▲';
    case U'q': return U'▼';
    case U't': return U'◀';
    case U'u': return U'▶';
    default: return c;
  }
}

// Only punctuation needs handling here, because TranslateMarkupCharacter sends the Latin letters
// to the tables first.
char32_t SymbolOf(char32_t c) {
  switch (c) {
    case U'"': return U'∀';
    case U'$': return U'∃';
    case U'@': return U'≅';
    case U'^': return U'⊥';
    case U'~': return U'∼';
    default: return c;
  }
}

// The length of the UTF-8 sequence that starts with the byte (1 for stray bytes).
size_t SequenceLength(unsigned char lead) {
  // The bounds run from high to low. Bytes from 0xF8 up fail this test and get 1 from the next
  // one, and continuation bytes (0x80 to 0xBF) fall through to the last return.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The length of the view alone selects the formula, so it must hold one character and at least one
// byte. For example CE B1 gives (0x0E << 6) | 0x31 = 0x3B1, which is α.
char32_t DecodeUtf8(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (s.size()) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
  }
}

// Built on the first call and shared by later ones; initialisation of a local static runs once
// even when several threads draw.
const ColorItemList& ColorItems() {
  static const ColorItemList items = [] {
    SilentPrompter silent;
    return BuildColorItemList(silent);
  }();
  return items;
}

// One step of the markup: a character to show, or a code with its argument.
struct Token {
  enum Kind { kCharacter, kCode, kEnd } kind = kEnd;
  // A view into the reader's text, valid only while that text lives.
  std::string_view character;  // UTF-8 of one character
  char code = 0;               // lower-case code letter
  char argument = 0;           // the key of \C
  int size = -1;               // the tenths of \H, -1 when none was given
  size_t begin = 0, end = 0;   // the bytes of the text it was read from
};

// Splits the markup into characters and codes.
class MarkupReader {
 public:
  explicit MarkupReader(std::string_view text) : text_(text) {}

  Token Next() {
    while (pos_ < text_.size()) {
      const size_t begin = pos_;
      if (text_[pos_] != '\\') return Character(begin);
      if (++pos_ >= text_.size()) break;  // a trailing backslash is ignored
      const char code = ascii_lower(text_[pos_]);
      // For an escaped backslash pos_ now stands on the second one, while begin still marks the
      // first: the token spans two bytes but shows one character.
      if (code == '\\') return Character(begin);
      ++pos_;
      Token token{Token::kCode, {}, code};
      // At the end of the text \C has no key, and the argument stays 0.
      if (code == 'c' && pos_ < text_.size()) token.argument = text_[pos_++];
      if (code == 'h') ReadSize(token);
      token.begin = begin;
      token.end = pos_;
      return token;
    }
    return Token{};
  }

 private:
  Token Character(size_t begin) {
    // A sequence cut off by the end of the text is shortened to the bytes that remain, so pos_
    // never passes the end.
    const size_t length = std::min(SequenceLength(static_cast<unsigned char>(text_[pos_])), text_.size() - pos_);
    Token token{Token::kCharacter, text_.substr(pos_, length)};
    pos_ += length;
    token.begin = begin;
    token.end = pos_;
    return token;
  }

  // Takes at most two digits: \H123 reads 12 and leaves the 3 to be shown. With no digit the size
  // stays -1, which Apply tells apart from an explicit 0.
  void ReadSize(Token& token) {
    if (pos_ >= text_.size()) return;
    if (!std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      ++pos_;  // a following non-digit is taken without effect
      return;
    }
    token.size = text_[pos_++] - '0';
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      token.size = token.size * 10 + (text_[pos_++] - '0');
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The font state the codes change.
struct MarkupFont {
  Font start;
  // Kept as a fraction so that successive codes do not lose size to rounding: 15 after \H5 is 7.5,
  // selected as a font of 7, and \H20 then brings back exactly 15.
  double size = 16;
  MarkupFace face = MarkupFace::kStart;
  bool bold = false, italic = false, underline = false;

  explicit MarkupFont(const Font& font) : start(font), size(std::abs(font.height) > 0 ? std::abs(font.height) : 16) {
    bold = font.weight >= FW_BOLD;
    italic = font.italic;
    underline = font.underline;
  }
  // Starts from a copy of the original font, so its rotation carries over. The markup face is not
  // part of the result: Shown swaps the characters instead. A negative height asks for character
  // height rather than cell height.
  Font Make() const {
    Font font = start;
    font.height = -static_cast<int>(size);
    font.width = 0;
    font.weight = bold ? FW_BOLD : FW_NORMAL;
    font.italic = italic;
    font.underline = underline;
    font.strikeOut = false;
    return font;
  }
  // Applies a font code; false when the code is not one.
  bool Apply(const Token& token) {
    switch (token.code) {
      case 'a':
      case 'w': face = MarkupFace::kArrows; return true;
      case 'g': face = MarkupFace::kGreek; return true;
      case 's': face = MarkupFace::kSymbol; return true;
      // Clears the styles even when the starting font had them, and leaves the size alone; \R does
      // the reverse.
      case 'o':
        face = MarkupFace::kStart;
        bold = italic = underline = false;
        return true;
      case 'b': bold = true; return true;
      case 'i': italic = true; return true;
      case 'l': underline = true; return true;
      // The argument is in tenths of the current size, not of the starting one, so codes compound:
      // \H15 takes 16 to 24, and a second one takes 24 to 36.
      case 'h':
        // Bounded: a chain of \H99 codes must not grow the size without end.
        if (token.size >= 0) size = std::clamp(size * token.size / 10, 0.0, 1e5);
        return true;
      case 'r': size = std::abs(start.height) > 0 ? std::abs(start.height) : 16; return true;
      default: return false;
    }
  }
  std::string Shown(std::string_view character) const {
    const char32_t c = DecodeUtf8(character);
    const char32_t shown = TranslateMarkupCharacter(face, c);
    // An untranslated character keeps its original bytes, so a stray or cut-off byte is not
    // encoded anew.
    if (shown == c) return std::string(character);
    std::string out;
    AppendUtf8(out, shown);
    return out;
  }
};

// Escapement counts tenths of a degree, so this is text running up the page. Text at other angles
// is laid out as if horizontal.
bool IsRotated(const Font& font) { return font.escapement == 900; }

}  // namespace

char32_t TranslateMarkupCharacter(MarkupFace face, char32_t c) {
  if (face == MarkupFace::kArrows) return ArrowOf(c);
  if (face == MarkupFace::kStart) return c;
  const bool greek = face == MarkupFace::kGreek;
  if (c >= U'A' && c <= U'Z') return (greek ? kGreekFaceUpper : kSymbolUpper)[c - U'A'];
  if (c >= U'a' && c <= U'z') return (greek ? kGreekFaceLower : kSymbolLower)[c - U'a'];
  return greek ? c : SymbolOf(c);
}

std::vector<MarkupPiece> SplitMarkup(std::string_view text) {
  std::vector<MarkupPiece> pieces;
  MarkupReader reader(text);
  for (Token token = reader.Next(); token.kind != Token::kEnd; token = reader.Next()) {
    const bool character = token.kind == Token::kCharacter;
    // Taking front() is sound because the reader puts at least one byte in each character token.
    pieces.push_back(
        {token.begin, token.end, character ? '\0' : token.code, character ? token.character.front() : '\0'});
  }
  return pieces;
}

// Walks a pen through the tokens, drawing one character at a time. In rotated text, along the line
// means decreasing y and the next line lies at greater x, hence the swapped axes and signs below.
// The font, text colour and background mode found on entry are put back at the end.
void DrawRichText(DeviceContext& dc, int x, int y, std::string_view text, bool noColor) {
  const Font startFont = dc.CurrentFont();
  const bool rotated = IsRotated(startFont);
  const int mode = dc.SetBkMode(TRANSPARENT);
  const COLORREF color = dc.State().textColor;
  MarkupFont font(startFont);
  Point pen{x, y};
  const Point lineStart{x, y};
  int raised = 0;  // total raise, undone by \R
  int lastWidth = 0;
  MarkupReader reader(text);
  for (Token token = reader.Next(); token.kind != Token::kEnd; token = reader.Next()) {
    if (token.kind == Token::kCharacter) {
      const std::string shown = font.Shown(token.character);
      dc.TextOut(pen, shown);
      lastWidth = dc.GetTextExtent(shown).cx;
      (rotated ? pen.y : pen.x) += rotated ? -lastWidth : lastWidth;
      continue;
    }
    // Taken before Apply runs, so a shift follows the size in force: 8 at size 16, but 4 after
    // \H5.
    const int half = static_cast<int>(font.size * 0.5);
    switch (token.code) {
      case 'u':
      case 'd': {
        const int shift = token.code == 'u' ? -half : half;
        (rotated ? pen.x : pen.y) += shift;
        raised += shift;
        break;
      }
      // The pen goes back by the sum of all shifts, so any mix of \U and \D is undone at once;
      // Apply then restores the starting size for the same code.
      case 'r':
        (rotated ? pen.x : pen.y) -= raised;
        raised = 0;
        break;
      // The new line starts at the original edge but counts from the pen's present position, so a
      // raise still in force carries over to it, as do font and colour.
      case 'n': {
        const int height = dc.GetTextExtent("A").cy;
        if (rotated) {
          pen = {pen.x + height, lineStart.y};
        } else {
          pen = {lineStart.x, pen.y + height};
        }
        break;
      }
      // Steps back by the width of the last character drawn, so that the next one is drawn over
      // it.
      case 'p': (rotated ? pen.y : pen.x) += rotated ? lastWidth : -lastWidth; break;
      case 'c': {
        const char key = ascii_upper(token.argument);
        const CColorItem* item = FindColorItem(ColorItems(), std::string(1, key == 'A' ? '6' : key));
        if (!noColor && item) dc.SetTextColor(item->Color);
        break;
      }
      default: break;
    }
    // Must follow the switch, which measures with the font still selected. Codes that change no
    // font setting return false and cost no new selection.
    if (font.Apply(token)) dc.SelectFont(font.Make());
  }
  dc.SetBkMode(mode);
  dc.SetTextColor(color);
  dc.SelectFont(startFont);
}

// Reads the same tokens and fonts as DrawRichText but draws nothing, so the font is the only state
// to put back.
Size MeasureRichText(DeviceContext& dc, std::string_view text) {
  const Font startFont = dc.CurrentFont();
  MarkupFont font(startFont);
  int line = 0, widest = 0;
  int across = 0, raised = 0;
  int lastWidth = 0, lastHeight = 0;
  MarkupReader reader(text);
  for (Token token = reader.Next(); token.kind != Token::kEnd; token = reader.Next()) {
    if (token.kind == Token::kCharacter) {
      const Size extent = dc.GetTextExtent(font.Shown(token.character));
      line += extent.cx;
      lastWidth = extent.cx;
      lastHeight = extent.cy;
      continue;
    }
    switch (token.code) {
      case 'd': {
        const int width = dc.GetTextExtent("A").cx;
        // Half of the width, rounded up: for an A 11 wide this is 11 - 5 = 6.
        const int step = width - static_cast<int>(width * 0.5);
        raised += step;
        lastWidth = width;
        break;
      }
      case 'u': raised -= static_cast<int>(lastWidth * 0.5); break;
      case 'r': raised = 0; break;
      case 'n': {
        // Measured on an A in the current font, so a line without characters still takes up
        // height.
        const Size a = dc.GetTextExtent("A");
        widest = std::max(widest, line);
        line = 0;
        across += a.cy;
        lastWidth = a.cx;
        break;
      }
      case 'p': line -= lastWidth; break;
      default: break;
    }
    if (font.Apply(token)) dc.SelectFont(font.Make());
  }
  dc.SelectFont(startFont);
  return Size{std::max(widest, line), across + raised + lastHeight};
}

}  // namespace tavlin
