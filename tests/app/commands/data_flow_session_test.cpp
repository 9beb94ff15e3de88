#include "app/commands/data_flow_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/settings/app_settings.h"
#include "core/flatfile/flatfile.h"
#include "dataflow/rvn_stream.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "tests/app/commands/data_flow_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNoCaptureMessage =
    "There is no suitable fitting for capturing output.\n"
    "Check your installation of the RVN to make sure all write fittings are installed.";

using test::AddDataSet;
using test::ScopedVariable;

// A document of two data sets, 100 and 60 records, fed through the test fittings and
// the shipped capture fitting.
struct FlowFixture : test::DataFlowDocument {
  FlowFixture() {
    AddDataSet(doc, 100, 1.0e9, 0.0);
    AddDataSet(doc, 60, 2.0e9, 1000.0);
  }

  void AddFromCatalogue(DataFlowSession& session, const char* name) {
    const CRVNFitting* fitting = session.engine().FindFitting(name);
    ASSERT_NE(fitting, nullptr) << name;
    session.AddFromCatalogue(*fitting);
  }

  // Runs the blue print and ticks until the run has ended.
  void RunToEnd(DataFlowSession& session) {
    HeadlessProgress progress;
    ASSERT_TRUE(session.Run(progress));
    WaitForEnd(session);
  }
  void WaitForEnd(DataFlowSession& session) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!session.Tick(show)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not end";
      std::this_thread::sleep_for(10ms);
    }
  }
};

TEST_F(FlowFixture, CaptureOpensANumberedDocumentJoiningDataSetsByRecord) {
  host.SetDocumentCounter(4);
  DataFlowSession session(doc, options);
  session.Initialise();
  ASSERT_NE(session.capture_fitting(), nullptr);
  AddFromCatalogue(session, "passthrough");
  RunToEnd(session);
  EXPECT_TRUE(prompter.texts().empty());
  ASSERT_EQ(shown.size(), 1u);
  const CTavlinDoc& captured = *shown.front();
  EXPECT_EQ(captured.GetTitle(), "Document4");
  EXPECT_EQ(captured.GetPathName(), "Document4.tvl");
  EXPECT_EQ(host.dataFileText, "* Internal *");  // held in memory: not the capture file, which is gone
  ASSERT_EQ(captured.Data.Data.size(), 1u);
  const CTavlinData& data = *captured.Data.Data.front();
  // The second data set's fields keep columns of their own.
  std::vector<std::string> names;
  for (const auto& field : data.Fields) names.push_back(field->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"TIME", "BX", "TIME1", "BX1"}));
  EXPECT_EQ(data.RecordCount, 100);
  const double* bx = data.FindField("BX")->Values();
  const double* bx1 = data.FindField("BX1")->Values();
  const double* time1 = data.FindField("TIME1")->Values();
  EXPECT_EQ(bx[99], 99.0);
  EXPECT_EQ(bx1[0], 1000.0);
  EXPECT_EQ(bx1[59], 1059.0);
  EXPECT_EQ(time1[59], 2.0e9 + 59.0);
  for (int i = 60; i < 100; ++i) {
    EXPECT_GE(bx1[i], kRVNMissingValue) << i;
    EXPECT_GE(time1[i], kRVNMissingValue) << i;
  }
  // Laid out through the layout dialog; the capture fitting left the blue print again.
  EXPECT_FALSE(captured.Page.Panels.empty());
  ASSERT_EQ(session.engine().BluePrintCount(), 1u);
  EXPECT_EQ(session.engine().blue_print().front()->name, "passthrough");
  EXPECT_FALSE(flatfile_exists(session.capture_path()));
}

// The program as ./run.sh builds it (test.sh names it in TAVLIN_INSTALLED_PROGRAM) runs
// its capture fitting from the folder beside it: Run with Capture checked, as a new
// install has it, opens the captured document.
TEST_F(FlowFixture, TheInstalledProgramCapturesThroughTheFittingBuiltBesideIt) {
  const char* program = std::getenv("TAVLIN_INSTALLED_PROGRAM");
  if (!program || !*program) GTEST_SKIP() << "no installed program named (test.sh sets TAVLIN_INSTALLED_PROGRAM)";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  options.FittingPaths = {FittingFolderBeside(program), TAVLIN_TEST_FITTINGS_DIR};
  DataFlowSession session(doc, options);
  session.Initialise();
  ASSERT_NE(session.capture_fitting(), nullptr) << "no capture fitting in " << FittingFolderBeside(program);
  EXPECT_EQ(std::filesystem::path(session.capture_fitting()->executable).parent_path(),
            std::filesystem::path(FittingFolderBeside(program)));
  AddFromCatalogue(session, "passthrough");
  RunToEnd(session);
  EXPECT_TRUE(prompter.texts().empty());
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown.front()->Data.Data.size(), 1u);
  EXPECT_EQ(shown.front()->Data.Data.front()->RecordCount, 100);
}

