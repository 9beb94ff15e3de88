// A text export replaces its file only when complete, and only while the file is still the
// one the user chose to replace.
#include "app/document/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/replacing_path.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Two exports to one file at once: the one that finishes second finds the other's file
// and leaves it, saying so, instead of both succeeding.
TEST(ReplacingTextFile, KeepsAFileAnotherWriterPutThereMeanwhile) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over an older file" : "a new file");
    test::TempDir dir;
    const fs::path target = dir / "fields.csv";
    if (existed) test::WriteFileBytes(target, "older");
    ReplacingTextFile mine(target.string());
    ASSERT_TRUE(mine.IsOpen());
    mine.Buffer() = "mine\n";
    std::string reason;
    ASSERT_TRUE(ReplaceFileContents(target, "the other export\n", reason)) << reason;
    EXPECT_FALSE(mine.Commit());
    EXPECT_EQ(mine.ErrorText(), kReplaceChangedReason);
    EXPECT_EQ(test::ReadFileBytes(target), "the other export\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(ReplacingTextFile, ReplacesTheFileItWasMadeFor) {
  test::TempDir dir;
  const fs::path target = dir / "fields.csv";
  test::WriteFileBytes(target, "older");
  ReplacingTextFile file(target.string());
  file.Buffer() = "new\n";
  EXPECT_TRUE(file.Commit()) << file.ErrorText();
  EXPECT_EQ(test::ReadFileBytes(target), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tavlin
