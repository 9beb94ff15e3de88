/*
 * Moves the program's settings between an ApplicationSettings and a profile store. Two tables tie
 * a section and key to a member of COptions, and ReadKey and WriteKey walk them, choosing the
 * store call by the member's type. The update address, recent blueprints, bar state and fitting
 * folders do not fit the tables and are handled beside them. Reading offers the value already in
 * the settings as the fallback for table keys, so defaults must be in place before ReadSettings is
 * called. The fitting folders come from a second store and are not written back here.
 */
#include "app/settings/app_settings.h"

#include <cstdlib>
#include <filesystem>
#include <variant>

#include "core/strutil/strutil.h"
#include "platform/profile_store.h"

namespace tavlin {

namespace {

// Affects writing only; ReadKey ignores it. WithSavePosition means the key is written only while
// the SavePosition option is nonzero, and Never marks a key that is read but not stored.
enum class WhenWritten { Always, WithSavePosition, Never };

using IntMember = int COptions::*;
using TextMember = std::string COptions::*;
using DoubleMember = double COptions::*;

// One row of the tables. The kind of member pointer held in the variant decides whether the value
// is stored as an integer, a string or a double, so a new option needs just a row here unless it
// has another type.
struct SettingKey {
  std::string_view section;
  std::string_view key;
  std::variant<IntMember, TextMember, DoubleMember> member;
  WhenWritten written = WhenWritten::Always;
};

constexpr std::string_view kSettings = "Settings";
constexpr std::string_view kAscii = "Ascii";
constexpr std::string_view kThemis = "Themis";
constexpr std::string_view kSpase = "SPASE";
constexpr std::string_view kUpdate = "Update";
constexpr std::string_view kBluePrints = "RVN";
constexpr int kBluePrintSlots = 20;  // read 00..19, written from 01
constexpr std::string_view kBarStateSection = "KSRL-Summary";
constexpr std::string_view kBarStateKey = "State";

// In the order the program reads them at start. The update address sits between
// "OnLoad" and "DataSave"; it is not part of COptions and is handled beside the table.
const SettingKey kKeysBeforeUpdateServer[] = {
    {kSettings, "DefaultFFType", &COptions::DefaultFFType},
    {kSettings, "DefaultGutterWidth", &COptions::DefaultGutterWidth},
    {kSettings, "DefaultDisplayGutter", &COptions::DefaultDisplayGutter},
    {kSettings, "DefaultAltGutter", &COptions::DefaultAltGutter},
    {kSettings, "DefaultEvenPage", &COptions::DefaultEvenPage},
    {kSettings, "DefaultYLabelMargin", &COptions::DefaultYLabelMargin},
    {kSettings, "DefaultXLabelMargin", &COptions::DefaultXLabelMargin},
    {kSettings, "DefaultPanelThickness", &COptions::DefaultPanelThickness},
    {kSettings, "DefaultProportional", &COptions::DefaultProportional},
    {kSettings, "SavePosition", &COptions::SavePosition},
    {kSettings, "PositionTop", &COptions::PositionTop, WhenWritten::WithSavePosition},
    {kSettings, "PositionBottom", &COptions::PositionBottom, WhenWritten::WithSavePosition},
    {kSettings, "PositionLeft", &COptions::PositionLeft, WhenWritten::WithSavePosition},
    {kSettings, "PositionRight", &COptions::PositionRight, WhenWritten::WithSavePosition},
    {kSettings, "Zoomed", &COptions::Zoomed, WhenWritten::WithSavePosition},
    {kSettings, "DeleteOriginal", &COptions::DeleteOriginal},
    {kSettings, "SaveRelPaths", &COptions::SaveRelPaths},
    {kAscii, "MaxWarnings", &COptions::MaxWarnings},
    {kAscii, "MaxErrors", &COptions::MaxErrors},
    {kAscii, "HeaderLines", &COptions::HeaderLines},
    {kAscii, "OmitBadRecords", &COptions::OmitBadRecords},
    {kAscii, "CommentStr", &COptions::CommentStr},
    {kAscii, "FieldDelim", &COptions::FieldDelim},
    {kAscii, "FlagValues", &COptions::FlagValues},
    {"Prompt", "MarkerTitle", &COptions::MarkerTitle},
    {"Units", "Gap", &COptions::GapUnits},
    {kSettings, "FlagText", &COptions::FlagText},
    {"FFT", "Per", &COptions::FFTPer},
    {"FFT", "Shift", &COptions::FFTShift},
    {"FFT", "Average", &COptions::FFTAverage},
    {"Spectra", "IncludeOriginal", &COptions::SpectraIncludeOriginal},
    {"Spectra", "Clip", &COptions::SpectraClip},
    {kSettings, "ThemePath", &COptions::ThemePath, WhenWritten::Never},
    {kSettings, "GroupTrace", &COptions::GroupTrace},
    {kUpdate, "OnLoad", &COptions::UpdateOnLoad},
};

// Continues the order after the update address. These rows name no rule for writing, so they are
// written each time.
const SettingKey kKeysAfterUpdateServer[] = {
    {kSettings, "DataSave", &COptions::DataSave},
    {kThemis, "LocalDir", &COptions::ThemisLocalDir},
    {kThemis, "RemoteDir", &COptions::ThemisRemoteDir},
    {kThemis, "LoadStopTime", &COptions::ThemisLoadStopTime},
    {kThemis, "LoadStartTime", &COptions::ThemisLoadStartTime},
    {kThemis, "LoadDataA", &COptions::ThemisLoadDataA},
    {kThemis, "LoadDataB", &COptions::ThemisLoadDataB},
    {kThemis, "LoadDataC", &COptions::ThemisLoadDataC},
    {kThemis, "LoadDataD", &COptions::ThemisLoadDataD},
    {kThemis, "LoadDataE", &COptions::ThemisLoadDataE},
    {kThemis, "LoadDataAll", &COptions::ThemisLoadDataAll},
    {kThemis, "LoadDataFGM", &COptions::ThemisLoadDataFGM},
    {kThemis, "LoadDataState", &COptions::ThemisLoadDataState},
    {kThemis, "LoadDataESA", &COptions::ThemisLoadDataESA},
    {kThemis, "LoadDataMOM", &COptions::ThemisLoadDataMOM},
    {kAscii, "TimeFormatStyle", &COptions::TimeFormatStyle},
    {kSpase, "mBrowseRootURL", &COptions::mBrowseRootURL},
    {kSpase, "SpaseStart", &COptions::SpaseStart},
    {kSpase, "SpaseStop", &COptions::SpaseStop},
    {kSpase, "URLSPASE", &COptions::URLSPASE},
    {kSpase, "Resolver", &COptions::SpaseResolver},
};

// Only the section and key are used. The member pointer is null, so this entry must not be passed
// to ReadKey or WriteKey, which would dereference it.
constexpr SettingKey kUpdateServerKey{kUpdate, "Server", IntMember{}};

// The option's present value is passed as the default, so a key that is absent from the store
// leaves the option as it was.
void ReadKey(const ProfileStore& store, const SettingKey& entry, COptions& options) {
  if (auto* member = std::get_if<IntMember>(&entry.member)) {
    options.*(*member) = store.GetInt(entry.section, entry.key, options.*(*member));
  } else if (auto* text = std::get_if<TextMember>(&entry.member)) {
    options.*(*text) = store.GetString(entry.section, entry.key, options.*(*text));
  } else {
    auto double_member = std::get<DoubleMember>(entry.member);
    options.*double_member = ReadProfileDouble(store, entry.section, entry.key, options.*double_member);
  }
}

// A skipped key is not erased: with SavePosition off, a window position stored earlier stays in
// the store. SavePosition itself is written regardless, so that turning it off is remembered.
void WriteKey(ProfileStore& store, const SettingKey& entry, const COptions& options) {
  if (entry.written == WhenWritten::Never) return;
  if (entry.written == WhenWritten::WithSavePosition && options.SavePosition == 0) return;
  if (auto* member = std::get_if<IntMember>(&entry.member)) {
    store.SetInt(entry.section, entry.key, options.*(*member));
  } else if (auto* text = std::get_if<TextMember>(&entry.member)) {
    store.SetString(entry.section, entry.key, options.*(*text));
  } else {
    WriteProfileDouble(store, entry.section, entry.key, options.*std::get<DoubleMember>(entry.member));
  }
}

// The number has two digits, so slot 3 gives "BluePrintMRU03".
std::string BluePrintSlotKey(int slot) { return format_text("BluePrintMRU%02d", slot); }

// Empty slots are skipped, so an entry's place in the list can differ from its slot number.
// Entries are appended without clearing the list first, so the options should come in with an
// empty one.
void ReadBluePrintSettings(const ProfileStore& store, COptions& options) {
  for (int slot = 0; slot < kBluePrintSlots; ++slot) {
    std::string entry = store.GetString(kBluePrints, BluePrintSlotKey(slot), "");
    if (!entry.empty()) options.BluePrintRecent.push_back(std::move(entry));
  }
  options.BluePrintTemplate = store.GetInt(kBluePrints, "Template", options.BluePrintTemplate);
  options.BluePrintCapture = store.GetInt(kBluePrints, "Capture", options.BluePrintCapture);
}

// Slot 00 is never written, so at most 19 entries survive; slots past the list keep
// whatever they held.
void WriteBluePrintSettings(ProfileStore& store, const COptions& options) {
  // Slot n takes list entry n - 1, and the second condition keeps that index inside the list.
  // Three entries fill slots 01 to 03; 25 entries fill 01 to 19 and the rest are not stored.
  for (int slot = 1; slot < kBluePrintSlots && static_cast<size_t>(slot) <= options.BluePrintRecent.size(); ++slot) {
    store.SetString(kBluePrints, BluePrintSlotKey(slot), options.BluePrintRecent[static_cast<size_t>(slot - 1)]);
  }
  store.SetInt(kBluePrints, "Template", options.BluePrintTemplate);
  store.SetInt(kBluePrints, "Capture", options.BluePrintCapture);
}

}  // namespace

// Doubles are kept as text. The fallback passes through the same text form, so even without a
// stored key the result is rounded to six significant digits: 0.123456789 comes back as 0.123457.
// The parser is given 0.0, not the current value, as its own fallback.
double ReadProfileDouble(const ProfileStore& store, std::string_view section, std::string_view key, double current) {
  const std::string text = store.GetString(section, key, format_text("%g", current));
  return parse_leading_double(text, 0.0);
}

// The %g format keeps six significant digits, so 1234567 is stored as 1.23457e+06.
void WriteProfileDouble(ProfileStore& store, std::string_view section, std::string_view key, double value) {
  store.SetString(section, key, format_text("%g", value));
}

// Cuts at each semicolon. An empty part before a semicolon is kept as an empty path, but nothing
// is added for an empty rest: "a;b;" gives two paths, "a;;b" gives three with an empty one in the
// middle, and an empty list gives none.
std::vector<std::string> SplitPathList(std::string_view list) {
  std::vector<std::string> paths;
  for (size_t separator = list.find(';'); separator != std::string_view::npos; separator = list.find(';')) {
    paths.emplace_back(list.substr(0, separator));
    list.remove_prefix(separator + 1);
  }
  if (!list.empty()) paths.emplace_back(list);
  return paths;
}

// Follows the XDG rule that an empty XDG_DATA_HOME counts as unset and that .local/share under the
// home folder takes its place. If HOME is unset too, the result is a path relative to the current
// folder.
std::string UserFittingFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome) return (std::filesystem::path(dataHome) / "tavlin" / "fittings").string();
  const char* home = std::getenv("HOME");
  return (std::filesystem::path(home ? home : "") / ".local" / "share" / "tavlin" / "fittings").string();
}

