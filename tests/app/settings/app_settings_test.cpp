// The settings block in the profile store: defaults from an empty store, what is written
// at exit, the round trip, and the odd corners (window keys, the blue-print list, the
// fitting tool's path list, doubles kept as text).
#include "app/settings/app_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/profile_store.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using KeyValues = std::map<std::string, std::string>;

// What an IniProfileStore holds, as "Section/key" -> value.
KeyValues Contents(const std::filesystem::path& path) {
  // Reads the file itself rather than asking the store, so that the tests see what reached the
  // disk.
  KeyValues contents;
  std::string section;
  std::istringstream lines(test::ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = IniUnescaped(line.substr(1, line.size() - 2));
      continue;
    }
    // Splits at the first '=', so that a value may contain more of them. A key above the first
    // section header is listed as "/key".
    const size_t equals = line.find('=');
    contents[section + "/" + IniUnescaped(line.substr(0, equals))] = IniUnescaped(line.substr(equals + 1));
  }
  return contents;
}

// Every key a first run writes at exit, with its default, as the settings table lists
// them ("ThemePath", blue-print slot 00 and "Path List" are never written).
const KeyValues kFirstRunKeys = {
    {"Settings/LastDirectory", "/home/user/data"},
    {"Settings/DefaultFFType", "0"},
    {"Settings/DefaultGutterWidth", "50"},
    {"Settings/DefaultDisplayGutter", "0"},
    {"Settings/DefaultAltGutter", "0"},
    {"Settings/DefaultEvenPage", "0"},
    {"Settings/DefaultYLabelMargin", "30"},
    {"Settings/DefaultXLabelMargin", "10"},
    {"Settings/DefaultPanelThickness", "1"},
    {"Settings/DefaultProportional", "0"},
    {"Settings/SavePosition", "1"},
    {"Settings/PositionTop", "50"},
    {"Settings/PositionBottom", "350"},
    {"Settings/PositionLeft", "50"},
    {"Settings/PositionRight", "350"},
    {"Settings/Zoomed", "0"},
    {"Settings/DeleteOriginal", "0"},
    {"Settings/SaveRelPaths", "1"},
    {"Ascii/MaxWarnings", "5"},
    {"Ascii/MaxErrors", "100"},
    {"Ascii/HeaderLines", "0"},
    {"Ascii/OmitBadRecords", "1"},
    {"Ascii/CommentStr", "/*"},
    {"Ascii/FieldDelim", "\\s\\t,|/!@#$%^&()"},
    {"Ascii/FlagValues", ""},
    {"Prompt/MarkerTitle", "1"},
    {"Units/Gap", "hours"},
    {"Settings/FlagText", "Flag"},
    {"FFT/Per", "128"},
    {"FFT/Shift", "1"},
    {"FFT/Average", "7"},
    {"Spectra/IncludeOriginal", "0"},
    {"Spectra/Clip", "1"},
    {"Settings/GroupTrace", "0"},
    {"Update/OnLoad", "1"},
    {"Update/Server", ""},
    {"Settings/DataSave", "0"},
    {"Themis/LocalDir", "~/data/themis/"},
    {"Themis/RemoteDir", "http://themis.ssl.berkeley.edu/data/themis/"},
    {"Themis/LoadStopTime", "20080219"},
    {"Themis/LoadStartTime", "20080219"},
    {"Themis/LoadDataA", "0"},
    {"Themis/LoadDataB", "0"},
    {"Themis/LoadDataC", "0"},
    {"Themis/LoadDataD", "0"},
    {"Themis/LoadDataE", "0"},
    {"Themis/LoadDataAll", "0"},
    {"Themis/LoadDataFGM", "0"},
    {"Themis/LoadDataState", "0"},
    {"Themis/LoadDataESA", "0"},
    {"Themis/LoadDataMOM", "0"},
    {"Ascii/TimeFormatStyle", "758979930.234"},
    {"SPASE/mBrowseRootURL", ""},
    {"SPASE/SpaseStart", ""},
    {"SPASE/SpaseStop", ""},
    {"SPASE/URLSPASE", ""},
    {"SPASE/Resolver", ""},
    {"RVN/Template", "1"},
    {"RVN/Capture", "1"},
};

// The application and the fitting tool each have a store of their own. The folder comes first: the
// paths are built from it, and it must outlive both stores.
struct Stores {
  test::TempDir folder;
  IniProfileStore app{(folder / "tavlin.ini").string()};
  IniProfileStore fittingTool{(folder / "tarnex.ini").string()};

