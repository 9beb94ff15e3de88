// The records a text load stored are exactly what every consumer of its fields gets: the
// data flow's feed (through a pass-through fitting into a capture), a CSV export, a
// document saved with its data and the statistics of a trace. The load made room for more
// (lines that held comments or bad records, a cancel, a file cut short while it was read),
// and none of that room may come out as data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/data_flow_session.h"
#include "app/commands/trace_commands.h"
#include "app/document/doc_commands.h"
#include "app/document/doc_commands_export.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/data_flow_fixture.h"
#include "tests/data/load_test_files.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct LoadCase {
  const char* name;
  std::string text;
  int cancelAtCheck = 0;  // 0: none
  bool shrinkAtFirstCheck = false;
  std::function<bool(int64_t)> recordsAre;  // the records the load stores
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// What a consumer got: every value of the field, as far as its array goes.
std::vector<double> ValuesOf(const CTavlinField* field) {
  return field ? std::vector<double>(field->Values(), field->Values() + field->ValueCount()) : std::vector<double>();
}

// A document over the test fittings whose one data set is the loaded file.
struct LoadedRecords : test::DataFlowDocument, ::testing::WithParamInterface<LoadCase> {
  test::TempDir dir;
  HeadlessProgress progress;
  fs::path path;
  CTavlinData* data = nullptr;

  void Load(const fs::path& folder, const LoadCase& c) {
    path = folder / "mag.csv";
    test::WriteDatedFile(path, c.text);
    options.MaxErrors = 1000;
    progress.CancelAtCheck(c.cancelAtCheck);
    prompter.QueueAnswer(PromptAnswer::Yes);
    host.Services().SetProgressFactory([this, shrink = c.shrinkAtFirstCheck] {
      auto changing = std::make_unique<test::ChangingProgress>(progress, [this, shrink] {
        if (shrink) test::ChangeFile(path, test::FileChange::kShrunk, "");
      });
      changing->AtCheck(1);
      return changing;
    });
    data = doc.AppendDataSet(path.string());
    data->PromptTypes = 0;
    data->AsciiFieldDelim = ",";
    ASSERT_EQ(data->ReadColumnNames(doc.Services(), true), 1);
    ASSERT_EQ(data->LoadData(doc.Services(), "", -1, -1), 1);
    // The loads after it (the capture, the saved document) change nothing.
    host.Services().SetProgressFactory([] { return std::make_unique<NullProgress>(); });
  }

  // The stored values of V: record i holds i / 4.
  void ExpectStoredValues(const std::vector<double>& values) const {
    ASSERT_EQ(static_cast<int64_t>(values.size()), data->RecordCount);
    int64_t wrong = 0;
    for (size_t i = 0; i < values.size(); ++i) wrong += values[i] != static_cast<double>(i) / 4;
    EXPECT_EQ(wrong, 0);
  }

  std::vector<double> Captured() {
    DataFlowSession session(doc, options);
    session.Initialise();
    const CRVNFitting* passthrough = session.engine().FindFitting("passthrough");
    EXPECT_NE(passthrough, nullptr);
    if (passthrough == nullptr) return {};
    session.AddFromCatalogue(*passthrough);
    HeadlessProgress running;
    EXPECT_TRUE(session.Run(running));
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!session.Tick(show)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the run did not end";
        return {};
      }
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(shown.size(), 1u);
    if (shown.empty()) return {};
    const CTavlinData& captured = *shown.back()->Data.Data.front();
    EXPECT_EQ(captured.RecordCount, data->RecordCount);
    EXPECT_NE(captured.FindField("V"), nullptr);
    return ValuesOf(captured.FindField("V"));
  }

  // The V column of a CSV export (after its line of names).
  std::vector<double> Exported(const fs::path& folder) {
    const std::string exported = (folder / "export.csv").string();
    TextExportOptions csv;
    csv.separator = ",";
    EXPECT_TRUE(ExportFieldsAsText({data->FindField("T"), data->FindField("V")}, csv, exported, prompter));
    std::istringstream lines(test::ReadFileBytes(exported));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "T,V");
    std::vector<double> values;
    while (std::getline(lines, line)) values.push_back(parse_leading_double(line.substr(line.find(',') + 1), -1));
    return values;
  }

  // V as a document saved with its data reads it back, once the data file is gone.
  std::vector<double> SavedWithData(const fs::path& folder) {
    ScriptedCommandPort port;
    port.portions.push_back(1);  // every field
    host.savePaths.push_back((folder / "saved.tvl").string());
    EXPECT_TRUE(SaveWithData(doc, port));
    fs::remove(path);
    CTavlinDoc reopened(host);
    EXPECT_TRUE(reopened.OnOpenDocument((folder / "saved.tvl").string()));
    EXPECT_NE(reopened.Data.FindField("V"), nullptr);
    return ValuesOf(reopened.Data.FindField("V"));
  }

  // The statistics of a trace of V whose plotted records reach far past the data.
  StatisticsRow Statistics() {
    CTavlinTrace* trace = doc.Page.AddPanel()->AddTraceByNames("T", "V", "", "");
    trace->FirstPoint = 0;
    trace->LastPoint = 10'000'000;
    const auto rows = TraceStatistics(doc, doc.Page.Panels.back().get());
    EXPECT_TRUE(rows && rows->size() == 1u);
    return rows && !rows->empty() ? rows->front() : StatisticsRow{};
  }
};

TEST_P(LoadedRecords, EveryConsumerGetsExactlyTheStoredRecords) {
  const LoadCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load(dir.path(), c));
  const int64_t stored = data->RecordCount;
  EXPECT_TRUE(c.recordsAre(stored)) << stored;
  ExpectStoredValues(ValuesOf(data->FindField("V")));

  ExpectStoredValues(Captured());
  ExpectStoredValues(Exported(dir.path()));
  const StatisticsRow row = Statistics();
  EXPECT_EQ(row.points, std::to_string(stored));
  EXPECT_EQ(row.average, format_text("%g", static_cast<double>(stored - 1) / 8));  // the mean of i / 4
  EXPECT_EQ(row.maximum, format_text("%g", static_cast<double>(stored - 1) / 4));
  ExpectStoredValues(SavedWithData(dir.path()));
}

std::vector<LoadCase> Cases() {
  std::mt19937 random(48);
  const int cancelCheck = std::uniform_int_distribution<int>(2, 60)(random);
  return {
      {"CommentAndBadLinesSkipped", test::RecordsCsv(1000, {.noteEvery = 3, .badEvery = 20}), 0, false,
       [](int64_t n) { return n == 1000; }},
      {"Cancelled", test::RecordsCsv(20'000), cancelCheck, false, [](int64_t n) { return n > 0 && n < 20'000; }},
      // 12 MB: more than the reading runs ahead of the first check.
      {"CutShortWhileRead", test::RecordsCsv(120'000, {.lineBytes = 100}), 0, true,
       [](int64_t n) { return n > 0 && n < 120'000; }},
  };
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadedRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavlin
