#pragma once
// Marked-up text fitted to the room it may take: drawn smaller, down to a floor, then cut
// short with "...", so that it never overprints its neighbours.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device_context.h"

namespace tavlin {

// The text as drawn: its font, its words (perhaps cut short) and its extent along its lines
// and across them.
struct FittedText {
  Font font;
  std::string text;
  Size size;
};

// Sizes below this share of the full size are not tried: smaller text is unreadable.
inline constexpr double kSmallestFittedText = 0.6;

// The text in fontAt(factor) at the largest factor from 1 down to kSmallestFittedText whose
// extent fits roomIn(font) (room along the lines, room across them); at the smallest size a
// text still too long is cut short with "..."; nothing when not even that fits.
std::optional<FittedText> FitRichText(DeviceContext& dc, std::string_view text,
                                      const std::function<Font(double factor)>& fontAt,
                                      const std::function<Size(const Font&)>& roomIn);

}  // namespace tavlin
