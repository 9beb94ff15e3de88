// Temporary names beside a file being replaced, links followed to the file they name, the
// temporaries a killed save left behind, and the lock and the look at the file that keep
// two writers from replacing each other's file unseen.
#include "platform/replacing_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

void MakeOlder(const fs::path& path, std::time_t seconds) {
  const std::time_t when = std::time(nullptr) - seconds;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A temporary file of any target name can be made: a name near the longest the folder
// allows gets a short temporary name of its own.
TEST(TemporaryBeside, FitsTheLongestNameTheFolderAllows) {
  test::TempDir dir;
  for (const size_t length : {1, 200, 243, 244, 248, 255}) {
    const fs::path target = dir / std::string(length, 'n');
    std::string temporary;
    const int descriptor = CreateTemporaryBeside(target, 0640, temporary);
    ASSERT_GE(descriptor, 0) << length << ": " << std::strerror(errno);
    ::close(descriptor);
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
    const std::string name = fs::path(temporary).filename().string();
    EXPECT_LE(name.size(), size_t{NAME_MAX}) << length;
    EXPECT_TRUE(IsOurTemporaryName(name)) << name;
    EXPECT_EQ(name.starts_with("." + target.filename().string()), length <= 243) << name;
    struct stat status {};
    ASSERT_EQ(::stat(temporary.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    fs::remove(temporary);
  }
}

TEST(TemporaryBeside, OurNamesOnly) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".day.tvl.~tvlAb12Cd", true},   {".~tvlzzzzzz", true},
      {".tavlin-export-a1B2c3", true}, {".write_flatfile-Zq81xY", true},
      {".write_flatfile-", false},     {".day.tvl.~tvlAb12C", false},
      {"day.tvl.~tvlAb12Cd", false},   {".day.tvl.~tvlAb12C-", false},
      {".day.tvl.XXXXXX", false},      {"notes.txt", false},
      {".tavlin-export-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOurTemporaryName(c.name), c.ours) << c.name;
}

// What a killed save or export left: our files and folders older than a day go, anything
// younger (another instance may be writing it) or not ours stays.
TEST(TemporaryBeside, StaleTemporariesOfOursAreRemoved) {
  test::TempDir dir;
  constexpr std::time_t kTwoDays = 2 * 24 * 3600;
  test::WriteFileBytes(dir / ".day.tvl.~tvlOld001", "left by a killed save");
  MakeOlder(dir / ".day.tvl.~tvlOld001", kTwoDays);
  fs::create_directory(dir / ".tavlin-export-Old002");
  test::WriteFileBytes(dir / ".tavlin-export-Old002" / "OUT.DAT", std::string(4096, 'x'));
  MakeOlder(dir / ".tavlin-export-Old002", kTwoDays);
  test::WriteFileBytes(dir / ".day.tvl.~tvlYoung1", "being written");
  test::WriteFileBytes(dir / "notes.txt", "the user's");
  MakeOlder(dir / "notes.txt", kTwoDays);
  test::WriteFileBytes(dir / ".day.tvl.XXXXXX", "not a name of ours");
  MakeOlder(dir / ".day.tvl.XXXXXX", kTwoDays);

  EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".day.tvl.XXXXXX", ".day.tvl.~tvlYoung1", "notes.txt"}));

  // Making a temporary there clears the stale ones first.
  test::WriteFileBytes(dir / ".~tvlOld003", "");
  MakeOlder(dir / ".~tvlOld003", kTwoDays);
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(dir / "x.csv", 0644, temporary);
  ASSERT_GE(descriptor, 0);
  ::close(descriptor);
  EXPECT_FALSE(fs::exists(dir / ".~tvlOld003"));
}