// The marker and page commands hand in the records of an interval: those are fed, not
// the document's.
TEST_F(FlowFixture, ASubsetIsFedInsteadOfTheDocument) {
  CTavlinDoc holder(host);
  AddDataSet(holder, 5, 3.0e9, 500.0);
  DataFlowSession session(doc, options);
  session.UseSubset(holder.Data);
  session.Initialise();
  AddFromCatalogue(session, "passthrough");
  RunToEnd(session);
  ASSERT_EQ(shown.size(), 1u);
  const CTavlinData& data = *shown.front()->Data.Data.front();
  EXPECT_EQ(data.RecordCount, 5);
  EXPECT_EQ(data.Fields.size(), 2u);
  EXPECT_EQ(data.FindField("BX")->Values()[4], 504.0);
}

TEST_F(FlowFixture, TheFeedPadsShorterDataSetsWithTheMissingValue) {
  test::TempDir dir;
  const std::string path = (dir / "fed.rvn").string();
  {
    CRVNStream out;
    out.ParseArguments("_DATAIN=-1 _DATAOUT=" + path);
    out.AddBluePrintLine("Tavlin");
    const std::vector<FeedColumn> columns = AddFeedColumns(out, {doc.Data.Data[0].get(), doc.Data.Data[1].get()});
    ASSERT_EQ(FeedRecordCount(columns), 100);
    ASSERT_TRUE(out.WriteHeader());
    for (int64_t i = 0; i < 100; ++i) ASSERT_TRUE(WriteFeedRecord(out, columns, i));
    ASSERT_TRUE(out.EndData());
  }
  CRVNStream in;
  in.ParseArguments("_DATAIN=" + path + " _DATAOUT=-1");
  ASSERT_TRUE(in.ReadHeader());
  ASSERT_EQ(in.columns().size(), 4u);
  EXPECT_EQ(in.columns()[0].type, RVNColumnType::kTime);
  EXPECT_EQ(in.columns()[3].type, RVNColumnType::kDouble);
  EXPECT_EQ(in.columns()[3].units, "nT");
  int64_t records = 0;
  int64_t wrong = 0;
  while (in.ReadRecord() == CRVNStream::ReadResult::kRecord) {
    const double i = static_cast<double>(records);
    wrong += in.GetValue("BX") != i;
    wrong += records < 60 ? in.GetValue("BX1") != 1000.0 + i : !in.IsMissing("BX1");
    wrong += records < 60 ? in.IsMissing("TIME1") : in.GetValue(size_t{2}) != kRVNMissingValue;
    ++records;
  }
  EXPECT_EQ(records, 100);
  EXPECT_EQ(wrong, 0);
}

// A spectrum (several values per record) beside a plain field feeds its records, each
// with its first value, not its values one after the other as records.
TEST_F(FlowFixture, AFieldOfSeveralValuesPerRecordFeedsItsRecords) {
  constexpr int64_t kRecords = 4, kElements = 3;
  CTavlinData spectrum;
  spectrum.RecordCount = kRecords;
  auto values = std::make_unique<double[]>(kRecords * kElements);
  for (int64_t i = 0; i < kRecords * kElements; ++i) values[i] = static_cast<double>(i);
  spectrum.AddElementFieldWithValues("POWER", "nT^2/Hz", kRecords, kElements, std::move(values), 0);

  test::TempDir dir;
  const std::string path = (dir / "fed.rvn").string();
  {
    CRVNStream file;
    file.ParseArguments("_DATAIN=-1 _DATAOUT=" + path);
    file.AddBluePrintLine("Tavlin");
    const std::vector<FeedColumn> fed = AddFeedColumns(file, {&spectrum});
    ASSERT_EQ(FeedRecordCount(fed), kRecords);
    ASSERT_TRUE(file.WriteHeader());
    for (int64_t i = 0; i < FeedRecordCount(fed); ++i) ASSERT_TRUE(WriteFeedRecord(file, fed, i));
    ASSERT_TRUE(file.EndData());
  }
  CRVNStream in;
  in.ParseArguments("_DATAIN=" + path + " _DATAOUT=-1");
  ASSERT_TRUE(in.ReadHeader());
  std::vector<double> read;
  while (in.ReadRecord() == CRVNStream::ReadResult::kRecord) read.push_back(in.GetValue("POWER"));
  EXPECT_EQ(read, (std::vector<double>{0, 3, 6, 9}));
}

