#pragma once
// THEMIS daily files: which files a choice of days, probes and data sets names on the data
// server, where they go below the local folder (a tree that mirrors the server's), and
// their download with progress, cancel and the question before a folder is created.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/download/url_download.h"

namespace tavlin {

class DataServices;
struct COptions;

enum class ThemisDataSet { FGM, STATE, ESA, SST, MOM };
inline constexpr int kThemisProbeCount = 5;  // probes a .. e
inline constexpr int kThemisDataSetCount = 5;

struct ThemisChoice {
  std::string start, stop;  // days as YYYYMMDD
  bool allProbes = false;
  std::array<bool, kThemisProbeCount> probes{};
  std::array<bool, kThemisDataSetCount> dataSets{};  // in the order of ThemisDataSet
  bool gmag = false;                                 // shown only: nothing is fetched
  bool downloadOnly = false;
};

// The dialog's choice from the settings, and back (SST, GMAG and "Download Only" are not
// kept).
ThemisChoice ThemisChoiceFromOptions(const COptions& options);
void StoreThemisChoice(const ThemisChoice& choice, COptions& options);

// Every calendar day from start to stop inclusive as YYYYMMDD (none when stop is earlier);
// nothing when either text is not a valid date of eight digits.
std::optional<std::vector<std::string>> ThemisDays(std::string_view start, std::string_view stop);

struct ThemisFile {
  std::string url;
  std::string folder;  // local, ends in "/"
  std::string name;
  std::string path() const { return folder + name; }
};

// A leading "~/" as the home folder, and a separator at the end.
std::string ExpandLocalRoot(std::string_view root);

// The files of the choice, day by day, then probe by probe, then data set by data set.
std::vector<ThemisFile> PlanThemisFiles(const ThemisChoice& choice, const std::vector<std::string>& days,
                                        std::string_view remoteRoot, std::string_view localRoot);

enum class ThemisOutcome { Done, Failed, Cancelled };

// Fetches each file that is missing or older than the server's, after asking to create a
// missing folder. Puts the path of each file on disk at the head of `fetched` (newest
// first). Stops at the first failure ("Download failed" after saying why) or cancel.
ThemisOutcome DownloadThemisFiles(DataServices& services, const std::vector<ThemisFile>& files,
                                  std::vector<std::string>& fetched, const DownloadLimits& limits = {});

// OK of the THEMIS dialog up to the files: keeps the choice in the settings, checks the
// days and fetches every file of the choice from the configured server into the local
// tree. A day text that is no date is reported and fetches nothing (Failed).
ThemisOutcome FetchThemisChoice(DataServices& services, const ThemisChoice& choice, std::vector<std::string>& fetched,
                                const DownloadLimits& limits = {});

}  // namespace tavlin