// A full disk is said as the system says it and the old file stays whole; through a link
// the file it names is replaced. The small disk is a tmpfs of 64 KiB (only root mounts one).
TEST(ReplaceFileContents, AFullDiskSaysSoAndKeepsTheOldFile) {
  test::TempDir dir;
  fs::create_directory(dir / "disk");
  if (::mount("tmpfs", (dir / "disk").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "a small file system cannot be mounted here";
  }
  const fs::path path = dir / "disk" / "day.tvl";
  test::WriteFileBytes(path, "the previous document");
  fs::create_symlink("day.tvl", dir / "disk" / "link.tvl");
  std::string reason;
  EXPECT_FALSE(ReplaceFileContents(dir / "disk" / "link.tvl", std::string(1 << 20, 'x'), reason));
  EXPECT_EQ(reason, "No space left on device");
  EXPECT_EQ(test::ReadFileBytes(path), "the previous document");
  EXPECT_TRUE(ReplaceFileContents(dir / "disk" / "link.tvl", "the new one", reason)) << reason;
  EXPECT_EQ(test::ReadFileBytes(path), "the new one");
  EXPECT_TRUE(fs::is_symlink(dir / "disk" / "link.tvl"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "disk"), {}), 2);
  ::umount((dir / "disk").c_str());
}

TEST(ReplacedFile, FollowsLinksToTheFileTheyName) {
  test::TempDir dir;
  fs::create_directory(dir / "real");
  test::WriteFileBytes(dir / "real" / "day.tvl", "x");
  fs::create_symlink("real/day.tvl", dir / "link.tvl");
  fs::create_symlink(dir / "link.tvl", dir / "chain.tvl");
  fs::create_symlink("real/new.tvl", dir / "dangling.tvl");
  fs::create_symlink("loop-b.tvl", dir / "loop-a.tvl");
  fs::create_symlink("loop-a.tvl", dir / "loop-b.tvl");
  EXPECT_EQ(ReplacedFile(dir / "real" / "day.tvl"), dir / "real" / "day.tvl");
  EXPECT_EQ(ReplacedFile(dir / "link.tvl"), dir / "real/day.tvl");
  EXPECT_EQ(ReplacedFile(dir / "chain.tvl"), dir / "real/day.tvl");
  EXPECT_EQ(ReplacedFile(dir / "dangling.tvl"), dir / "real/new.tvl");  // a save makes the file it names
  EXPECT_EQ(ReplacedFile(dir / "loop-a.tvl"), dir / "loop-a.tvl");      // the save fails as the system says
  EXPECT_EQ(ReplacedFile(dir / "missing.tvl"), dir / "missing.tvl");
}

TEST(ReplacedFile, ReadOnlyAndStamps) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "a.tvl", "one");
  EXPECT_FALSE(IsReadOnlyFile(dir / "a.tvl"));
  fs::permissions(dir / "a.tvl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(IsReadOnlyFile(dir / "a.tvl"));  // also for root, who could write it
  EXPECT_FALSE(IsReadOnlyFile(dir / "missing.tvl"));
  EXPECT_FALSE(IsReadOnlyFile(dir.path()));
  EXPECT_EQ(PermissionsForReplacing(dir / "a.tvl"), 0444u);

  const DiskStamp before = StampOf(dir / "a.tvl");
  EXPECT_TRUE(before.exists);
  EXPECT_EQ(before.size, 3);
  EXPECT_EQ(StampOf(dir / "a.tvl"), before);
  fs::permissions(dir / "a.tvl", fs::perms::owner_write, fs::perm_options::add);
  test::WriteFileBytes(dir / "a.tvl", "two");  // the same size
  MakeOlder(dir / "a.tvl", 100);               // and a time of its own
  EXPECT_NE(StampOf(dir / "a.tvl"), before);
  EXPECT_FALSE(StampOf(dir / "missing.tvl").exists);
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One holder at a time, also within one process; the lock file goes with the lock, and one
// that a killed writer left behind is taken over.
TEST(ReplaceLock, OneHolderAtATimeAndNothingLeftBehind) {
  test::TempDir dir;
  const fs::path target = dir / "day.tvl";
  test::WriteFileBytes(target, "x");
  ReplaceLock first, second;
  ASSERT_EQ(first.TryTake(target), ReplaceLock::State::Held);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{".day.tvl.~tvllock", "day.tvl"}));
  EXPECT_EQ(second.TryTake(target), ReplaceLock::State::Busy);
  int asked = 0;
  EXPECT_EQ(second.Take(target, [&] { return ++asked < 3; }), ReplaceLock::State::Busy);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(second.IsHeld());
  first.Release();
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"day.tvl"});
  EXPECT_EQ(second.TakeWithin(target, std::chrono::milliseconds(0)), ReplaceLock::State::Held);
  second.Release();

  test::WriteFileBytes(ReplaceLockPath(target), "");  // left by a writer that was killed
  ASSERT_EQ(first.TryTake(target), ReplaceLock::State::Held);
  first.Release();
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"day.tvl"});
}

