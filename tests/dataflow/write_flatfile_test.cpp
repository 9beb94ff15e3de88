// The capture fitting's scratch folder: gone after a run however the run ends, and the
// leftovers of ours that a killed run left beside the flatfile cleared once a day old.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "core/flatfile/flatfile.h"
#include "dataflow/rvn_dataflow.h"
#include "dataflow/rvn_stream.h"
#include "dataflow/stream_feeder.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A folder holding a file, last changed `age` ago.
void MakeFolder(const fs::path& path, std::chrono::seconds age) {
  fs::create_directory(path);
  test::WriteFileBytes(path / "captured.ffd", "partial");
  const timespec when{std::time(nullptr) - age.count(), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Capture {
  ScriptedPrompter prompter;
  CRVNDataFlow flow{prompter};
  test::TempDir dir;

  Capture() {
    flow.AddFitting("write_flatfile", std::string(TAVLIN_FITTINGS_DIR) + "/write_flatfile",
                    "OUTFILE=" + (dir / "captured").string() + " OVERWRITE=YES", true);
  }
  // Writes the header and `count` records of one column; then waits for `release`.
  static bool Feed(CRVNStream& stream, int count, const std::atomic<bool>& release) {
    stream.AddBluePrintLine("Tavlin");
    stream.AddColumn("BX", "BX", "nT", "DOUBLE", 8, 0);
    if (!stream.WriteHeader()) return false;
    for (int i = 0; i < count; ++i) {
      stream.SetValue(size_t{0}, i);
      if (!stream.WriteRecord()) return false;
    }
    if (!stream.Flush()) return false;
    while (!release) std::this_thread::sleep_for(5ms);
    return true;
  }
  void PollUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (flow.Poll() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(flow.processes().empty());
  }
};

TEST(CaptureScratchFolder, RunLeavesOnlyTheFlatfileAndClearsOurLeftoversOlderThanADay) {
  Capture capture;
  MakeFolder(capture.dir / ".captured.~tvlAb12Cd", 48h);    // ours, old: goes
  MakeFolder(capture.dir / ".other.~tvlZz99Yy", 48h);       // ours, another target's: goes
  MakeFolder(capture.dir / ".captured.~tvlFresh1", 1h);     // ours, young: another run may be writing it
  MakeFolder(capture.dir / "old_results", 48h);             // not ours
  MakeFolder(capture.dir / ".captured.~tvlTooLong7", 48h);  // not our name: no six random letters

  const std::atomic<bool> release = true;
  StreamFeeder feeder(capture.flow.RunBluePrintWithHostInput(),
                      [&](CRVNStream& stream) { return Capture::Feed(stream, 3, release); });
  EXPECT_TRUE(feeder.Finish());
  capture.PollUntilIdle();

  EXPECT_TRUE(capture.flow.TakeFailedExits().empty());
  std::set<std::string> besides_the_flatfile = NamesIn(capture.dir.path());
  std::erase_if(besides_the_flatfile, [](const std::string& name) { return name.starts_with("captured."); });
  EXPECT_EQ(besides_the_flatfile,
            (std::set<std::string>{".captured.~tvlFresh1", "old_results", ".captured.~tvlTooLong7"}));
  EXPECT_EQ(NamesIn(capture.dir / "old_results"), std::set<std::string>{"captured.ffd"});
  FlatFilePtr file = flatfile_open_any((capture.dir / "captured").string(), "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(flatfile_row_count(file.get()), 3);
}

// Cancel asks the fitting to end with SIGTERM while it waits for records.
TEST(CaptureScratchFolder, CancelledRunLeavesNoFolder) {
  Capture capture;
  std::atomic<bool> release = false;
  StreamFeeder feeder(capture.flow.RunBluePrintWithHostInput(),
                      [&](CRVNStream& stream) { return Capture::Feed(stream, 100, release); });
  // The fitting has made its folder once it has read the header.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (NamesIn(capture.dir.path()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(NamesIn(capture.dir.path()).size(), 1u);

  capture.flow.TerminateAll();
  capture.PollUntilIdle();
  release = true;
  feeder.Finish();

  EXPECT_EQ(NamesIn(capture.dir.path()), std::set<std::string>{});
  const std::vector<RVNFailedExit> exits = capture.flow.TakeFailedExits();
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].status.kind, ExitKind::kSignalled);  // ended by the signal, as without the cleanup
  EXPECT_EQ(exits[0].status.code, SIGTERM);
}

}  // namespace
}  // namespace tavlin
