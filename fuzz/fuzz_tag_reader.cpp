// A whole Data block read from arbitrary text, as the document reader hands it over
// after the start tag, then written again. Input whose first byte is neither '!' nor '<'
// goes to the readers of the older binary records instead, as in a document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "data/markup.h"
#include "data/tavlin_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DataServices services;
  CArchive ar = CArchive::ForLoading(bytes, services);
  CTavlinData dataSet;
  if (!bytes.empty() && (bytes[0] == '!' || bytes[0] == '<')) {
    ar.DocumentLineCounter = 1;
    dataSet.SerializeTags(ar, "/documents/a.tvl", kTagFormatVersion);
    std::string written;
    CArchive out = CArchive::ForStoring(written, services);
    dataSet.SerializeTags(out, "/documents/a.tvl", kTagFormatVersion);
  } else if (dataSet.SerializeLegacyValues(ar, 3.06)) {
    dataSet.SerializeLegacy(ar, 3.06);
  }
  return 0;
}
