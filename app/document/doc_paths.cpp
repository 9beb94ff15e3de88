#include "app/document/doc_paths.h"

#include "core/strutil/file_lookup.h"

namespace tavlin {
namespace {

// The position of the file name's '.' that starts the extension; npos when there is none.
size_t ExtensionDot(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < nameStart ? std::string_view::npos : dot;
}

}  // namespace

std::string FileExtension(std::string_view path) {
  const size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

bool HasFileExtension(std::string_view path) { return ExtensionDot(path) != std::string_view::npos; }

std::string WithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionDot(path))); }

std::string WithTavlinExtension(std::string_view path) {
  if (!HasFileExtension(path)) return std::string(path);
  return WithoutExtension(path) + ".tvl";
}

bool IsDocumentExtension(std::string_view path) {
  const std::string extension = FileExtension(path);
  return EqualIgnoringCase(extension, "tvl") || EqualIgnoringCase(extension, "cda");
}

}  // namespace tavlin