TEST_F(FlowFixture, WithoutACaptureFittingTheRunSaysSoAndStillRuns) {
  options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR};
  DataFlowSession session(doc, options);
  session.Initialise();
  EXPECT_EQ(session.capture_fitting(), nullptr);
  AddFromCatalogue(session, "passthrough");
  RunToEnd(session);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNoCaptureMessage});
  EXPECT_EQ(session.engine().run_state(), RVNRunState::kFinished);
  EXPECT_TRUE(shown.empty());
}

// The capture goes to a private folder in the temporary folder or, when that cannot be
// written, in the user's cache folder; it lands there also when the folder's path holds a
// dot (the cache folder's default place under the home has the dot of ".cache"), a quote
// or a blank, and, when the temporary folder fails after the capture folder was made
// there, in the spare the session keeps in the cache folder. When no folder can hold it
// the run says so, naming both folders, and goes on without capturing. (Paths below a
// regular file and /proc cannot be written even by root.)
TEST_F(FlowFixture, TheCaptureLandsInItsFolderOrTheCacheFolderAndSaysWhenNoFolderCanHoldIt) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "file", "");
  std::filesystem::create_directories(dir / "tmp.d");
  std::filesystem::create_directories(dir / "tmp \"d");
  const std::string below_a_file = (dir / "file" / "tmp").string();
  const std::string cache = (dir / "cache").string();
  const std::string cache_below_a_file = (dir / "file" / "cache").string();
  const std::string dotted = (dir / "tmp.d").string();
  const std::string home = (dir / "home").string();
  struct Case {
    const char* name;
    std::string temporary;
    std::optional<std::string> cache;  // none: the default under the home
    std::string capture_folder;        // where the capture file is first meant to go
    bool folder_fails = false;         // the capture folder made in the temporary folder goes
    std::string message = "";          // none: captured
  };
  const Case cases[] = {
      {"temporary folder read-only", "/proc", cache, cache + "/tavlin/rvn"},
      {"temporary folder below a file", below_a_file, cache, cache + "/tavlin/rvn"},
      {"temporary folder with a dot", dotted, std::nullopt, dotted + "/rvn"},
      {"temporary folder with a quote and a blank", (dir / "tmp \"d").string(), cache,
       (dir / "tmp \"d" / "rvn").string()},
      {"default cache folder", "/proc", std::nullopt, home + "/.cache/tavlin/rvn"},
      {"temporary folder fails after the capture folder was made", dotted, std::nullopt, dotted + "/rvn", true},
      {"no folder at all", below_a_file, cache_below_a_file, "", false,
       "The captured output has no folder to go to: a folder can be made neither in the temporary folder \"" +
           below_a_file + "\" (Not a directory) nor in the cache folder \"" + cache_below_a_file +
           "/tavlin\" (Not a directory).\nThe blue print runs without capturing its output."},
  };
  ScopedVariable home_variable("HOME", home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable temporary("TMPDIR", c.temporary);
    ScopedVariable cache_home("XDG_CACHE_HOME", c.cache);
    prompter.Clear();
    shown.clear();
    DataFlowSession session(doc, options);
    session.Initialise();
    AddFromCatalogue(session, "passthrough");
    EXPECT_TRUE(session.capture_path().starts_with(c.capture_folder)) << session.capture_path();
    if (c.folder_fails) {
      const std::filesystem::path folder = std::filesystem::path(session.capture_path()).parent_path();
      std::filesystem::remove_all(folder);
      test::WriteFileBytes(folder, "");
    }
    RunToEnd(session);
    EXPECT_EQ(session.engine().run_state(), RVNRunState::kFinished);
    EXPECT_EQ(prompter.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
    EXPECT_EQ(shown.size(), c.message.empty() ? 1u : 0u);
    for (const auto& captured : shown) EXPECT_EQ(captured->Data.Data.front()->RecordCount, 100);
  }
}

// A capture folder that fills up while the capture is written there: the capture moves to
// the spare in the cache folder with every record written so far. The capture fitting
// runs in a user and mount namespace of its own in which its capture folder is a file
// system of 64 KiB. Its 200,000 records (3.2 MB) pass the fitting's write buffer (1 MiB),
// so the write that fails leaves some records on the full disk and the rest in memory.
struct LargeCapture : test::DataFlowDocument {
  static constexpr int64_t kRecords = 200000;
  LargeCapture() { AddDataSet(doc, kRecords, 1.0e9, 0.0); }
};

