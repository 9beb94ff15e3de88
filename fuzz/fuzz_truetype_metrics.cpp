// Font files are read from the system's font folders; a damaged one must not crash the
// text measurement of a metafile.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/metafile/truetype_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto metrics = tavlin::TrueTypeMetrics::Parse(std::span(data, size), nullptr);
  if (metrics) {
    for (char32_t c : {U'A', U'\u20AC', char32_t{0x1F600}, char32_t{0x10FFFF}}) (void)metrics->Advance(c);
  }
  return 0;
}
