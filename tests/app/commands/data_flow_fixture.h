#pragma once
// A document for the data-flow tests: its data sets built in memory, its messages
// scripted, the catalogue over the test fittings and the shipped capture fitting, and the
// documents a capture opens kept in `shown`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/data_flow_session.h"
#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

// Appends a data set of `count` records: TIME (a time field from t0, one second apart)
// and BX = offset + i.
inline void AddDataSet(CTavlinDoc& doc, int64_t count, double t0, double offset) {
  auto data = std::make_unique<CTavlinData>();
  data->DataNumber = static_cast<int>(doc.Data.Data.size()) + 1;
  data->NeedsLoad = 0;
  data->RecordCount = count;
  auto times = std::make_unique<double[]>(static_cast<size_t>(count));
  auto values = std::make_unique<double[]>(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    times[i] = t0 + static_cast<double>(i);
    values[i] = offset + static_cast<double>(i);
  }
  data->AddFieldWithValues("TIME", "s", count, std::move(times), 0)->Type = 0;
  data->AddFieldWithValues("BX", "nT", count, std::move(values), 0);
  doc.Data.Data.push_back(std::move(data));
}

// Sets (or, given none, unsets) an environment variable for its lifetime, then puts the
// old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct DataFlowDocument : ::testing::Test {
  // A capture's spare folder goes to a cache folder of the test's own, not the user's.
  TempDir cache_home;
  ScopedVariable cache_variable{"XDG_CACHE_HOME", cache_home.path().string()};
  ScriptedPrompter prompter;
  COptions options;
  HeadlessDocumentHost host{DataServices(prompter, options)};
  CTavlinDoc doc{host};
  std::vector<std::unique_ptr<CTavlinDoc>> shown;
  const DataFlowSession::ShowDocument show = [this](std::unique_ptr<CTavlinDoc> captured) {
    shown.push_back(std::move(captured));
  };

  DataFlowDocument() {
    options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR, TAVLIN_FITTINGS_DIR};
    options.BluePrintTemplate = 0;
  }
};

}  // namespace tavlin::test
