/*
 * Checks file lookup that ignores letter case, using a small temporary tree with mixed-case names.
 * Whole paths are resolved first, then a stem joined with an extension, and last the helpers for
 * slashes and comparison. A found path comes back in the spelling on disk.
 */
#include "core/strutil/file_lookup.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tavlin {
namespace {

TEST(FileLookup, FindsFilesAndFoldersWhoseCaseDiffers) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "Data" / "V1.0");
  test::WriteFileBytes(dir / "Data" / "V1.0" / "ele_mom.tab", "x");
  test::WriteFileBytes(dir / "Data" / "MAG.FFH", "x");
  const std::string root = dir.path().string() + "/";

  EXPECT_EQ(FindPathIgnoringCase(root + "DATA/v1.0/ELE_MOM.TAB"), root + "Data/V1.0/ele_mom.tab");
  EXPECT_EQ(FindPathIgnoringCase(root + "Data/MAG.FFH"), root + "Data/MAG.FFH");
  // If any part is missing the path returns exactly as given: even data is not corrected to Data.
  EXPECT_EQ(FindPathIgnoringCase(root + "data/missing.tab"), root + "data/missing.tab");

  ASSERT_TRUE(FindFileAnyCase(root + "Data/MAG", ".ffh").has_value());
  EXPECT_EQ(FindFileAnyCase(root + "Data/MAG", ".ffh")->string(), root + "Data/MAG.FFH");
  EXPECT_EQ(FindFileAnyCase(root + "data/mag", ".ffh")->string(), root + "Data/MAG.FFH");
  EXPECT_FALSE(FindFileAnyCase(root + "Data/MAG", ".ffd").has_value());
  EXPECT_FALSE(FindFileAnyCase(root + "Data", "").has_value());  // a folder is not a file
  EXPECT_FALSE(FindFileAnyCase("", ".ffh").has_value());
}

TEST(FileLookup, TurnsBackslashesIntoSlashesAndComparesAsciiCase) {
  EXPECT_EQ(PathWithSlashes("C:\\data\\themis\\tha.cdf"), "C:/data/themis/tha.cdf");
  EXPECT_TRUE(EqualIgnoringCase("ELE_MOM.TAB", "ele_mom.tab"));
  EXPECT_FALSE(EqualIgnoringCase("ele_mom.tab", "ele_mom.tabx"));
  // These are the UTF-8 bytes of an accented capital and its small letter.
  EXPECT_FALSE(EqualIgnoringCase("\xC3\x89", "\xC3\xA9"));  // only ASCII letters fold
}

}  // namespace
}  // namespace tavlin
