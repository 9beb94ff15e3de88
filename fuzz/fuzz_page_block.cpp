// A Page block read from arbitrary text, as the document reader hands it over after the
// header line, then written again and read as a theme. Input whose first byte is neither
// '!' nor '<' goes to the reader of the older binary page instead, as in a document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/archive.h"
#include "data/markup.h"
#include "plot/tavlin_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DataServices services;
  CArchive ar = CArchive::ForLoading(bytes, services);
  CTavlinPage page;
  if (!bytes.empty() && (bytes[0] == '!' || bytes[0] == '<')) {
    std::string header;
    CMarkup::ReadNextLine(ar, header);
    ar.DocumentLineCounter = 1;
    page.SerializeTags(ar, kTagFormatVersion);
    std::string written;
    CArchive out = CArchive::ForStoring(written, services);
    page.SerializeTheme(out, kTagFormatVersion);
    CArchive themeIn = CArchive::ForLoading(written, services);
    CMarkup::ReadNextLine(themeIn, header);
    CTavlinPage theme;
    theme.SerializeTheme(themeIn, kTagFormatVersion);
    page.CopyStyle(&theme);
  } else {
    page.SerializePage(ar, 3.06);
  }
  return 0;
}
