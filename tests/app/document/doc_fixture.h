#pragma once
// What the document tests share: a headless host over scripted prompts and the default
// settings, an empty document over it, a copy of the example day and a document saved over
// it, the values of a field and the names in a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// A document over the example day in folder/data, saved as folder/day.tvl.
inline std::filesystem::path SaveDayDocument(const std::filesystem::path& folder,
                                             const std::function<void(CTavlinDoc&)>& edit = {}) {
  CopyExampleDay(folder / "data");
  DocHost f;
  CTavlinDoc doc(f.host);
  EXPECT_TRUE(doc.OnOpenDocument((folder / "data" / "mag_day.ffh").string()));
  if (edit) edit(doc);
  EXPECT_TRUE(doc.OnSaveDocument((folder / "day.tvl").string()));
  return folder / "day.tvl";
}

// Makes a save keep the values of the first data set in the document, as Save with data does.
inline void KeepValuesInDocument(CTavlinDoc& doc) {
  doc.InternalData = 1;
  for (const auto& field : doc.Data.Data.front()->Fields) field->IsInternal = 1;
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
