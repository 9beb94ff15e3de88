/*
 * Finds a file on disk by a name whose letter case may differ from the one asked for. The two
 * likely spellings are tried first with a direct query, and the folder is read entry by entry only
 * when both fail. File system errors end in an empty result, not an exception.
 */
#include "core/flatfile/file_lookup.h"

#include <algorithm>
#include <system_error>

namespace tavlin {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a holds.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The extension with its letters turned to the other case of its first letter.
std::string OtherCase(std::string_view extension) {
  // One capital is enough to turn the whole extension to small letters: .DAT gives .dat, while
  // .ffh gives .FFH.
  const bool upper = std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string result(extension);
  std::transform(result.begin(), result.end(), result.begin(), upper ? AsciiLower : AsciiUpper);
  return result;
}

}  // namespace

std::optional<std::filesystem::path> FindFileAnyCase(const std::string& base, std::string_view extension) {
  if (base.empty()) return std::nullopt;
  for (const std::string& candidate : {base + std::string(extension), base + OtherCase(extension)}) {
    if (IsRegularFile(candidate)) return std::filesystem::path(candidate);
  }
  const std::filesystem::path wanted(base + std::string(extension));
  std::filesystem::path folder = wanted.parent_path();
  // The dot serves the scan alone. The result is built on the parent of the wanted name, so a bare
  // base name gives back a bare file name.
  if (folder.empty()) folder = ".";
  const std::string name = wanted.filename().string();
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::path& found = entries->path();
    if (EqualIgnoringCase(found.filename().string(), name) && IsRegularFile(found)) {
      return wanted.parent_path() / found.filename();
    }
  }
  return std::nullopt;
}

}  // namespace tavlin
