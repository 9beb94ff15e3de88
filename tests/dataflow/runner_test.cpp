#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "core/flatfile/flatfile.h"
#include "dataflow/rvn_dataflow.h"
#include "dataflow/rvn_stream.h"
#include "dataflow/stream_feeder.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

std::string FakeFitting(const std::string& name) { return std::string(TAVLIN_TEST_FITTINGS_DIR) + "/" + name; }
std::string CaptureFitting() { return std::string(TAVLIN_FITTINGS_DIR) + "/write_flatfile"; }

// Polls until no process is listed (the dialog's timer does the same, once a second).
void PollUntilIdle(CRVNDataFlow& flow) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (flow.Poll() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(flow.processes().empty());
}

// The host's stream: TIME, BX, BY, BZ; record i holds t0 + i/128 and three values of
// i, with BZ missing in every seventh record.
constexpr double kStartTime = 1.3e9;
double Value(int64_t i, int component) { return std::sin(0.001 * static_cast<double>(i) + component) * 1000.0; }

bool WriteRecords(CRVNStream& stream, int64_t count) {
  stream.AddBluePrintLine("Tavlin");
  stream.AddColumn("TIME", "TIME", "s", "TIME", 8, 0);
  for (const char* name : {"BX", "BY", "BZ"}) stream.AddColumn(name, name, "nT", "DOUBLE", 8, 0);
  if (!stream.WriteHeader()) return false;
  for (int64_t i = 0; i < count; ++i) {
    stream.SetValue(size_t{0}, kStartTime + static_cast<double>(i) / 128.0);
    for (int k = 1; k <= 3; ++k) stream.SetValue(static_cast<size_t>(k), Value(i, k));
    if (i % 7 == 3) stream.SetMissing(3);
    if (!stream.WriteRecord()) return false;
  }
  return true;
}

struct Chain {
  ScriptedPrompter prompter;
  CRVNDataFlow flow{prompter};
  TempDir dir;
  std::string outfile = (dir / "captured").string();

  void AddFake(const std::string& name, const std::string& arguments = "") {
    flow.AddFitting(name, FakeFitting(name), arguments, true);
  }
  void AddCapture() {
    flow.AddFitting("write_flatfile", CaptureFitting(), "OUTFILE=" + outfile + " OVERWRITE=YES", true);
  }
  // Runs the blue print on `count` records; whether the host could write them all.
  bool Run(int64_t count) {
    StreamFeeder feeder(flow.RunBluePrintWithHostInput(),
                        [count](CRVNStream& stream) { return WriteRecords(stream, count); });
    const bool fed = feeder.Finish();
    PollUntilIdle(flow);
    return fed;
  }
};

// The captured flatfile holds the records with BX scaled by `factor`.
void ExpectCaptured(const std::string& outfile, int64_t count, double factor) {
  FlatFilePtr file = flatfile_open_any(outfile, "r");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->ncols(), 4u);
  EXPECT_EQ(*flatfile_column_name(file.get(), 1), "BX");
  EXPECT_EQ(flatfile_column_type(file.get(), 0), 'T');
  EXPECT_EQ(flatfile_row_count(file.get()), count);
  int64_t mismatches = 0;
  for (int64_t i = 0; i < count && flatfile_read_record(file.get()); ++i) {
    mismatches += flatfile_get_value(file.get(), 0) != kStartTime + static_cast<double>(i) / 128.0;
    mismatches += flatfile_get_value(file.get(), 1) != Value(i, 1) * factor;
    mismatches += flatfile_get_value(file.get(), 2) != Value(i, 2);
    const bool missing = i % 7 == 3;
    mismatches += (flatfile_is_missing(file.get(), 3) == 1) != missing;
    if (!missing) mismatches += flatfile_get_value(file.get(), 3) != Value(i, 3);
  }
  EXPECT_EQ(mismatches, 0);
  flatfile_close(file, kFlatFileAll);
}

