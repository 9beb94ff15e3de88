#pragma once
// Names of document and data files. The extension is that of the file-name component
// only: a dotted folder ("run.v2/", "~/.cache/") never gives a path its extension.
#include <string>
#include <string_view>

#include "core/strutil/file_lookup.h"

namespace tavlin {

// The path with its file name's extension replaced by ".tvl"; unchanged without one.
std::string WithTavlinExtension(std::string_view path);
// Whether the extension (of the file name) is one of the document's, "tvl" or "cda",
// in any case.
bool IsDocumentExtension(std::string_view path);

}  // namespace tavlin
