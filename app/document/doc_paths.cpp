/*
 * Tells document files by extension and swaps an extension for ".tvl", so "run.cda" becomes
 * "run.tvl" while "run" stays "run".
 */
#include "app/document/doc_paths.h"

#include "core/strutil/file_lookup.h"

namespace tavlin {

std::string WithTavlinExtension(std::string_view path) {
  if (!HasFileExtension(path)) return std::string(path);
  return WithoutExtension(path) + ".tvl";
}

bool IsDocumentExtension(std::string_view path) {
  const std::string extension = FileExtension(path);
  return EqualIgnoringCase(extension, "tvl") || EqualIgnoringCase(extension, "cda");
}

}  // namespace tavlin
