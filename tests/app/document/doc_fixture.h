#pragma once
// What the document tests share: a headless host over scripted prompts and the default
// settings, an empty document over it, a copy of the example day, the values of a field and
// the names in a folder.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

struct DocHost {
  DocHost() : host(DataServices(prompts, options)) {}
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host;
};

// Copies the example day's flatfile into the folder (made when missing); its header's path.
inline std::filesystem::path CopyExampleDay(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const char* name : {"mag_day.ffh", "mag_day.ffd"}) {
    std::filesystem::copy_file(SourcePath("examples/data") / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return folder / "mag_day.ffh";
}

// The names in a folder, sorted: what a save left beside its file.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<double> ValuesOf(const CTavlinDoc& doc, const std::string& name) {
  const CTavlinField* field = doc.Data.FindField(name);
  if (!field || !field->Values()) return {};
  return std::vector<double>(field->Values(), field->Values() + field->DataPoints);
}

// An empty document over that host.
struct DocFixture : DocHost {
  CTavlinDoc doc{host};
};

}  // namespace tavlin::test
