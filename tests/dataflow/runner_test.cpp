#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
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

}  // namespace
}  // namespace tavlin
