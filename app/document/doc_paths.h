#pragma once
// Names of document and data files. The extension is that of the file-name component
// only: a dotted folder ("run.v2/", "~/.cache/") never gives a path its extension.
#include <string>
#include <string_view>

namespace tavlin {

// The file name's extension without its '.', "" when the name has none.
std::string FileExtension(std::string_view path);
bool HasFileExtension(std::string_view path);
// The path with its file name's extension replaced by ".tvl"; unchanged without one.
std::string WithTavlinExtension(std::string_view path);
// Whether the extension (of the file name) is one of the document's, "tvl" or "cda",
// in any case.
bool IsDocumentExtension(std::string_view path);
// The path with its file name's extension, when it has one, removed.
std::string WithoutExtension(std::string_view path);

}  // namespace tavlin
