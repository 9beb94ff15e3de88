#pragma once
// The backslash markup of labels and titles: faces for Greek letters, symbols and arrows,
// bold, italic, underline, raised and lowered text, size, colour and line breaks. Drawn
// and measured from the font selected in the context, horizontally or rotated by 90
// degrees. See docs/text-markup.md.
#include <string_view>
#include <vector>

#include "platform/device_context.h"

namespace tavlin {

// Draws the text with its top-left at (x, y); noColor ignores the colour codes (for
// monochrome devices).
void DrawRichText(DeviceContext& dc, int x, int y, std::string_view text, bool noColor);
// The extent the text takes: (width, height), or for rotated text (along, across).
Size MeasureRichText(DeviceContext& dc, std::string_view text);

// A shown character or a code of a marked-up text, by the bytes it takes.
struct MarkupPiece {
  size_t begin = 0, end = 0;
  char code = 0;   // the code's lower-case letter; 0 for a character
  char first = 0;  // a character's first byte (a backslash for "\\")
};
// The text's characters and codes in order, read as drawing and measuring read them.
std::vector<MarkupPiece> SplitMarkup(std::string_view text);

// The character a markup face shows for a code point: Greek letters for the Greek and
// symbol faces, arrows for the arrow face; anything else unchanged.
enum class MarkupFace { kStart, kSymbol, kGreek, kArrows };
char32_t TranslateMarkupCharacter(MarkupFace face, char32_t c);

}  // namespace tavlin