TEST_F(LargeCapture, AFolderThatFillsUpWhileTheCaptureIsWrittenHandsTheWholeCaptureToTheCache) {
  if (std::system("unshare -Urm true 2>/dev/null") != 0) GTEST_SKIP() << "no user namespaces to mount a small disk";
  test::TempDir dir;
  const std::filesystem::path wrapped = dir / "wrapped" / "write_flatfile";
  std::filesystem::create_directories(wrapped.parent_path());
  test::WriteFileBytes(wrapped,
                       std::string("#!/bin/sh\n") +
                           "for a; do case \"$a\" in OUTFILE=*) folder=$(dirname \"${a#OUTFILE=}\");; esac; done\n"
                           "exec unshare -Urm sh -c 'mount -t tmpfs -o size=64k none \"$1\" && shift && exec \"$@\"' "
                           "sh \"$folder\" " TAVLIN_FITTINGS_DIR "/write_flatfile \"$@\"\n");
  ::chmod(wrapped.c_str(), 0755);
  std::filesystem::create_directories(dir / "tmp");
  ScopedVariable temporary("TMPDIR", (dir / "tmp").string());
  ScopedVariable cache_home("XDG_CACHE_HOME", (dir / "cache").string());

  options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR, wrapped.parent_path().string()};
  DataFlowSession session(doc, options);
  session.Initialise();
  ASSERT_EQ(session.capture_fitting()->executable, wrapped.string());
  session.AddFromCatalogue(*session.engine().FindFitting("passthrough"));
  HeadlessProgress progress;
  ASSERT_TRUE(session.Run(progress));
  ASSERT_TRUE(test::WaitFor([&] { return session.Tick(show); }, 60s));
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
  ASSERT_EQ(shown.size(), 1u);
  const CTavlinData& captured = *shown.front()->Data.Data.front();
  ASSERT_EQ(captured.RecordCount, kRecords);
  const double* bx = captured.FindField("BX")->Values();
  int64_t wrong = 0;
  for (int64_t i = 0; i < kRecords; ++i) wrong += bx[i] != static_cast<double>(i);
  EXPECT_EQ(wrong, 0);
}

// When the capture's folder and its spare both fail, the fitting's message says why, in the
// system's words, for each.
TEST_F(FlowFixture, WhenTheSpareFailsTooTheMessageGivesTheSystemsReasons) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "tmp");
  ScopedVariable temporary("TMPDIR", (dir / "tmp").string());
  ScopedVariable cache_home("XDG_CACHE_HOME", (dir / "cache").string());
  DataFlowSession session(doc, options);
  session.Initialise();
  AddFromCatalogue(session, "passthrough");
  std::vector<std::string> captures;
  for (const std::filesystem::path& parent : {dir / "tmp", dir / "cache" / "tavlin"}) {
    for (const auto& entry : std::filesystem::directory_iterator(parent)) {
      captures.push_back((entry.path() / "rvn").string());
      std::filesystem::remove_all(entry.path());
      test::WriteFileBytes(entry.path(), "");
    }
  }
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures.front(), session.capture_path());
  RunToEnd(session);
  EXPECT_EQ(
      prompter.texts(),
      std::vector<std::string>{"The fitting \"write_flatfile\" failed (exit code 1).\nIts last messages:\n"
                               "write_flatfile: cannot make a scratch folder beside " +
                               captures[0] + ": Not a directory\nwrite_flatfile: cannot make a scratch folder beside " +
                               captures[1] + ": Not a directory\n"});
  EXPECT_TRUE(shown.empty());
}