// The lock file's name fits the folder for any target name, is the same for one target and
// is never taken for a temporary (the clearing of stale ones leaves it alone).
TEST(ReplaceLock, LockFileNames) {
  test::TempDir dir;
  for (const size_t length : {1, 200, 245, 246, 255}) {
    const fs::path target = dir / std::string(length, 'n');
    const fs::path lock = ReplaceLockPath(target);
    EXPECT_EQ(lock.parent_path(), dir.path());
    const std::string name = lock.filename().string();
    EXPECT_LE(name.size(), size_t{NAME_MAX}) << length;
    EXPECT_EQ(name.starts_with("." + target.filename().string()), length <= 245) << name;
    EXPECT_FALSE(IsOurTemporaryName(name)) << name;
    EXPECT_EQ(ReplaceLockPath(target), lock);
    ReplaceLock held;
    EXPECT_EQ(held.TryTake(target), ReplaceLock::State::Held) << length;
  }
  EXPECT_NE(ReplaceLockPath(dir / std::string(255, 'a')), ReplaceLockPath(dir / std::string(255, 'b')));
}

// The file is replaced only while it is what the writer last saw: another file there
// (also where there was none) stays, with no temporary left; a file that went is made anew.
TEST(ReplaceFileIfUnchanged, ReplacesOnlyWhatTheWriterSaw) {
  struct Case {
    const char* name;
    bool existedWhenSeen;
    const char* changeAfterwards;  // null: none; "": removed
    ReplaceResult::Outcome outcome;
  };
  const Case cases[] = {
      {"unchanged", true, nullptr, ReplaceResult::Outcome::Replaced},
      {"new file", false, nullptr, ReplaceResult::Outcome::Replaced},
      {"replaced by another", true, "another's", ReplaceResult::Outcome::Changed},
      {"made by another", false, "another's", ReplaceResult::Outcome::Changed},
      {"removed by another", true, "", ReplaceResult::Outcome::Replaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path target = dir / "day.tvl";
    if (c.existedWhenSeen) test::WriteFileBytes(target, "seen");
    const DiskStamp seen = StampOf(target);
    if (c.changeAfterwards && *c.changeAfterwards) {
      test::WriteFileBytes(dir / "other", c.changeAfterwards);
      fs::rename(dir / "other", target);
    } else if (c.changeAfterwards) {
      fs::remove(target);
    }
    const ReplaceResult result = ReplaceFileIfUnchanged(target, "mine", seen);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.found, StampOf(target));
    const bool replaced = c.outcome == ReplaceResult::Outcome::Replaced;
    EXPECT_EQ(test::ReadFileBytes(target), replaced ? "mine" : c.changeAfterwards);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"day.tvl"});
  }
}

// A writer that holds the lock for longer than a replacement waits keeps its file: the
// replacement fails and says why.
TEST(ReplaceFileContents, WaitsForTheLockOnlySoLong) {
  test::TempDir dir;
  const fs::path target = dir / "day.tvl";
  test::WriteFileBytes(target, "being replaced by another");
  ReplaceLock other;
  ASSERT_EQ(other.TryTake(target), ReplaceLock::State::Held);
  std::string reason;
  EXPECT_FALSE(ReplaceFileContents(target, "mine", reason));
  EXPECT_EQ(reason, kReplaceBusyReason);
  EXPECT_EQ(test::ReadFileBytes(target), "being replaced by another");
  other.Release();
  EXPECT_TRUE(ReplaceFileContents(target, "mine", reason)) << reason;
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"day.tvl"});
}

}  // namespace
}  // namespace tavlin
