#pragma once
// Finding the file of a base name and extension on a case-sensitive file system, where
// the files were named on one that was not.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// The existing file `base` + `extension`: the name exactly as given, else the same name
// with the extension in the other case, else any file of the base name's folder whose
// name matches ignoring ASCII case.
std::optional<std::filesystem::path> FindFileAnyCase(const std::string& base, std::string_view extension);

}  // namespace tavlin