// A fitting that is a shell script: `body`, then it reads its input to the end.
std::filesystem::path ScriptFitting(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& body) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / name;
  test::WriteFileBytes(path, "#!/bin/sh\n" + body + "\nexec cat <&3 >/dev/null\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// The pid a script wrote to the file, once it is there.
pid_t PidWrittenTo(const std::filesystem::path& file) {
  std::string text;
  test::WaitFor([&] {
    std::error_code error;
    text = std::filesystem::exists(file, error) ? test::ReadFileBytes(file) : "";
    return text.ends_with("\n");
  });
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// Gone for good: ended and reaped, not a zombie.
bool Gone(pid_t pid) { return test::ReadProcStat(pid).state == 0; }

// What a fitting starts that leaves its session, its group and its environment (or only
// the program's mark in it), or a daemon that forks twice, goes at the end of the run,
// and when the session goes in the middle of one: nothing is left running, and nothing a
// zombie.
TEST_F(FlowFixture, WhatAFittingLeavesBehindGoesWithTheRunAndWithTheSession) {
  test::TempDir dir;
  const std::string pid_file = (dir / "left.pid").string();
  // Holding none of the fitting's descriptors, nor the test's output.
  const std::string kDetached = "</dev/null >/dev/null 2>&1 3<&-";
  struct Case {
    const char* name;
    std::string start;  // starts the process left behind, its pid written to the pid file
  };
  const Case cases[] = {
      {"session and environment left", "setsid env -i sleep 1000 " + kDetached + " &\necho $! > '" + pid_file + "'"},
      {"program's mark taken out",
       "env -u TAVLIN_PROCESS_MARK setsid sleep 1000 " + kDetached + " &\necho $! > '" + pid_file + "'"},
      {"daemon forking twice", "env -i setsid sh -c 'sleep 1000 & echo $! > \"" + pid_file + "\"' " + kDetached + " &"},
  };
  options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR, (dir / "fittings").string()};
  for (const Case& c : cases) {
    for (const bool session_ends_first : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (session_ends_first ? ", session ended in the run" : ", run ended"));
      std::filesystem::remove(pid_file);
      ScriptFitting(dir / "fittings", "leaves", c.start + (session_ends_first ? "\nexec sleep 1000" : ""));
      pid_t left = -1;
      {
        DataFlowSession session(doc, options);
        session.Initialise();
        session.capture = false;
        AddFromCatalogue(session, "leaves");
        HeadlessProgress progress;
        ASSERT_TRUE(session.Run(progress));
        left = PidWrittenTo(pid_file);
        ASSERT_GT(left, 0);
        if (!session_ends_first) WaitForEnd(session);
      }
      EXPECT_TRUE(test::WaitFor([left] { return Gone(left); }, 5s)) << "state " << test::ReadProcStat(left).state;
      EXPECT_TRUE(test::ZombieChildren().empty());
    }
  }
  EXPECT_TRUE(prompter.texts().empty());
}

// A process the program started for reasons of its own (a help browser, say) carries the
// program's mark. Adopted during a run, it is kept, and reaped when it ends after the run,
// not left a zombie.
TEST_F(FlowFixture, WhatTheProgramStartedAndAdoptedInARunIsReapedWhenItEndsAfterTheRun) {
  MarkProgramEnvironment();
  const char* program_mark = std::getenv("TAVLIN_PROCESS_MARK");
  test::TempDir dir;
  const std::string pid_file = (dir / "kept.pid").string();
  ScriptFitting(dir / "fittings", "adopts",
                std::string("TAVLIN_PROCESS_MARK='") + (program_mark ? program_mark : "") +
                    "' setsid sleep 3 </dev/null >/dev/null 2>&1 3<&- &\necho $! > '" + pid_file + "'");
  options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR, (dir / "fittings").string()};
  DataFlowSession session(doc, options);
  session.Initialise();
  session.capture = false;
  AddFromCatalogue(session, "adopts");
  RunToEnd(session);
  const pid_t kept = PidWrittenTo(pid_file);
  ASSERT_GT(kept, 0);
  EXPECT_NE(test::ReadProcStat(kept).state, 0) << "ended with the run";
  EXPECT_TRUE(test::WaitFor([kept] { return Gone(kept); }, 10s)) << "state " << test::ReadProcStat(kept).state;
}

