#include "plot/draw/fitted_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "plot/draw/draw_support.h"
#include "plot/draw/plot_text.h"
#include "plot/draw/text_markup.h"

namespace tavlin {

namespace {

// What a break separates, the breaks that keep most together first.
enum class BreakRank { kBetweenNames, kBeforeUnits, kBetweenWords };

// A place where the text may run onto a new line: the line ends at `cut`, the next one
// begins at `resume` (past the blanks left at the break).
struct LineBreak {
  size_t cut = 0, resume = 0;
  BreakRank rank = BreakRank::kBetweenWords;
};

// A name of a title ("\\CbBT[nT]"): its first byte (its codes included), its first shown
// character, where its units begin ("[", or its end when it has none) and its end.
struct TitleName {
  static constexpr size_t kNone = std::string_view::npos;
  size_t begin = 0, firstCharacter = kNone, units = kNone, end = 0;
};

// A title read for fitting: its names, separated by a comma and blanks outside brackets,
// and the places where it may break, in order.
struct TitleParts {
  std::vector<TitleName> names;
  std::vector<LineBreak> breaks;

  void EndName(TitleName& name, size_t end) {
    name.end = end;
    if (name.firstCharacter == TitleName::kNone) name.firstCharacter = end;
    if (name.units == TitleName::kNone) name.units = end;
    names.push_back(name);
  }
};

// Whether the text holds codes; a text without them is drawn whole, as the face spaces it.
bool HasCodes(std::string_view text) { return text.find('\\') != std::string_view::npos; }

// The extent of a line as it is drawn: whole, or by its markup.
Size LineExtent(DeviceContext& dc, std::string_view line) {
  return HasCodes(line) || line.empty() ? MeasureRichText(dc, line) : dc.GetTextExtent(line);
}

bool IsBlank(const MarkupPiece& piece) { return piece.code == 0 && piece.first == ' '; }

bool IsWordCharacter(const MarkupPiece& piece) {
  return piece.code == 0 &&
         (std::isalnum(static_cast<unsigned char>(piece.first)) || static_cast<unsigned char>(piece.first) >= 0x80);
}

// The index of the first piece from `i` that is not a blank.
size_t SkipBlanks(const std::vector<MarkupPiece>& pieces, size_t i) {
  while (i < pieces.size() && IsBlank(pieces[i])) ++i;
  return i;
}

// Breaks: after a comma and blanks outside brackets (between names); before a name's "[";
// at blanks; and where a raised or lowered part of the units returns to the line before a
// further unit ("s\U-1\Rcm"). Never inside a raised part, so no line starts raised.
TitleParts ReadTitle(std::string_view text) {
  const std::vector<MarkupPiece> pieces = SplitMarkup(text);
  TitleParts parts;
  TitleName name;
  int depth = 0, shifted = 0;
  size_t returned = std::string_view::npos;  // just after a \R that ended a shift
  for (size_t i = 0; i < pieces.size(); ++i) {
    const MarkupPiece& piece = pieces[i];
    if (piece.code != 0) {
      if (piece.code == 'u' || piece.code == 'd') ++shifted;
      if (piece.code == 'r') {
        if (shifted != 0) returned = piece.end;
        shifted = 0;
      }
      continue;
    }
    if (returned != std::string_view::npos && IsWordCharacter(piece)) parts.breaks.push_back({returned, returned});
    returned = std::string_view::npos;
    const bool started = name.firstCharacter != TitleName::kNone;
    const size_t next = IsBlank(piece) || piece.first == ',' ? SkipBlanks(pieces, i + 1) : i + 1;
    if (shifted == 0 && depth == 0 && piece.first == ',' && next > i + 1 && next < pieces.size()) {
      parts.EndName(name, piece.begin);
      parts.breaks.push_back({piece.end, pieces[next].begin, BreakRank::kBetweenNames});
      name = TitleName{pieces[next].begin};
      i = next - 1;
      continue;
    }
    if (shifted == 0 && IsBlank(piece)) {
      if (started && next < pieces.size()) parts.breaks.push_back({piece.begin, pieces[next].begin});
      i = next - 1;
      continue;
    }
    if (!started) name.firstCharacter = piece.begin;
    if (shifted != 0) continue;
    if (piece.first == '[' && depth == 0 && started && name.units == TitleName::kNone) {
      name.units = piece.begin;
      parts.breaks.push_back({piece.begin, piece.begin, BreakRank::kBeforeUnits});
    }
    if (piece.first == '[' || piece.first == '(') ++depth;
    if ((piece.first == ']' || piece.first == ')') && depth > 0) --depth;
  }
  parts.EndName(name, text.size());
  return parts;
}

// The codes before `offset` that set the font and colour: a line drawn on its own starts
// with them, so that it looks as it would in the text as a whole.
std::string StateBefore(std::string_view text, size_t offset) {
  std::string state;
  for (const MarkupPiece& piece : SplitMarkup(text.substr(0, offset))) {
    if (piece.code != 0 && std::string_view("cawgsobilhr").find(piece.code) != std::string_view::npos) {
      state += text.substr(piece.begin, piece.end - piece.begin);
    }
  }
  return state;
}

// The text from `from` to `to` as a line of its own.
std::string LineOf(std::string_view text, size_t from, size_t to) {
  return StateBefore(text, from) + std::string(text.substr(from, to - from));
}

// Whether the line holds a raised (`code` 'u') or lowered ('d') part.
bool Shifts(std::string_view line, char code) {
  const std::vector<MarkupPiece> pieces = SplitMarkup(line);
  return std::any_of(pieces.begin(), pieces.end(), [code](const MarkupPiece& p) { return p.code == code; });
}

class LineFitter {
 public:
  LineFitter(DeviceContext& dc, const Font& font, Size room) : dc_(dc), font_(font), room_(room) {}

