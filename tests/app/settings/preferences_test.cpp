// What the preferences' OK copies back, and the time-format list it offers.
#include "app/settings/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/profile_store.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Commits a filled-in edited block onto freshly constructed settings, then compares the live
// result with a copy of the edited block in which the two values that must not travel are put back
// by hand.
TEST(Preferences, OkCopiesEverySettingShownButTheEpoch) {
  ApplicationSettings edited;
  COptions& o = edited.options;
  o.DeleteOriginal = 1, o.SaveRelPaths = 0, o.SavePosition = 0, o.DefaultFFType = 4, o.DefaultGutterWidth = 7;
  o.DefaultDisplayGutter = 1, o.DefaultAltGutter = 1, o.DefaultEvenPage = 1, o.DefaultYLabelMargin = 8;
  o.DefaultXLabelMargin = 9, o.DefaultPanelThickness = 0.5, o.DefaultProportional = 1, o.FieldDelim = ",";
  o.HeaderLines = 3, o.MaxErrors = 4, o.MaxWarnings = 6, o.OmitBadRecords = 0, o.TimeFormatStyle = "x";
  o.FlagValues = "-1", o.GapUnits = "days", o.MarkerTitle = 0, o.UpdateOnLoad = 0, o.ThemisRemoteDir = "r";
  o.ThemisLocalDir = "l", o.EpochName = "Unix";
  o.FFTPer = 512;  // not on the sheet
  edited.updateServer = "http://u";

  ApplicationSettings live;
  CommitPreferences(edited, live);
  ApplicationSettings expected = edited;
  // The edit says Unix and 512, yet live must keep the CTime and 128 it was constructed with, so
  // the expected copy returns to those.
  expected.options.EpochName = "CTime";
  expected.options.FFTPer = 128;
  // Every stored key must match: compare the two blocks as the store would hold them.
  test::TempDir folder;
  IniProfileStore live_store((folder / "live.ini").string());
  IniProfileStore expected_store((folder / "expected.ini").string());
  // Both blocks go through the same writer and the same path, so a difference in bytes means a
  // difference in a stored value.
  WriteSettings(live_store, live, "/");
  WriteSettings(expected_store, expected, "/");
  // ASSERT ends the test when either file was not written, since comparing them would then prove
  // nothing.
  ASSERT_TRUE(live_store.Flush(nullptr) && expected_store.Flush(nullptr));
  EXPECT_EQ(test::ReadFileBytes(folder / "live.ini"), test::ReadFileBytes(folder / "expected.ini"));
  EXPECT_EQ(live.options.EpochName, "CTime");
}

TEST(Preferences, TimeFormatListFollowsTheLibrarysOrder) {
  const std::vector<std::string> choices = TimeFormatChoices();
  ASSERT_EQ(choices.size(), 32u);
  EXPECT_EQ(TimeFormatChoiceIndex(choices[0]), 0);
  // An unknown text also gives index 0, so only the lookup back through choices shows that this
  // text was really found.
  const int numeric = TimeFormatChoiceIndex("758979930.234");
  EXPECT_EQ(choices[static_cast<size_t>(numeric)], "758979930.234");
  EXPECT_EQ(TimeFormatChoiceIndex("no such format"), 0);
  EXPECT_EQ(TimeFormatChoiceIndex(" 758979930.234"), 0);  // exact text only
  EXPECT_EQ(GapUnitChoices().back(), "<none>");
}

}  // namespace
}  // namespace tavlin