// At the descriptor limit a long blue print cannot start its fittings: the run stops at
// the first failure with one message in the system's words, not one per fitting, and
// what it started goes.
TEST_F(FlowFixture, ARunThatCannotStartItsFittingsStopsWithOneMessage) {
  DataFlowSession session(doc, options);
  session.Initialise();
  for (int k = 0; k < 300; ++k) AddFromCatalogue(session, "passthrough");
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit lowered = limit;
  lowered.rlim_cur = static_cast<rlim_t>(CountOpenDescriptors() + 24);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  HeadlessProgress progress;
  const bool ran = session.Run(progress);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_TRUE(ran);
  WaitForEnd(session);
  ASSERT_EQ(prompter.texts().size(), 1u) << prompter.texts().back();
  EXPECT_TRUE(prompter.texts().front().ends_with("Reason: Too many open files.\nThe blue print was stopped."))
      << prompter.texts().front();
  EXPECT_TRUE(session.engine().processes().empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(test::ZombieChildren().empty());
}

// Answers like ScriptedPrompter, and first lets the dialog's timer tick, as the event loop
// of a message box does.
struct TickingPrompter : ScriptedPrompter {
  std::function<void()> tick;
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override {
    if (tick) tick();
    return ScriptedPrompter::Ask(text, buttons, icon);
  }
};

// A message that Run shows before any fitting has started (here: no capture fitting) runs
// the dialog's timer: its tick must not take the run for ended, or the dialog would show
// "Idle" while the run goes on, and stop watching it, so that its fittings were never
// reaped.
TEST(DataFlowSessionRun, TheTimerTickingDuringAMessageOfRunDoesNotEndTheRun) {
  TickingPrompter prompter;
  COptions options;
  options.FittingPaths = {TAVLIN_TEST_FITTINGS_DIR};  // no capture fitting
  HeadlessDocumentHost host{DataServices(prompter, options)};
  CTavlinDoc doc{host};
  AddDataSet(doc, 10, 1.0e9, 0.0);
  DataFlowSession session(doc, options);
  session.Initialise();
  session.capture = true;
  const CRVNFitting* passthrough = session.engine().FindFitting("passthrough");
  ASSERT_NE(passthrough, nullptr);
  session.AddFromCatalogue(*passthrough);
  const DataFlowSession::ShowDocument show = [](std::unique_ptr<CTavlinDoc>) {};
  bool ended_at_a_message = false;
  prompter.tick = [&] { ended_at_a_message = session.Tick(show) || ended_at_a_message; };
  HeadlessProgress progress;
  ASSERT_TRUE(session.Run(progress));
  prompter.tick = nullptr;
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNoCaptureMessage});
  EXPECT_FALSE(ended_at_a_message);
  EXPECT_TRUE(session.running());
  EXPECT_TRUE(test::WaitFor([&] { return session.Tick(show); }, 30s)) << "the run was not seen to end";
  EXPECT_TRUE(session.engine().processes().empty());
  EXPECT_TRUE(test::ZombieChildren().empty());
}

TEST_F(FlowFixture, AnEmptyBluePrintRunsNothing) {
  DataFlowSession session(doc, options);
  session.Initialise();
  HeadlessProgress progress;
  EXPECT_FALSE(session.Run(progress));
  EXPECT_FALSE(session.running());
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"No blue print is defined."});
}

TEST_F(FlowFixture, AFailingFittingIsReported) {
  DataFlowSession session(doc, options);
  session.Initialise();
  AddFromCatalogue(session, "exit_early");
  RunToEnd(session);
  ASSERT_EQ(prompter.texts().size(), 1u);  // the failure, not also the missing capture
  EXPECT_NE(prompter.texts().front().find("The fitting \"exit_early\" failed (exit code 3)."), std::string::npos);
}

// The message names the fitting and shows the last lines it wrote to its standard error.
TEST_F(FlowFixture, AFailureShowsTheFittingsLastMessages) {
  test::TempDir dir;
  const std::string script = (dir / "fails loudly").string();
  test::WriteFileBytes(script, "#!/bin/sh\necho 'reading the header' >&2\necho 'no column BZ' >&2\nexit 4\n");
  ::chmod(script.c_str(), 0755);
  DataFlowSession session(doc, options);
  session.Initialise();
  session.capture = false;
  session.engine().AddFitting("fails loudly", script, "COLUMN=BZ", true);
  RunToEnd(session);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The fitting \"fails loudly\" failed (exit code 4).\n"
                                                       "Its last messages:\nreading the header\nno column BZ\n"});
}

// An edit that a fitting before the chosen one breaks names that fitting and what it said.
TEST_F(FlowFixture, AFailedEditNamesTheFittingAndShowsItsLastMessages) {
  test::TempDir dir;
  const std::string script = (dir / "breaks").string();
  test::WriteFileBytes(script, "#!/bin/sh\necho 'breaks: no header for me' >&2\nexit 1\n");
  ::chmod(script.c_str(), 0755);
  DataFlowSession session(doc, options);
  session.Initialise();
  session.engine().AddFitting("breaks", script, "", true);
  AddFromCatalogue(session, "scale");
  session.engine().BluePrintFitting(1).arguments = "COLUMN=BX FACTOR=3";
  EXPECT_EQ(session.EditFitting(1, 30s, nullptr), RVNEditResult::kFailed);
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"The fitting \"breaks\" did not answer the edit; its arguments are unchanged.\n"
                                     "Its last messages:\nbreaks: no header for me\n"});
  EXPECT_EQ(session.engine().BluePrintFitting(1).arguments, "COLUMN=BX FACTOR=3");
}

