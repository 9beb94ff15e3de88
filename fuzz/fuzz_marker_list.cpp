// A marker list file read from arbitrary text. The markers read are written, read and
// written again: from the first write on, the text must not change, and no two markers
// of a list share a range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/marker_files.h"
#include "data/services.h"
#include "fuzz/message_count.h"
#include "plot/tavlin_marker.h"

namespace {

using namespace tavlin;

std::string Written(const MarkerList& markers, const DataServices& services) {
  std::vector<const CTavlinMarker*> list;
  for (const auto& marker : markers) list.push_back(marker.get());
  return FormatMarkerList(list, services);
}

void CheckUnique(const MarkerList& markers) {
  for (size_t i = 0; i < markers.size(); ++i) {
    for (size_t j = i + 1; j < markers.size(); ++j) {
      if (markers[i]->Start == markers[j]->Start && markers[i]->End == markers[j]->End) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::CountingPrompter prompter;
  COptions options;
  const DataServices services(prompter, options);
  const MarkerList markers = ParseMarkerList(bytes, services);
  prompter.NextStep();
  CheckUnique(markers);
  const std::string first = Written(markers, services);
  prompter.NextStep();
  const MarkerList again = ParseMarkerList(first, services);
  const std::string second = Written(again, services);
  if (second != first) {
    for (const std::string* text : {&first, &second}) {
      std::fputs("--- written:\n", stderr);
      std::fwrite(text->data(), 1, text->size(), stderr);
    }
    std::abort();
  }
  return 0;
}
