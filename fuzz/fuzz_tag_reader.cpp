// A whole Data block read from arbitrary text: the first line stands for the start tag
// that the document reader has consumed, the rest is the block. What it read is written, read and written again: from
// the first write on, the text must not change. Input whose first byte is neither '!' nor '<' goes to the readers of
// the older binary records instead, as in a document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "data/markup.h"
#include "data/tavlin_data.h"

namespace {

using namespace tavlin;

constexpr std::string_view kDocument = "/documents/a.tvl";

std::string Written(CTavlinData& data, const DataServices& services) {
  std::string text;
  CArchive out = CArchive::ForStoring(text, services);
  data.SerializeTags(out, kDocument, kTagFormatVersion);
  return text;
}

void ReadInto(CTavlinData& data, std::string_view text, const DataServices& services) {
  CArchive in = CArchive::ForLoading(text, services);
  in.DocumentLineCounter = 1;
  data.SerializeTags(in, kDocument, kTagFormatVersion);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DataServices services;
  CTavlinData dataSet;
  if (!bytes.empty() && (bytes[0] == '!' || bytes[0] == '<')) {
    const size_t startTagEnd = bytes.find('\n');
    ReadInto(dataSet, startTagEnd == std::string_view::npos ? std::string_view{} : bytes.substr(startTagEnd + 1),
             services);
    const std::string first = Written(dataSet, services);
    CTavlinData again;
    ReadInto(again, std::string_view(first).substr(first.find('\n') + 1), services);
    const std::string second = Written(again, services);
    if (second != first) {
      for (const std::string* text : {&first, &second}) {
        std::fputs("--- written:\n", stderr);
        std::fwrite(text->data(), 1, text->size(), stderr);
      }
      std::abort();
    }
  } else {
    CArchive ar = CArchive::ForLoading(bytes, services);
    if (dataSet.SerializeLegacyValues(ar, 3.06)) dataSet.SerializeLegacy(ar, 3.06);
  }
  return 0;
}