// Cancel during a run: the fittings end, and a capture that is there is only partial,
// so it opens only when the user says so.
TEST_F(FlowFixture, AfterCancelAPartialCaptureOpensOnlyWhenChosen) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open);
    prompter.Clear();
    shown.clear();
    DataFlowSession session(doc, options);
    session.Initialise();
    AddFromCatalogue(session, "hang");
    HeadlessProgress progress;
    ASSERT_TRUE(session.Run(progress));
    EXPECT_EQ(session.engine().BluePrintCount(), 2u);
    prompter.QueueAnswer(PromptAnswer::Yes);
    EXPECT_FALSE(session.stopping());
    ASSERT_TRUE(session.AskToTerminate());
    EXPECT_TRUE(session.stopping());
    // What a capture fitting might have written before it was stopped.
    {
      FlatFilePtr file = flatfile_open_any(session.capture_path(), "w");
      ASSERT_TRUE(file);
      ASSERT_TRUE(flatfile_add_column(file.get(), "TIME", "TIME", "", 'T', 0, 0));
      ASSERT_TRUE(flatfile_add_column(file.get(), "X", "X", "", 'D', 0, 0));
      ASSERT_TRUE(flatfile_write_header(file.get()) && flatfile_write_columns(file.get()));
      flatfile_set_value(file.get(), 0, 1.0e9);
      flatfile_set_value(file.get(), 1, 7.0);
      ASSERT_TRUE(flatfile_write_record(file.get()));
      ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
    }
    prompter.QueueAnswer(open ? PromptAnswer::Yes : PromptAnswer::No);
    WaitForEnd(session);
    EXPECT_FALSE(session.stopping());
    const std::vector<std::string> asked = prompter.texts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "A blue print is currently running.\n\nCancel blue print?");
    EXPECT_NE(asked[1].find("incomplete"), std::string::npos);
    ASSERT_EQ(shown.size(), open ? 1u : 0u);
    if (open) {
      EXPECT_EQ(shown.front()->Data.FindField("X")->Values()[0], 7.0);
    }
    EXPECT_FALSE(flatfile_exists(session.capture_path()));
  }
}

// An edit that the fitting never answers ends at the bound with a message, and the
// arguments stay as they were.
TEST_F(FlowFixture, AnEditThatTakesTooLongIsStoppedAndSaysSo) {
  DataFlowSession session(doc, options);
  session.Initialise();
  AddFromCatalogue(session, "hang");
  session.engine().BluePrintFitting(0).arguments = "KEEP=1";
  EXPECT_EQ(session.EditFitting(0, 200ms, nullptr), RVNEditResult::kTimedOut);
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"The fitting \"hang\" did not finish its edit in time and was stopped."});
  EXPECT_EQ(session.engine().BluePrintFitting(0).arguments, "KEEP=1");
}

// A fitting that never reads: the feed fills the pipe and waits; Cancel in the progress
// must end the feed and the fitting, and the run then ends quietly.
TEST_F(FlowFixture, CancelDuringTheFeedStopsAFittingThatDoesNotRead) {
  AddDataSet(doc, 200000, 3.0e9, 0.0);  // megabytes: far more than a pipe holds
  DataFlowSession session(doc, options);
  session.Initialise();
  session.capture = false;
  AddFromCatalogue(session, "hang");
  HeadlessProgress progress;
  progress.CancelAtCheck(5);
  ASSERT_TRUE(session.Run(progress));
  EXPECT_GE(progress.checks(), 5);
  WaitForEnd(session);
  EXPECT_TRUE(prompter.texts().empty());
  EXPECT_TRUE(shown.empty());
}

// The edit exchange is fed the header a run would send.
TEST_F(FlowFixture, EditingAFittingSendsTheDocumentColumns) {
  DataFlowSession session(doc, options);
  session.Initialise();
  AddFromCatalogue(session, "passthrough");
  HeadlessProgress progress;
  ASSERT_EQ(session.EditFitting(0, 30s, &progress), RVNEditResult::kEdited);
  const std::vector<std::string>& header = session.engine().edit_header();
  EXPECT_NE(std::find(header.begin(), header.end(), "COLUMN=BX1"), header.end());
  EXPECT_NE(std::find(header.begin(), header.end(), "TYPE=TIME"), header.end());
  ASSERT_FALSE(session.engine().edit_blue_print().empty());
  EXPECT_EQ(session.engine().edit_blue_print().front(), "Tavlin");
}