  // Starts from fresh settings each time, as a new run of the program does, so nothing is carried
  // over from an earlier read.
  ApplicationSettings Read() const {
    ApplicationSettings settings;
    ReadSettings(app, fittingTool, settings);
    return settings;
  }
  // Returns everything in the file after the write, including keys that were there before and that
  // the write left alone. The default directory is the one in kFirstRunKeys.
  KeyValues WriteAndList(const ApplicationSettings& settings, std::string_view directory = "/home/user/data") {
    WriteSettings(app, settings, directory);
    EXPECT_TRUE(app.Flush(nullptr));
    return Contents(folder / "tavlin.ini");
  }
};

TEST(AppSettings, EmptyStoreGivesTheDefaultsAndAFirstExitWritesEveryKey) {
  Stores stores;
  const ApplicationSettings settings = stores.Read();
  // With no path list stored, the user's folder comes before the program's.
  EXPECT_EQ(settings.options.FittingPaths, (std::vector<std::string>{UserFittingFolder(), ProgramFittingFolder()}));
  EXPECT_TRUE(settings.options.BluePrintRecent.empty());
  EXPECT_EQ(settings.options.EpochName, "CTime");
  EXPECT_FALSE(settings.placementStored);
  EXPECT_EQ(stores.WriteAndList(settings), kFirstRunKeys);
  // The default path list is used but not saved into the fitting tool's store.
  EXPECT_FALSE(stores.fittingTool.Contains(kFittingPathSection, kFittingPathKey));
  // The next start finds the window's place.
  EXPECT_TRUE(stores.Read().placementStored);
}

TEST(AppSettings, EveryKeyRoundTrips) {
  Stores stores;
  KeyValues changed = kFirstRunKeys;
  // A value unlike its default for every key (texts get a mark, numbers a new value).
  int counter = 2;
  for (auto& [key, value] : changed) {
    // The directory is not part of the settings: WriteAndList passes it separately, so a changed
    // value here would not come back.
    if (key == "Settings/LastDirectory") continue;
    // Digits only. An empty value counts as text, and so does the time format example with its
    // decimal point; both get a mark.
    const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    value = number ? std::to_string(counter++ * 3) : value + "#" + std::to_string(counter++);
  }
  // The one setting here that is read as a double, so it gets a fraction. 0.25 has an exact binary
  // form and prints back unchanged.
  changed["Settings/DefaultPanelThickness"] = "0.25";
  for (const auto& [key, value] : changed) {
    const size_t slash = key.find('/');
    stores.app.SetString(key.substr(0, slash), key.substr(slash + 1), value);
  }
  const ApplicationSettings settings = stores.Read();
  EXPECT_DOUBLE_EQ(settings.options.DefaultPanelThickness, 0.25);
  // Comparing the whole maps catches a key that is lost, added or stored under another name, as
  // well as a changed value.
  EXPECT_EQ(stores.WriteAndList(settings), changed);
}

TEST(AppSettings, DoublesAreTextAndUnreadableTextIsZero) {
  Stores stores;
  // The number at the start of the text counts and the rest is ignored. A stored empty text also
  // reads as 0, not as the default of 1, which holds only for a missing key.
  const struct {
    const char* stored;
    double read;
  } cases[] = {{"0.5", 0.5}, {"2.5pts", 2.5}, {"thick", 0.0}, {"", 0.0}, {"1e-3", 0.001}};
  for (const auto& c : cases) {
    stores.app.SetString("Settings", "DefaultPanelThickness", c.stored);
    EXPECT_DOUBLE_EQ(stores.Read().options.DefaultPanelThickness, c.read) << c.stored;
  }
  ApplicationSettings settings;
  settings.options.DefaultPanelThickness = 0.1234567;
  EXPECT_EQ(stores.WriteAndList(settings).at("Settings/DefaultPanelThickness"), "0.123457");  // "%g"
}

TEST(AppSettings, WindowKeysAreKeptAsTheyWereWhilePositionIsNotSaved) {
  Stores stores;
  // Only two of the window keys exist beforehand, to tell a key that is kept from one that is
  // newly written.
  stores.app.SetInt("Settings", "PositionLeft", 7);
  stores.app.SetInt("Settings", "Zoomed", 1);
  ApplicationSettings settings = stores.Read();
  settings.options.SavePosition = 0;
  settings.options.PositionLeft = 600;
  settings.options.Zoomed = 0;
  const KeyValues written = stores.WriteAndList(settings);
  EXPECT_EQ(written.at("Settings/PositionLeft"), "7");
  EXPECT_EQ(written.at("Settings/Zoomed"), "1");
  // The key was not in the store, and with SavePosition off not even its default is written.
  EXPECT_EQ(written.count("Settings/PositionTop"), 0u);
  // The switch itself is written even when it is off; otherwise the next start would read the
  // default of 1 again.
  EXPECT_EQ(written.at("Settings/SavePosition"), "0");
}

