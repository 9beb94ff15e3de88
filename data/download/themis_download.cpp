/*
 * Turns a choice of days, probes and data sets into a list of CDF files and downloads them one
 * after another. The choice is first written back to the options, then the two day texts are
 * checked and expanded to the calendar days between them, and days, probes and data sets are
 * combined into server addresses and local folders. The downloads stop at the first cancel or
 * failure, and the paths fetched until then stay in the caller's list. Probes and data sets are
 * matched by position, so the tables here and the choice's arrays must keep one order.
 */
#include "data/download/themis_download.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "data/options.h"
#include "data/services.h"

namespace tavlin {

namespace {

struct DataSetPaths {
  const char* namePart;
  const char* subpath;  // the same below the server's root and the local one
};
// PlanThemisFiles uses one index for these rows and for choice.dataSets, so a row moved here would
// fetch another set than the one chosen.
constexpr std::array<DataSetPaths, kThemisDataSetCount> kDataSets = {{
    {"_l2_fgm_", "/l2/fgm/"},
    {"_l1_state_", "/l1/state/"},
    {"_l2_esa_", "/l2/esa/"},
    {"_l2_sst_", "/l2/sst/"},
    {"_l2_mom_", "/l2/mom/"},
}};
constexpr std::string_view kProbeLetters = "abcde";

std::optional<std::chrono::year_month_day> ParseDay(std::string_view text) {
  // The digit test comes first because atoi would accept signs and stop quietly at other
  // characters.
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto number = [&](size_t at, size_t length) { return std::atoi(std::string(text.substr(at, length)).c_str()); };
  const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(number(4, 2))),
                                        std::chrono::day(static_cast<unsigned>(number(6, 2)))};
  // Refuses days the calendar lacks: 20080229 passes, 20070229 does not.
  if (!day.ok()) return std::nullopt;
  return day;
}