TEST_F(FlowFixture, TemplateCopiesTheLayoutOfTheDocument) {
  doc.Page.AddPanel(std::make_unique<CTavlinPanel>(doc.Page.Settings()));
  options.BluePrintTemplate = 1;
  DataFlowSession session(doc, options);
  session.Initialise();
  EXPECT_TRUE(session.use_template);
  AddFromCatalogue(session, "passthrough");
  RunToEnd(session);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->Page.Panels.size(), 1u);
  EXPECT_EQ(shown.front()->GetTitle(), "Document1");
}

TEST_F(FlowFixture, CapturedFieldsGoToTheDataSetTheirNumberNames) {
  CTavlinDoc target(host);
  CTavlinData loaded;
  loaded.DataNumber = 1;
  for (const char* name : {"TIME", "3:BX", "BY"}) {
    loaded.AddFieldWithValues(name, "", 2, std::make_unique<double[]>(2), 0);
  }
  DistributeCapturedFields(loaded, target);
  ASSERT_EQ(target.Data.Data.size(), 2u);
  const CTavlinData& third = *target.Data.Data[1];
  EXPECT_EQ(third.DataNumber, 3);
  EXPECT_EQ(third.FileName, "Calculated3");
  ASSERT_EQ(third.Fields.size(), 1u);
  EXPECT_EQ(third.Fields.front()->Name, "3:BX");
  EXPECT_EQ(target.Data.Data[0]->Fields.size(), 2u);
  EXPECT_NE(target.Data.FindField("3:BX"), nullptr);
  EXPECT_TRUE(loaded.Fields.empty());
}

// Delete, Left and Right on a blue print of three: the selection each leaves.
TEST_F(FlowFixture, EditingTheBluePrintKeepsASensibleSelection) {
  struct Case {
    const char* action;
    std::optional<size_t> selected;
    std::optional<size_t> after;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"delete", 1, 1, {"passthrough", "hang"}},
      {"delete", 2, 1, {"passthrough", "scale"}},
      {"delete", std::nullopt, std::nullopt, {"passthrough", "scale", "hang"}},
      {"left", 1, 0, {"scale", "passthrough", "hang"}},
      {"left", 0, 0, {"passthrough", "scale", "hang"}},
      {"right", 1, 2, {"passthrough", "hang", "scale"}},
      {"right", 2, 2, {"passthrough", "scale", "hang"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + (c.selected ? std::to_string(*c.selected) : "none"));
    DataFlowSession session(doc, options);
    session.Initialise();
    for (const char* name : {"passthrough", "scale", "hang"}) AddFromCatalogue(session, name);
    std::optional<size_t> after;
    if (std::string(c.action) == "delete") after = session.DeleteFitting(c.selected);
    if (std::string(c.action) == "left") after = session.MoveLeft(c.selected);
    if (std::string(c.action) == "right") after = session.MoveRight(c.selected);
    EXPECT_EQ(after, c.after);
    std::vector<std::string> order;
    for (const auto& fitting : session.engine().blue_print()) order.push_back(fitting->name);
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(FlowFixture, BluePrintFilesAndTheSaveQuestionOnClosing) {
  test::TempDir dir;
  const std::string saved = (dir / "chain.bp").string();
  options.BluePrintRecent = {"/old/one.bp"};
  {
    DataFlowSession session(doc, options);
    session.Initialise();
    EXPECT_EQ(session.blue_print_files(), std::vector<std::string>{"/old/one.bp"});
    AddFromCatalogue(session, "passthrough");
    ASSERT_TRUE(session.Save(saved));
    ASSERT_TRUE(session.Load(saved, true));  // merged into the current one: asked first
    EXPECT_EQ(session.engine().BluePrintCount(), 2u);
    prompter.Clear();
    prompter.QueueAnswer(PromptAnswer::No);
    session.Close({});
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Blue print has been modified.\nSave blue print?"});
  }
  EXPECT_EQ(options.BluePrintRecent, (std::vector<std::string>{"/old/one.bp", saved, saved}));
  EXPECT_EQ(test::ReadFileBytes(saved), "passthrough \r\n");

  // OK drops the blue print without asking and keeps the check boxes.
  prompter.Clear();
  DataFlowSession session(doc, options);
  session.Initialise();
  AddFromCatalogue(session, "passthrough");
  session.capture = false;
  session.AcceptAndClear();
  session.Close({});
  EXPECT_TRUE(prompter.texts().empty());
  EXPECT_EQ(options.BluePrintCapture, 0);
}

}  // namespace
}  // namespace tavlin
