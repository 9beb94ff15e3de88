#pragma once
// Text measurement without a window system: the installed Liberation faces (metric
// twins of the faces the plots name) give the advance widths, so that extents, text
// alignment and the character spacing stored in a metafile agree with what a reader
// that has the named faces draws.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"
#include "platform/metafile/truetype_metrics.h"

namespace tavlin {

struct MeasuredText {
  std::u32string characters;
  std::vector<int> advances;  // device units, one per character, summing to width
  int width = 0;
  int height = 0;  // of the character cell
  int ascent = 0;  // from the top of the cell to the baseline
};

// Measures UTF-8 text in a font; invalid bytes count as U+FFFD.
MeasuredText MeasureText(const Font& font, std::string_view text);

// The metrics standing in for a font's face, weight and slant: those of the matching
// Liberation file when one is installed, else an approximation.
const TrueTypeMetrics& MetricsFor(const Font& font);

// The Liberation file standing in for a font, or an empty path when none is installed.
std::filesystem::path FontFileFor(const Font& font);

std::u32string DecodeUtf8(std::string_view text);

}  // namespace tavlin