std::string DayText(const std::chrono::year_month_day& day) {
  std::string text(16, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%04d%02u%02u", static_cast<int>(day.year()),
                                   static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string WithTrailingSlash(std::string text) {
  // The probe name is appended directly to a root, which must therefore end in a slash; one
  // already there is not doubled.
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The folder exists afterwards, or the user has been told why not.
bool EnsureFolder(const std::string& folder, Prompter& prompts) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  if (!prompts.AskOkCancel("Directory\n" + folder + "\n\ndoes not exist.\n\nCreate?")) return false;
  std::filesystem::create_directories(folder, error);
  // Looks at the path again, so success means that a folder is there, not merely that no error
  // came back.
  if (error || !std::filesystem::is_directory(folder, error)) {
    prompts.Error("Unable to create directory.");
    return false;
  }
  return true;
}

}  // namespace

ThemisChoice ThemisChoiceFromOptions(const COptions& options) {
  ThemisChoice choice;
  choice.start = options.ThemisLoadStartTime;
  choice.stop = options.ThemisLoadStopTime;
  choice.allProbes = options.ThemisLoadDataAll != 0;
  choice.probes = {options.ThemisLoadDataA != 0, options.ThemisLoadDataB != 0, options.ThemisLoadDataC != 0,
                   options.ThemisLoadDataD != 0, options.ThemisLoadDataE != 0};
  // By position: FGM, state, ESA, SST, MOM. No option is read for SST, so it starts unchosen.
  choice.dataSets = {options.ThemisLoadDataFGM != 0, options.ThemisLoadDataState != 0, options.ThemisLoadDataESA != 0,
                     false, options.ThemisLoadDataMOM != 0};
  return choice;
}

void StoreThemisChoice(const ThemisChoice& choice, COptions& options) {
  options.ThemisLoadStartTime = choice.start;
  options.ThemisLoadStopTime = choice.stop;
  options.ThemisLoadDataAll = choice.allProbes;
  int* const probes[] = {&options.ThemisLoadDataA, &options.ThemisLoadDataB, &options.ThemisLoadDataC,
                         &options.ThemisLoadDataD, &options.ThemisLoadDataE};
  for (int p = 0; p < kThemisProbeCount; ++p) *probes[p] = choice.probes[static_cast<size_t>(p)];
  options.ThemisLoadDataFGM = choice.dataSets[static_cast<size_t>(ThemisDataSet::FGM)];
  options.ThemisLoadDataState = choice.dataSets[static_cast<size_t>(ThemisDataSet::STATE)];
  options.ThemisLoadDataESA = choice.dataSets[static_cast<size_t>(ThemisDataSet::ESA)];
  options.ThemisLoadDataMOM = choice.dataSets[static_cast<size_t>(ThemisDataSet::MOM)];
}

// Both ends count: 20080228 to 20080301 gives 20080228, 20080229 and 20080301. A stop before the
// start gives an empty list, as distinct from the nullopt of a malformed day.
std::optional<std::vector<std::string>> ThemisDays(std::string_view start, std::string_view stop) {
  const auto first = ParseDay(start);
  const auto last = ParseDay(stop);
  if (!first || !last) return std::nullopt;
  std::vector<std::string> days;
  // Calendar days, so that no clock change or leap second moves a day boundary.
  for (std::chrono::sys_days day{*first}; day <= std::chrono::sys_days{*last}; day += std::chrono::days(1)) {
    days.push_back(DayText(std::chrono::year_month_day{day}));
  }
  return days;
}

std::string ExpandLocalRoot(std::string_view root) {
  std::string expanded(root);
  // Just the tilde is dropped, its slash stays: with HOME=/home/u, "~/themis" becomes
  // "/home/u/themis/". A lone "~" or a "~name/" is not expanded.
  if (expanded.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    expanded = std::string(home ? home : "") + expanded.substr(1);
  }
  return WithTrailingSlash(std::move(expanded));
}

std::vector<ThemisFile> PlanThemisFiles(const ThemisChoice& choice, const std::vector<std::string>& days,
                                        std::string_view remoteRoot, std::string_view localRoot) {
  const std::string remote = WithTrailingSlash(std::string(remoteRoot));
  const std::string local = WithTrailingSlash(std::string(localRoot));
  std::vector<ThemisFile> files;
  for (const std::string& day : days) {
    const std::string year = day.substr(0, 4);
    for (size_t p = 0; p < kProbeLetters.size(); ++p) {
      // allProbes overrides the single probe flags without changing them.
      if (!choice.allProbes && !choice.probes[p]) continue;
      const std::string probe = std::string("th") + kProbeLetters[p];
      for (size_t d = 0; d < kDataSets.size(); ++d) {
        if (!choice.dataSets[d]) continue;
        ThemisFile file;
        // Probe 0, the first data set and day 20080229 give tha_l2_fgm_20080229_v01.cdf, below
        // tha/l2/fgm/2008/ on the server and locally alike.
        file.name = probe + kDataSets[d].namePart + day + "_v01.cdf";
        file.url = remote + probe + kDataSets[d].subpath + year + "/" + file.name;
        file.folder = local + probe + kDataSets[d].subpath + year + "/";
        files.push_back(std::move(file));
      }
    }
  }
  return files;
}

ThemisOutcome DownloadThemisFiles(DataServices& services, const std::vector<ThemisFile>& files,
                                  std::vector<std::string>& fetched, const DownloadLimits& limits) {
  Prompter& prompts = services.Prompts();
  for (const ThemisFile& file : files) {
    const std::unique_ptr<Progress> progress = MakeDownloadProgress(services);
    progress->SetTitle(file.name);
    if (!EnsureFolder(file.folder, prompts)) {
      prompts.Error("Download failed");
      return ThemisOutcome::Failed;
    }
    CCallback callback(*progress, prompts);
    const DownloadResult result = FetchUnlessCurrent(file.url, file.path(), callback, limits);
    // Handled ahead of the failure test, so a user who cancels gets no error message from here.
    if (result.status == DownloadStatus::Cancelled) return ThemisOutcome::Cancelled;
    if (!result.ok()) {
      prompts.Error("Download failed\n\n" + file.url + "\n" + DescribeFailure(result));
      return ThemisOutcome::Failed;
    }
    // Put in front, so the latest file leads the list: A, B, C come out as C, B, A.
    fetched.insert(fetched.begin(), file.path());
  }
  return ThemisOutcome::Done;
}

ThemisOutcome FetchThemisChoice(DataServices& services, const ThemisChoice& choice, std::vector<std::string>& fetched,
                                const DownloadLimits& limits) {
  COptions& options = services.Options();
  // Stored before the days are checked, so a mistyped day is still kept in the options.
  StoreThemisChoice(choice, options);
  const std::optional<std::vector<std::string>> days = ThemisDays(choice.start, choice.stop);
  if (!days) {
    services.Prompts().Error("Start and Stop must be days written as YYYYMMDD.");
    return ThemisOutcome::Failed;
  }
  // A stop before the start plans no files, and the outcome is then Done with nothing added.
  const std::vector<ThemisFile> files =
      PlanThemisFiles(choice, *days, options.ThemisRemoteDir, ExpandLocalRoot(options.ThemisLocalDir));
  return DownloadThemisFiles(services, files, fetched, limits);
}

}  // namespace tavlin