TEST(Runner, ChainCapturesThreeRecordsExactly) {
  const int descriptors = CountOpenDescriptors();
  {
    Chain chain;
    chain.AddFake("passthrough");
    chain.AddFake("scale", "COLUMN=BX FACTOR=2");
    chain.AddCapture();
    EXPECT_TRUE(chain.Run(3));
    EXPECT_EQ(chain.flow.run_state(), RVNRunState::kFinished);
    EXPECT_TRUE(chain.prompter.texts().empty());
    ExpectCaptured(chain.outfile, 3, 2.0);
    // Only the flatfile itself is left: the scratch folder went.
    for (const auto& entry : std::filesystem::directory_iterator(chain.dir.path())) {
      EXPECT_EQ(entry.path().stem(), "captured") << entry.path();
    }
  }
  EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// Far more than the pipes between the processes buffer: nothing may wait on anything.
TEST(Runner, ChainDoesNotDeadlockOnDataLargerThanThePipes) {
  constexpr int64_t kRecords = 128 * 3600;  // an hour of 128 Hz data, 16 MB on the wire
  Chain chain;
  chain.AddFake("passthrough");
  chain.AddFake("scale", "COLUMN=BX FACTOR=-0.5");
  chain.AddCapture();
  EXPECT_TRUE(chain.Run(kRecords));
  ExpectCaptured(chain.outfile, kRecords, -0.5);
}

TEST(Runner, CaptureReplacesAnExistingFileOnlyWhenAskedTo) {
  Chain chain;
  chain.AddCapture();
  EXPECT_TRUE(chain.Run(5));
  ExpectCaptured(chain.outfile, 5, 1.0);
  EXPECT_TRUE(chain.Run(9));
  ExpectCaptured(chain.outfile, 9, 1.0);

  chain.flow.BluePrintFitting(0).arguments = "OUTFILE=" + chain.outfile;
  chain.Run(4);
  ExpectCaptured(chain.outfile, 9, 1.0);
}

TEST(Runner, MissingExecutableIsReportedAndTheNextFittingStillStarts) {
  const int descriptors = CountOpenDescriptors();
  {
    Chain chain;
    chain.flow.AddFitting("nowhere", "/no/such/folder/nowhere", "A=1", true);
    chain.AddCapture();
    chain.Run(3);
    EXPECT_EQ(chain.prompter.texts(),
              std::vector<std::string>{
                  "Unable to start '/no/such/folder/nowhere\nUsing the command: nowhere A=1 _DATAIN=3 _DATAOUT=4 "
                  "_MSGLOG=2 _CLOSE=-1 _CLOSE=-1 _FITTING_ID=1 _BP_LINE=0 _RUN_MODE=ACTIVE'\nReason: The specified "
                  "file or directory does not exist or cannot be found."});
    EXPECT_EQ(chain.flow.run_state(), RVNRunState::kFinished);  // the capture fitting ran and ended
    EXPECT_FALSE(flatfile_exists(chain.outfile));               // on an empty stream
  }
  EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

TEST(Runner, OneFittingReadsTheHostPipeAndWritesNoPipe) {
  Chain chain;
  chain.flow.AddFitting("alone", "/no/such/folder/alone", "", true);
  chain.Run(1);
  ASSERT_EQ(chain.prompter.texts().size(), 1u);
  EXPECT_NE(chain.prompter.texts()[0].find("Using the command: alone  _DATAIN=3 _DATAOUT=-1 _MSGLOG=2 "),
            std::string::npos)
      << chain.prompter.texts()[0];
  EXPECT_EQ(chain.flow.run_state(), RVNRunState::kIdle);  // nothing started
}

TEST(Runner, FittingThatExitsEarlyDoesNotTakeTheHostWithIt) {
  Chain chain;
  chain.AddFake("exit_early");
  EXPECT_FALSE(chain.Run(100000));  // the write into the closed pipe fails, nothing worse
  EXPECT_EQ(chain.flow.run_state(), RVNRunState::kFinished);
}

TEST(Runner, GarbageFromAFittingStopsTheNextOneCleanly) {
  Chain chain;
  chain.AddFake("garbage");
  chain.AddCapture();
  chain.Run(10);
  EXPECT_FALSE(flatfile_exists(chain.outfile));
}

TEST(Runner, TerminateEndsHangingFittingsAndPollReapsThem) {
  const int descriptors = CountOpenDescriptors();
  {
    Chain chain;
    chain.AddFake("hang");
    chain.AddFake("hang");
    UniqueFd host_input = chain.flow.RunBluePrintWithHostInput();
    ASSERT_TRUE(host_input.valid());
    ASSERT_EQ(chain.flow.processes().size(), 2u);
    EXPECT_EQ(chain.flow.run_state(), RVNRunState::kRunning);
    EXPECT_TRUE(chain.flow.Poll());
    chain.flow.TerminateAll();
    for (const auto& process : chain.flow.processes()) EXPECT_FALSE(process->running);
    PollUntilIdle(chain.flow);
    EXPECT_EQ(chain.flow.run_state(), RVNRunState::kFinished);
  }
  EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

struct EditChain : Chain {
  EditChain() {
    flow.edit_blue_print() = {"Tavlin"};
    flow.edit_header() = {"COLUMN=BX",      "TYPE=DOUBLE", "START_BYTE=0", "WIDTH=8",
                          "DESCRIPTION=BX", "UNITS=nT",    "SORT_ORDER=0", "END_COLUMN=BX"};
  }
};

TEST(Runner, EditModeRewritesTheFittingsArguments) {
  const int descriptors = CountOpenDescriptors();
  {
    EditChain chain;
    chain.AddFake("passthrough", "KEEP=1");
    chain.AddFake("scale", "COLUMN=BX FACTOR=3");
    EXPECT_EQ(chain.flow.EditFitting(1, 30s, nullptr), RVNEditResult::kEdited);
    EXPECT_EQ(chain.flow.BluePrintFitting(1).arguments, "COLUMN=BX FACTOR=6");
    EXPECT_EQ(chain.flow.BluePrintFitting(0).arguments, "KEEP=1");
    EXPECT_EQ(chain.flow.edit_blue_print(),
              (std::vector<std::string>{"Tavlin", "passthrough KEEP=1", "scale COLUMN=BX FACTOR=6"}));
    EXPECT_EQ(chain.flow.edit_header().front(), "COLUMN=BX");
    EXPECT_EQ(chain.flow.edit_header().size(), 8u);
    EXPECT_TRUE(chain.flow.processes().empty());

    // The capture fitting passes in edit mode too: its line comes back, no file is written.
    chain.AddCapture();
    chain.flow.edit_blue_print() = {"Tavlin"};
    EXPECT_EQ(chain.flow.EditFitting(2, 30s, nullptr), RVNEditResult::kEdited);
    EXPECT_EQ(chain.flow.edit_blue_print().back(), "write_flatfile OUTFILE=" + chain.outfile + " OVERWRITE=YES");
    EXPECT_EQ(chain.flow.edit_blue_print().size(), 4u);
    EXPECT_EQ(chain.flow.BluePrintFitting(1).arguments, "COLUMN=BX FACTOR=6");  // passive: unchanged
    EXPECT_FALSE(flatfile_exists(chain.outfile));
  }
  EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

TEST(Runner, EditWaitIsBoundedAndCancellable) {
  const int descriptors = CountOpenDescriptors();
  {
    EditChain chain;
    chain.AddFake("hang");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(chain.flow.EditFitting(0, 200ms, nullptr), RVNEditResult::kTimedOut);
    HeadlessProgress progress;
    progress.CancelAtCheck(3);
    EXPECT_EQ(chain.flow.EditFitting(0, 60s, &progress), RVNEditResult::kCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(chain.flow.edit_blue_print(), std::vector<std::string>{"Tavlin"});
  }
  EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// --- Fittings written as everyday shell scripts ---

// Each script first notes its pid (its process group: every fitting leads its own) in
// <name>.pid, then runs `body`, which starts its commands without exec.
struct ScriptChain : Chain {
  void AddScript(const std::string& name, const std::string& body) {
    const std::filesystem::path path = dir / name;
    test::WriteFileBytes(path, "#!/bin/sh\necho $$ > '" + PidFile(name) + "'\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    flow.AddFitting(name, path.string(), "", true);
  }
  std::string PidFile(const std::string& name) const { return (dir / (name + ".pid")).string(); }
  // The group the script leads, once it has noted it.
  pid_t GroupOf(const std::string& name) const {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = std::filesystem::exists(PidFile(name)) ? test::ReadFileBytes(PidFile(name)) : "";
      if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
};

bool PollUntilIdleWithin(CRVNDataFlow& flow, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (flow.Poll() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  return flow.processes().empty();
}

// Far more than any pipe holds: the feed only ends when the fitting reads it all.
constexpr int64_t kEndlessRecords = 100'000'000;

struct StopCase {
  const char* name;
  const char* body;
};

constexpr StopCase kStubbornScripts[] = {
    {"child_without_exec", "sleep 1000"},
    {"ignores_sigterm", "trap '' TERM\nsleep 1000"},
    {"stops_reading", "head -c 100 <&3 >/dev/null\nsleep 1000"},
    {"child_in_background", "sleep 1000 &\nwait"},
};

TEST(RunnerStop, CancelEndsEveryScriptFittingAndWhatItStartedWithinFiveSeconds) {
  for (const StopCase& stop : kStubbornScripts) {
    SCOPED_TRACE(stop.name);
    const int descriptors = CountOpenDescriptors();
    {
      ScriptChain chain;
      chain.AddScript(stop.name, stop.body);
      StreamFeeder feeder(chain.flow.RunBluePrintWithHostInput(),
                          [](CRVNStream& stream) { return WriteRecords(stream, kEndlessRecords); });
      const pid_t group = chain.GroupOf(stop.name);
      ASSERT_GT(group, 0);
      // The script has come to its stubborn part once its `sleep` runs.
      ASSERT_TRUE(test::WaitFor([group] { return !test::GroupMembersBesidesLeader(group).empty(); }));
      EXPECT_FALSE(feeder.Done());

      feeder.Cancel();
      chain.flow.TerminateAll();
      EXPECT_TRUE(PollUntilIdleWithin(chain.flow, 5s));
      EXPECT_FALSE(feeder.Finish());
      EXPECT_FALSE(ProcessGroupRunning(group));
      // Reaped too: a script's command whose shell was killed is not left a zombie.
      EXPECT_TRUE(test::WaitFor([group] { return test::GroupGone(group); }, 5s));
    }
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
  }
}

TEST(RunnerStop, ASecondTerminateKillsAtOnce) {
  ScriptChain chain;
  chain.AddScript("ignores_sigterm", "trap '' TERM\nsleep 1000");
  UniqueFd host_input = chain.flow.RunBluePrintWithHostInput();
  const pid_t group = chain.GroupOf("ignores_sigterm");
  ASSERT_GT(group, 0);
  // A SIGTERM that came before the script's trap would end it: wait for the trap.
  ASSERT_TRUE(test::WaitUntilIgnoring(group, SIGTERM));
  chain.flow.TerminateAll();
  EXPECT_FALSE(PollUntilIdleWithin(chain.flow, 200ms));  // SIGTERM alone does nothing
  chain.flow.TerminateAll();
  // Well inside the grace period the first request would have waited for.
  EXPECT_TRUE(PollUntilIdleWithin(chain.flow, ChildProcess::kStopGrace / 2));
  EXPECT_FALSE(ProcessGroupRunning(group));
  const std::vector<RVNFailedExit> failed = chain.flow.TakeFailedExits();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].status.kind, ExitKind::kSignalled);
  EXPECT_EQ(failed[0].status.code, SIGKILL);
}

TEST(RunnerStop, WhatAFittingLeftRunningEndsWithTheRun) {
  ScriptChain chain;
  chain.AddScript("leaves_a_child", "sleep 1000 &\nexit 0");
  EXPECT_TRUE(chain.Run(10));
  const pid_t group = chain.GroupOf("leaves_a_child");
  ASSERT_GT(group, 0);
  EXPECT_FALSE(ProcessGroupRunning(group));
  EXPECT_TRUE(chain.flow.TakeFailedExits().empty());
}

TEST(RunnerStop, TheEditLimitHoldsForScriptsThatNeverAnswer) {
  for (const StopCase& stop : kStubbornScripts) {
    SCOPED_TRACE(stop.name);
    const int descriptors = CountOpenDescriptors();
    {
      ScriptChain chain;
      chain.flow.edit_blue_print() = {"Tavlin"};
      chain.AddScript(stop.name, stop.body);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(chain.flow.EditFitting(0, 200ms, nullptr), RVNEditResult::kTimedOut);
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
      EXPECT_FALSE(ProcessGroupRunning(chain.GroupOf(stop.name)));
    }
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
  }
}

// A fitting that starts a process in a session of its own (setsid) which keeps the pipes
// it inherited: that process leaves the fitting's group, and would hold the next fitting's
// input open for ever. It ends with the fitting, whether the run ends by itself, is
// cancelled, or is an edit exchange, within seconds, and it is reaped, not left a zombie.
TEST(RunnerStop, WhatAFittingStartsInASessionOfItsOwnEndsWithIt) {
  enum class End { kByItself, kCancelled, kEdit };
  struct Case {
    const char* name;
    End end;
    const char* then;  // what the script does after starting the process
  };
  const Case cases[] = {
      {"ends by itself", End::kByItself, "cat <&3 >&4"},
      {"cancelled", End::kCancelled, "sleep 1000"},
      {"edit", End::kEdit, "cat <&3 >&4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int descriptors = CountOpenDescriptors();
    pid_t escaped = -1;
    {
      ScriptChain chain;
      const std::string escaped_file = (chain.dir / "escaped.pid").string();
      chain.AddScript("daemonizes", "setsid sleep 1000 &\necho $! > '" + escaped_file + ".new'\nmv '" + escaped_file +
                                        ".new' '" + escaped_file + "'\n" + c.then);
      chain.AddCapture();
      if (c.end == End::kEdit) {
        chain.flow.edit_blue_print() = {"Tavlin"};
        EXPECT_EQ(chain.flow.EditFitting(0, 10s, nullptr), RVNEditResult::kEdited);
      } else {
        StreamFeeder feeder(chain.flow.RunBluePrintWithHostInput(), [&](CRVNStream& stream) {
          return WriteRecords(stream, c.end == End::kCancelled ? kEndlessRecords : 10);
        });
        ASSERT_TRUE(test::WaitFor([&] { return std::filesystem::exists(escaped_file); }));
        escaped = static_cast<pid_t>(std::stol(test::ReadFileBytes(escaped_file)));
        // Out of the fitting's group once setsid has made it a session of its own.
        ASSERT_TRUE(test::WaitFor([escaped] { return test::ReadProcStat(escaped).group == escaped; }));
        if (c.end == End::kCancelled) {
          feeder.Cancel();
          chain.flow.TerminateAll();
        }
        EXPECT_TRUE(PollUntilIdleWithin(chain.flow, 10s)) << "the run did not end";
        feeder.Finish();
        if (c.end == End::kByItself) {
          EXPECT_TRUE(chain.flow.TakeFailedExits().empty());
          ExpectCaptured(chain.outfile, 10, 1.0);
        }
      }
      ASSERT_TRUE(std::filesystem::exists(escaped_file));
      escaped = static_cast<pid_t>(std::stol(test::ReadFileBytes(escaped_file)));
    }
    EXPECT_TRUE(test::WaitFor([escaped] { return test::ReadProcStat(escaped).state == 0; }, 5s))
        << "state " << test::ReadProcStat(escaped).state;
    EXPECT_TRUE(test::WaitFor([] { return test::ZombieChildren().empty(); }, 5s));
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
  }
}

// An argument that leaves a quote open would, split with the connection's items, take them
// all in: such a fitting is not started, with the reason, and the chain goes on.
TEST(Runner, AFittingWhoseArgumentsLeaveAQuoteOpenIsNotStarted) {
  Chain chain;
  chain.AddFake("scale", "COLUMN=BX TITLE=\"x");
  chain.AddCapture();
  chain.Run(3);
  ASSERT_EQ(chain.prompter.texts().size(), 1u);
  EXPECT_EQ(chain.prompter.texts()[0], "Unable to start '" + FakeFitting("scale") +
                                           "\nUsing the command: scale COLUMN=BX TITLE=\"x _DATAIN=3 _DATAOUT=4 "
                                           "_MSGLOG=2 _CLOSE=-1 _CLOSE=-1 _FITTING_ID=1 _BP_LINE=0 "
                                           "_RUN_MODE=ACTIVE'\nReason: Its arguments leave a quote (\") open.");
  EXPECT_EQ(chain.flow.run_state(), RVNRunState::kFinished);  // the capture fitting ran, on an empty stream
}

// A fitting takes each item of its command line apart: an item that leaves a quote open
// does not take in the connection's items after it.
TEST(Runner, AFittingReadsItsCommandLineItemByItem) {
  TempDir dir;
  const std::string input = (dir / "in.rvn").string(), output = (dir / "out.rvn").string();
  {
    CRVNStream stream;
    stream.ParseArguments("_DATAIN=-1 _DATAOUT=" + input);
    ASSERT_TRUE(WriteRecords(stream, 4));
    ASSERT_TRUE(stream.EndData());
  }
  ChildProcess fitting;
  ASSERT_EQ(fitting.Start(FakeFitting("scale"),
                          {"COLUMN=BX", "FACTOR=2", "TITLE=\"x", "_DATAIN=" + input, "_DATAOUT=" + output}, {}),
            0);
  const ExitStatus status = fitting.Wait(30s);
  EXPECT_EQ(status.kind, ExitKind::kExited);
  EXPECT_EQ(status.code, 0);
  CRVNStream read;
  read.ParseArguments("_DATAIN=" + output + " _DATAOUT=-1");
  ASSERT_TRUE(read.ReadHeader());
  EXPECT_EQ(read.blue_print().back(), "scale COLUMN=BX FACTOR=2 TITLE=\"x");
  int64_t records = 0;
  while (read.ReadRecord() == CRVNStream::ReadResult::kRecord) {
    EXPECT_EQ(read.GetValue("BX"), Value(records, 1) * 2);
    ++records;
  }
  EXPECT_EQ(records, 4);
}

TEST(Runner, AFittingWithABlankInItsNameGetsOnlyItsArguments) {
  ScriptChain chain;
  chain.AddScript("my fitting", "printf '%s\\n' \"$@\" > '" + (chain.dir / "argv").string() + "'");
  chain.flow.BluePrintFitting(0).arguments = "A=1 TITLE=\"x y\"";
  chain.Run(1);
  EXPECT_TRUE(chain.prompter.texts().empty());
  EXPECT_EQ(test::ReadFileBytes(chain.dir / "argv"),
            "A=1\nTITLE=\"x y\"\n_DATAIN=3\n_DATAOUT=-1\n_MSGLOG=2\n_CLOSE=-1\n_CLOSE=-1\n_FITTING_ID=1\n"
            "_BP_LINE=0\n_RUN_MODE=ACTIVE\n");
}

TEST(Runner, AFailedFittingsLastMessagesAreKept) {
  struct Case {
    const char* name;
    const char* body;
    int code;
    std::string last_messages;
  };
  const Case cases[] = {
      {"twenty_lines", "i=1; while [ $i -le 20 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit 5", 5,
       "line 13\nline 14\nline 15\nline 16\nline 17\nline 18\nline 19\nline 20\n"},
      // Far more than a pipe holds: the fitting must never wait for us to read it.
      {"floods", "head -c 20000000 /dev/zero | tr '\\0' x >&2; printf '\\nlast\\tword\\033\\n' >&2; exit 1", 1,
       std::string(4096 - 12, 'x') + "\nlast\tword?\n"},
      {"silent", "exit 2", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptChain chain;
    chain.AddScript(c.name, c.body);
    chain.Run(10);
    const std::vector<RVNFailedExit> failed = chain.flow.TakeFailedExits();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].fitting_name, c.name);
    EXPECT_EQ(failed[0].status.code, c.code);
    EXPECT_EQ(failed[0].last_messages, c.last_messages);
  }
}

// Whether a thread of this program other than the caller sleeps in poll().
bool AnotherThreadWaitsInPoll() {
  const std::string self = std::to_string(::gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::istringstream call(test::ReadFileBytes(task.path() / "syscall"));
    long number = -1;
    if (!(call >> number)) continue;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    if (number == SYS_ppoll) return true;
  }
  return false;
}

TEST(RunnerStop, CancelEndsAFeedNobodyReads) {
  std::optional<PipeEnds> pipe = CreatePipe(nullptr);
  ASSERT_TRUE(pipe);
  StreamFeeder feeder(std::move(pipe->write), [](CRVNStream& stream) { return WriteRecords(stream, kEndlessRecords); });
  // Once the pipe is full the feeder's thread sleeps in poll(), waiting for room.
  ASSERT_TRUE(test::WaitFor(AnotherThreadWaitsInPoll));
  EXPECT_FALSE(feeder.Done());
  feeder.Cancel();
  EXPECT_FALSE(feeder.Finish());
}

}  // namespace
}  // namespace tavlin
