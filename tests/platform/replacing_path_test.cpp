// Temporary names beside a file being replaced, links followed to the file they name, and
// the temporaries a killed save left behind.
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

}  // namespace
}  // namespace tavlin