  // The text in lines within the room. Each line ends at the furthest break that fits of
  // the best rank among them, so that names, and a name and its units, keep together where
  // the room allows; where that takes more lines than there is room for, a line keeps only
  // names together and runs to the furthest break that fits.
  std::optional<FittedText> Fit(std::string_view text) const {
    const TitleParts parts = ReadTitle(text);
    if (auto fitted = Fit(text, parts, BreakRank::kBetweenWords)) return fitted;
    return Fit(text, parts, BreakRank::kBeforeUnits);
  }

  int Along(std::string_view text) const { return LineExtent(dc_, text).cx; }
  int Room() const { return room_.cx; }

 private:
  // Breaks of a worse rank than `ranked` count as of that rank.
  std::optional<FittedText> Fit(std::string_view text, const TitleParts& parts, BreakRank ranked) const {
    std::vector<FittedLine> lines;
    size_t start = 0;
    while (true) {
      std::string whole = LineOf(text, start, text.size());
      Size size = LineExtent(dc_, whole);
      if (size.cx <= room_.cx) {
        lines.push_back({std::move(whole), size});
        break;
      }
      const LineBreak* chosen = nullptr;
      for (const LineBreak& b : parts.breaks) {
        if (b.cut <= start) continue;
        if (LineExtent(dc_, LineOf(text, start, b.cut)).cx > room_.cx) break;
        if (chosen == nullptr || std::min(b.rank, ranked) <= std::min(chosen->rank, ranked)) chosen = &b;
      }
      if (chosen == nullptr) return std::nullopt;
      std::string line = LineOf(text, start, chosen->cut);
      size = LineExtent(dc_, line);
      lines.push_back({std::move(line), size});
      start = chosen->resume;
    }
    return Stacked(std::move(lines));
  }