// On Linux /proc/self/exe links to the running executable, wherever it was started from. The
// error_code form reports a failed read without throwing, and the result is then the relative path
// "fittings".
std::string ProgramFittingFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("fittings") : FittingFolderBeside(executable);
}

// For /opt/tavlin/bin/tavlin this gives /opt/tavlin/bin/fittings.
std::string FittingFolderBeside(const std::filesystem::path& executable) {
  return (executable.parent_path() / "fittings").string();
}

// The user's folder comes first. The closing semicolon adds no empty path, because SplitPathList
// drops an empty rest.
std::string DefaultFittingPathList() { return UserFittingFolder() + ";" + ProgramFittingFolder() + ";"; }

// Fills the settings in place. FittingPaths and BluePrintRecent are appended to, so a second read
// into the same settings would list their entries twice.
void ReadSettings(const ProfileStore& store, const ProfileStore& fittingTool, ApplicationSettings& settings) {
  COptions& options = settings.options;
  for (const SettingKey& entry : kKeysBeforeUpdateServer) ReadKey(store, entry, options);
  settings.updateServer = store.GetString(kUpdateServerKey.section, kUpdateServerKey.key, settings.updateServer);
  for (const SettingKey& entry : kKeysAfterUpdateServer) ReadKey(store, entry, options);
  ReadBluePrintSettings(store, options);
  // No stored list means the program's own folders: never the current folder, which may
  // be the whole home folder to search through.
  const std::string path_list = fittingTool.GetString(kFittingPathSection, kFittingPathKey, DefaultFittingPathList());
  for (std::string& path : SplitPathList(path_list)) options.FittingPaths.push_back(std::move(path));
  settings.barState = store.GetString(kBarStateSection, kBarStateKey, settings.barState);
  // The position values cannot tell a stored place from a default one, so the presence of the key
  // is recorded separately.
  settings.placementStored = store.Contains(kSettings, "PositionTop");
}

