#pragma once
// The settings block's home in the profile store: every key with its section, type and
// default, read once at start and written back once at exit. Nothing else touches the
// store; the rest of the program sees COptions as plain data.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/options.h"

namespace tavlin {

class ProfileStore;

// The key that names the fitting tool's search paths in its own store.
inline constexpr std::string_view kFittingPathSection = "Options";
inline constexpr std::string_view kFittingPathKey = "Path List";

// The fitting folders when the fitting tool has none stored: the user's own (under the
// data folder) and the program's "fittings" folder beside its executable, ";"-separated.
std::string DefaultFittingPathList();
// "$XDG_DATA_HOME/tavlin/fittings", else "~/.local/share/tavlin/fittings".
std::string UserFittingFolder();
// "<folder of the running executable>/fittings".
std::string ProgramFittingFolder();
// The "fittings" folder beside an executable: where the program at that path runs its
// fittings from.
std::string FittingFolderBeside(const std::filesystem::path& executable);

// The settings block with the update address, which lives in the version record but is
// stored among the settings.
struct ApplicationSettings {
  COptions options;
  std::string updateServer;
  // The main window's bars (where they are docked, which are shown), as the window
  // toolkit saves them; "" until a window has closed.
  std::string barState;
  // Whether the store held the main window's place: on the very first start it did not,
  // and the window opens at a size that fits the screen instead of the small default.
  bool placementStored = false;
};

// Reads every key of the block, each with the current value as its default, then the
// blue-print keys and the fitting tool's "Path List" (from its own store).
void ReadSettings(const ProfileStore& store, const ProfileStore& fittingTool, ApplicationSettings& settings);

// Writes every key back but "ThemePath" (and the window keys only while "SavePosition"
// is set), then the blue-print keys. "LastDirectory" becomes `currentDirectory`.
void WriteSettings(ProfileStore& store, const ApplicationSettings& settings, std::string_view currentDirectory);

// "Settings"/"LastDirectory": the folder the previous run ended in, or "".
std::string ReadLastDirectory(const ProfileStore& store);
// "Version" directly under the application key: the running version, every start.
void WriteRunningVersion(ProfileStore& store, std::string_view version);

// A double kept as "%g" text, read by its leading number ("2.5pts" is 2.5); unreadable text
// counts as 0, not as the default.
double ReadProfileDouble(const ProfileStore& store, std::string_view section, std::string_view key, double current);
void WriteProfileDouble(ProfileStore& store, std::string_view section, std::string_view key, double value);

// The pieces of a ";"-separated path list: every piece before a ";" (empty ones too) and
// a non-empty rest after the last one.
std::vector<std::string> SplitPathList(std::string_view list);

}  // namespace tavlin