  // The lines a line height apart, half a font height further where a raised part or a
  // lowered one would reach into its neighbour; nothing when they take more than the room.
  std::optional<FittedText> Stacked(std::vector<FittedLine> lines) const {
    const int pitch = dc_.GetTextExtent("A").cy;
    const int shift = std::abs(font_.height) / 2;
    FittedText fitted{font_, {}, {}};
    int offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        offset += pitch;
        if (Shifts(lines[i - 1].text, 'd')) offset += shift;
        if (Shifts(lines[i].text, 'u')) offset += shift;
      }
      lines[i].offset = offset;
      fitted.size.cx = std::max(fitted.size.cx, lines[i].size.cx);
    }
    fitted.size.cy = offset + lines.back().size.cy;
    if (fitted.size.cy > room_.cy) return std::nullopt;
    fitted.lines = std::move(lines);
    return fitted;
  }

  DeviceContext& dc_;
  Font font_;
  Size room_;
};

// The title with its first `count` names and "..." in the colour of the next one.
std::string FirstNames(std::string_view text, const TitleParts& parts, size_t count) {
  const TitleName& last = parts.names[count - 1];
  const TitleName& next = parts.names[count];
  return std::string(text.substr(0, last.end)) + std::string(text.substr(last.end, next.firstCharacter - last.end)) +
         "...";
}

// The first name alone, shortened before its units: on a line of its own ahead of them,
// or when that does not fit, on one line with them.
std::optional<FittedText> ShortenedFirstName(DeviceContext& dc, const LineFitter& fitter, std::string_view text,
                                             const TitleName& name) {
  const std::string_view head = text.substr(0, name.units);
  const std::string_view units = text.substr(name.units, name.end - name.units);
  for (const int length :
       {fitter.Room(), fitter.Room() - fitter.Along(StateBefore(text, name.units) + std::string(units))}) {
    if (length <= 0) continue;
    if (auto fitted = fitter.Fit(ElideRichText(dc, head, length) + std::string(units))) {
      fitted->whole = false;
      return fitted;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FittedText> FitRichText(DeviceContext& dc, std::string_view text, Font font, Size room) {
  if (room.cx <= 0 || room.cy <= 0) return std::nullopt;
  ScopedFont selected(dc, font);
  const LineFitter fitter(dc, font, room);
  if (auto fitted = fitter.Fit(text)) return fitted;
  const TitleParts parts = ReadTitle(text);
  // The most names that fit: fewer names never take more lines.
  size_t low = 0, high = parts.names.size() - 1;
  std::optional<FittedText> best;
  while (low < high) {
    const size_t middle = (low + high + 1) / 2;
    if (auto fitted = fitter.Fit(FirstNames(text, parts, middle))) {
      best = std::move(fitted);
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  if (best) {
    best->whole = false;
    return best;
  }
  return ShortenedFirstName(dc, fitter, text, parts.names.front());
}

int LeastWholeLength(DeviceContext& dc, std::string_view text, const Font& font, int across) {
  ScopedFont selected(dc, font);
  // From the longest piece between breaks, which no shorter length holds whole, up to
  // the text on one line; fitting whole at a length, it does at every longer one.
  int low = 0;
  size_t start = 0;
  const auto piece = [&](size_t end) { low = std::max(low, LineExtent(dc, LineOf(text, start, end)).cx); };
  for (const LineBreak& b : ReadTitle(text).breaks) {
    piece(b.cut);
    start = b.resume;
  }
  piece(text.size());
  int high = std::max(low, LineExtent(dc, text).cx);
  const auto whole = [&](int length) {
    const std::optional<FittedText> fitted = FitRichText(dc, text, font, {length, across});
    return fitted && fitted->whole;
  };
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (whole(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high;
}

void DrawFittedText(DeviceContext& dc, const FittedText& text, int x, int y, bool noColor) {
  ScopedFont selected(dc, text.font);
  ScopedBkMode mode(dc, TRANSPARENT);
  const bool upright = text.font.escapement == 900;
  for (const FittedLine& line : text.lines) {
    const int indent = (text.size.cx - line.size.cx) / 2;
    const Point at = upright ? Point{x + line.offset, y - indent} : Point{x + indent, y + line.offset};
    if (line.text.empty()) continue;
    if (HasCodes(line.text)) {
      DrawRichText(dc, at.x, at.y, line.text, noColor);
    } else {
      dc.TextOut(at, line.text);
    }
  }
}

}  // namespace tavlin
