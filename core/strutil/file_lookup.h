#pragma once
// File names on a case-sensitive file system, for data that was named on one that was
// not: labels name their tables in upper case while the copy on disk is lower case, and
// paths read from older documents use '\' as the separator.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// The extension of a path is that of its file name only (after the last '/' or '\'): a
// dotted folder ("run.v2/", "~/.cache/", "tmp.d/") never gives a path its extension, and
// cutting at the last '.' of the whole path would cut into the folder.
// The file name's extension without its '.', "" when the name has none.
std::string FileExtension(std::string_view path);
bool HasFileExtension(std::string_view path);
// The path with its file name's extension, when it has one, removed.
std::string WithoutExtension(std::string_view path);

// The path with every '\' turned into '/'.
std::string PathWithSlashes(std::string_view path);

// ASCII letters compared without regard to case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The path as it exists on disk: each part that does not exist as written is replaced by
// the entry of its folder that equals it ignoring case. The path unchanged when no such
// entry exists.
std::string FindPathIgnoringCase(const std::string& path);

// The existing regular file `base` + `extension`: the name exactly as given, else with the
// extension in the other case, else any file whose path matches ignoring case.
std::optional<std::filesystem::path> FindFileAnyCase(const std::string& base, std::string_view extension);

}  // namespace tavlin