TEST(AppSettings, ThemePathIsReadButNeverWritten) {
  Stores stores;
  stores.app.SetString("Settings", "ThemePath", "/themes");
  ApplicationSettings settings = stores.Read();
  EXPECT_EQ(settings.options.ThemePath, "/themes");
  settings.options.ThemePath = "/elsewhere";
  // The stored path survives because the write leaves the key alone: neither the changed value nor
  // a removal reaches it.
  EXPECT_EQ(stores.WriteAndList(settings).at("Settings/ThemePath"), "/themes");
}

TEST(AppSettings, BluePrintListReadsTwentySlotsAndWritesFromSlotOne) {
  Stores stores;
  stores.app.SetString("RVN", "BluePrintMRU00", "zero.bp");  // written by another program
  // Slots 06 to 18 stay empty. Reading skips them and closes the gap, so a place in the list is
  // not a slot number: slot 19 comes out as the seventh entry.
  for (int slot = 1; slot <= 5; ++slot) {
    stores.app.SetString("RVN", "BluePrintMRU0" + std::to_string(slot), "old" + std::to_string(slot) + ".bp");
  }
  stores.app.SetString("RVN", "BluePrintMRU19", "last.bp");
  ApplicationSettings settings = stores.Read();
  EXPECT_EQ(settings.options.BluePrintRecent,
            (std::vector<std::string>{"zero.bp", "old1.bp", "old2.bp", "old3.bp", "old4.bp", "old5.bp", "last.bp"}));

  // Three entries go to slots 01 to 03. The slots after them are not cleared, so a shorter list
  // does not erase the older names.
  settings.options.BluePrintRecent = {"a.bp", "b.bp", "c.bp"};
  const KeyValues written = stores.WriteAndList(settings);
  EXPECT_EQ(written.at("RVN/BluePrintMRU00"), "zero.bp");  // never written, left alone
  EXPECT_EQ(written.at("RVN/BluePrintMRU01"), "a.bp");
  EXPECT_EQ(written.at("RVN/BluePrintMRU03"), "c.bp");
  EXPECT_EQ(written.at("RVN/BluePrintMRU04"), "old4.bp");  // past the list: kept
  EXPECT_EQ(written.at("RVN/BluePrintMRU05"), "old5.bp");
  // The next start reads the leftovers again after the first three.
  EXPECT_EQ(stores.Read().options.BluePrintRecent,
            (std::vector<std::string>{"zero.bp", "a.bp", "b.bp", "c.bp", "old4.bp", "old5.bp", "last.bp"}));

  // More entries than slots: 01 to 19 take the first nineteen, and the other six are dropped.
  settings.options.BluePrintRecent.assign(25, "many.bp");
  const KeyValues full = stores.WriteAndList(settings);
  EXPECT_EQ(full.at("RVN/BluePrintMRU19"), "many.bp");
  EXPECT_EQ(full.count("RVN/BluePrintMRU20"), 0u);
}

TEST(AppSettings, FittingToolPathListSplitsAtSemicolons) {
  // A semicolon ends a path rather than separating two: "a;b;" has no empty path at the end, ";"
  // is one empty path, and "a;;b" keeps the empty one in the middle.
  const struct {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"a;;b", {"a", "", "b"}}, {"a;b;", {"a", "b"}}, {";", {""}}, {"", {}}, {"only", {"only"}},
  };
  for (const auto& c : cases) {
    Stores stores;
    // An empty list that is stored gives no paths at all; the default folders stand in only when
    // the key is missing.
    stores.fittingTool.SetString("Options", "Path List", c.list);
    EXPECT_EQ(stores.Read().options.FittingPaths, c.paths) << c.list;
    EXPECT_EQ(SplitPathList(c.list), c.paths) << c.list;
  }
}

TEST(AppSettings, VersionAndLastDirectory) {
  Stores stores;
  EXPECT_EQ(ReadLastDirectory(stores.app), "");
  // The version goes under an empty section name, apart from the "Settings" section that holds the
  // directory.
  WriteRunningVersion(stores.app, "4.2.0.1");
  WriteSettings(stores.app, ApplicationSettings{}, "/tmp/here");
  EXPECT_EQ(stores.app.GetString("", "Version", ""), "4.2.0.1");
  EXPECT_EQ(ReadLastDirectory(stores.app), "/tmp/here");
}

TEST(AppSettings, DefaultPathHoldsTheUsersAndTheProgramsFolders) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before the change, since setenv may invalidate the text that getenv returned. Below,
  // the old pointer is only tested for null, to tell a variable that was unset from one that was
  // empty.
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/home/u/.data", 1);
  const std::string path = DefaultFittingPathList();
  if (saved) {
    ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  // The program's folder lies beside the running executable, which here is the test program, so it
  // is looked up through the Linux /proc link. Both folders in the list end with a semicolon, and
  // the split adds no empty path for the last one.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/fittings";
  EXPECT_EQ(path, "/home/u/.data/tavlin/fittings;" + program + ";");
}

}  // namespace
}  // namespace tavlin
