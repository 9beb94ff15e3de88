/*
 * Resolves file names against the disk and cuts paths into name and extension by text alone.
 * FindFileAnyCase tries the cheap exact spellings first and falls back to FindPathIgnoringCase,
 * which walks the path from its root and lists a folder only where a part is missing as written.
 * The disk is queried afresh on each call, and file system errors count as "not found" instead of
 * being thrown.
 */
#include "core/strutil/file_lookup.h"

#include <algorithm>
#include <system_error>

#include "core/strutil/strutil.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The extension with its letters turned to the other case (upper when it has none).
std::string OtherCase(std::string_view extension) {
  // One upper-case letter is enough to choose lower case: ".Tab" gives ".tab", and ".tab" gives
  // ".TAB".
  const bool upper = std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string result(extension);
  std::transform(result.begin(), result.end(), result.begin(), upper ? ascii_lower : ascii_upper);
  return result;
}

// The entry of `folder` named `part` ignoring case, or `folder / part` when none is.
fs::path EntryIgnoringCase(const fs::path& folder, const fs::path& part) {
  std::error_code error;
  // An empty folder is the start of a relative path, so the current directory is listed; the
  // result is still built on `folder` and stays relative.
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (EqualIgnoringCase(entries->path().filename().string(), part.string())) {
      return folder / entries->path().filename();
    }
  }
  return folder / part;
}

// The position of the file name's '.' that starts the extension; npos when there is none.
size_t ExtensionDot(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // In "run.v2/data" the name starts at 7 and the last '.' is at 3, so there is no extension.
  return dot == std::string_view::npos || dot < name_start ? std::string_view::npos : dot;
}

}  // namespace

std::string FileExtension(std::string_view path) {
  const size_t dot = ExtensionDot(path);
  // For "name." this is "" although HasFileExtension is true.
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

bool HasFileExtension(std::string_view path) { return ExtensionDot(path) != std::string_view::npos; }

// With no extension the count is npos, which keeps the whole path.
std::string WithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionDot(path))); }

std::string PathWithSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths turn the prefix test into a full comparison.
  return a.size() == b.size() && starts_with_ignoring_case(a, b);
}

std::string FindPathIgnoringCase(const std::string& path) {
  if (Exists(path)) return path;
  const fs::path wanted(path);
  fs::path found = wanted.root_path();
  for (const fs::path& part : wanted.relative_path()) {
    fs::path candidate = found / part;
    // An exact name wins over one that differs in case.
    if (!Exists(candidate)) candidate = EntryIgnoringCase(found, part);
    if (!Exists(candidate)) return path;
    found = std::move(candidate);
  }
  return found.string();
}

std::optional<fs::path> FindFileAnyCase(const std::string& base, std::string_view extension) {
  if (base.empty()) return std::nullopt;
  for (const std::string& candidate : {base + std::string(extension), base + OtherCase(extension)}) {
    if (IsRegularFile(candidate)) return fs::path(candidate);
  }
  const fs::path found = FindPathIgnoringCase(base + std::string(extension));
  // Checked again because FindPathIgnoringCase hands back its input when nothing matches, and may
  // find a folder.
  if (IsRegularFile(found)) return found;
  return std::nullopt;
}

}  // namespace tavlin