// Uses the same tables in the same order as ReadSettings, so a new row is both read and written.
// The current directory is passed in because it is not part of the settings; ReadLastDirectory
// gets it back.
void WriteSettings(ProfileStore& store, const ApplicationSettings& settings, std::string_view currentDirectory) {
  store.SetString(kSettings, "LastDirectory", currentDirectory);
  for (const SettingKey& entry : kKeysBeforeUpdateServer) WriteKey(store, entry, settings.options);
  store.SetString(kUpdateServerKey.section, kUpdateServerKey.key, settings.updateServer);
  for (const SettingKey& entry : kKeysAfterUpdateServer) WriteKey(store, entry, settings.options);
  WriteBluePrintSettings(store, settings.options);
  // An empty bar state is not written, which leaves the state stored earlier in place.
  if (!settings.barState.empty()) store.SetString(kBarStateSection, kBarStateKey, settings.barState);
}

// The result is empty when no directory has been stored, so callers must be ready for that.
std::string ReadLastDirectory(const ProfileStore& store) { return store.GetString(kSettings, "LastDirectory", ""); }

// WriteSettings does not store the version, so this needs a call of its own.
void WriteRunningVersion(ProfileStore& store, std::string_view version) { store.SetString("", "Version", version); }

}  // namespace tavlin
