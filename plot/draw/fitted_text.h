#pragma once
// Marked-up text fitted to the room it may take, at the size it is given (a title is never
// drawn smaller than the tick numbers beside it, the smallest text of its panel): it runs
// onto more lines at the breaks between names, before a name's units and between words;
// where its lines still do not fit, whole names are left out from its end, with "..."
// after the last one shown; a single name too long even so is shortened before its units.
// Every name shown keeps its units. See docs/fitted-titles.md.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

// A line of a fitted text: its markup, led by the codes of the lines before it that set
// its font and colour; its extent (along, across); and how far across the block it starts.
struct FittedLine {
  std::string text;
  Size size;
  int offset = 0;
};

// The text as drawn: its font, its lines, the block's extent along the lines (the
// longest) and across them, and whether it shows the whole text (no name left out or
// shortened).
struct FittedText {
  Font font;
  std::vector<FittedLine> lines;
  Size size;
  bool whole = true;
};

// The text in `font` within `room` (along the lines, across all of them); nothing when not
// even the first name, shortened, fits with its units. The font is taken by value: it may
// be the context's current font, which measuring changes.
std::optional<FittedText> FitRichText(DeviceContext& dc, std::string_view text, Font font, Size room);

// The least length along the lines at which the text in `font` shows whole in lines
// that take no more than `across`; its length on one line when no length does.
int LeastWholeLength(DeviceContext& dc, std::string_view text, const Font& font, int across);

// Draws the block with its top-left corner at (x, y) (for upright text, escapement 900,
// its bottom-left corner, where the lines start), each line centred along the block.
void DrawFittedText(DeviceContext& dc, const FittedText& text, int x, int y, bool noColor);

}  // namespace tavlin
