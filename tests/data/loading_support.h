#pragma once
// What the loading tests share: a data set on a file with scripted prompts, progress and
// dialogs, and a look at a field's loaded values.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/import_dialogs.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "tests/support/forwarding_progress.h"

namespace tavlin::test {

// Import dialogs that record their calls and answer with what the test set.
class ScriptedImportDialogs : public ImportDialogs {
 public:
  bool EditDelimiters(DelimiterSettings& settings) override {
    ++delimiterCalls;
    if (!delimiterAnswer) return false;
    settings = *delimiterAnswer;
    return true;
  }
  void EditDataTypes(std::vector<std::unique_ptr<CTavlinField>>& fields, const COptions&) override {
    ++dataTypeCalls;
    if (editTypes) editTypes(fields);
  }
  int delimiterCalls = 0;
  int dataTypeCalls = 0;
  std::unique_ptr<DelimiterSettings> delimiterAnswer;
  std::function<void(std::vector<std::unique_ptr<CTavlinField>>&)> editTypes;
};

struct LoadingHarness {
  LoadingHarness() : services(prompter, options) {
    services.SetImportDialogs(dialogs);
    services.SetProgressFactory([this] { return std::make_unique<ForwardingProgress>(progress); });
  }
  // A data set for the file, numbered `number`, with the data-type step off.
  std::unique_ptr<CTavlinData> Open(const std::filesystem::path& path, int number = 1) {
    auto data = std::make_unique<CTavlinData>(options);
    data->DataNumber = number;
    data->SetDataPath(path.string());
    data->PromptTypes = 0;
    return data;
  }
  ScriptedPrompter prompter;
  COptions options;
  ScriptedImportDialogs dialogs;
  DataServices services;
  HeadlessProgress progress;
};

inline std::vector<double> Loaded(const CTavlinField& field) {
  return std::vector<double>(field.Values(), field.Values() + field.DataPoints);
}

inline std::vector<std::string> FieldNames(const CTavlinData& data) {
  std::vector<std::string> names;
  for (const auto& field : data.Fields) names.push_back(field->Name);
  return names;
}

}  // namespace tavlin::test
