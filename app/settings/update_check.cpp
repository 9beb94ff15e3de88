/*
 * Finds out whether a newer version has been published and, if the user agrees, hands over to the
 * update program. The fetched page is reduced to one version text, which is stored and compared
 * part by part with the running product version. Fetching and offering are separate steps that
 * share the stored latest version and the reached flag, so the check has to run before its result
 * is offered or reported. A failed fetch leaves an empty version, which never counts as newer.
 */
#include "app/settings/update_check.h"

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "platform/net/download.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"

namespace tavlin {

std::string NormaliseVersion(std::string_view version) {
  std::string normal;
  for (char c : version) {
    if (c == ',') {
      normal += '.';
    } else if (c != ' ') {
      normal += c;
    }
  }
  return normal;
}

std::string ParseUpdatePage(std::string_view page, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  std::string latest;
  bool inside = false;
  while (!page.empty()) {
    const size_t end = page.find('\n');
    std::string_view line = trimmed_view(page.substr(0, end));
    // Cutting the line off here, before it is examined, guarantees that the loop ends; a last line
    // without a line break empties the page.
    page.remove_prefix(end == std::string_view::npos ? page.size() : end + 1);
    if (EqualIgnoringCase(line, open)) {
      inside = true;
    } else if (EqualIgnoringCase(line, close)) {
      inside = false;
    } else if (inside) {
      const size_t blank = line.find(' ');
      // "4.3.0 setup" gives "4.3.0". Each later entry overwrites the earlier one, and a line
      // without a blank leaves the result alone.
      if (blank != std::string_view::npos) latest = std::string(trimmed_view(line.substr(0, blank)));
    }
  }
  return latest;
}

bool IsNewerVersion(std::string_view latest, std::string_view running) {
  while (!latest.empty() && !running.empty()) {
    const int latest_part = parse_leading_int(latest.substr(0, latest.find('.')));
    const int running_part = parse_leading_int(running.substr(0, running.find('.')));
    // Comparing numbers rather than text makes "4.10" newer than "4.9": the 4s are equal, then 10
    // > 9.
    if (latest_part != running_part) return latest_part > running_part;
    const size_t latest_dot = latest.find('.');
    const size_t running_dot = running.find('.');
    // When either side runs out of parts with all so far equal, the answer is no: "4.2.1" is not
    // newer than "4.2".
    if (latest_dot == std::string_view::npos || running_dot == std::string_view::npos) return false;
    latest.remove_prefix(latest_dot + 1);
    running.remove_prefix(running_dot + 1);
  }
  return false;
}

CVersionInfo::CVersionInfo(const VersionStrings& strings) { ReadVersionStrings(strings); }

void CVersionInfo::ReadVersionStrings(const VersionStrings& strings) {
  strings_ = strings;
  // IsNewerVersion splits at dots only, so a version left as "4, 2, 0, 1" would be compared by its
  // leading 4 alone.
  strings_.fileVersion = NormaliseVersion(strings.fileVersion);
  strings_.productVersion = NormaliseVersion(strings.productVersion);
}

void CVersionInfo::ReadUpdateKey(const ProfileStore& updateKey) {
  // An address an installer put in the shared key wins; without one, the address the user
  // set in the preferences (read from the settings before this) stays: replacing it with
  // nothing would lose it at every start.
  const std::string server = updateKey.GetString("", "Server", "");
  if (!server.empty()) updateServer_ = server;
  // Unlike the server, the path is replaced even by an empty text, and LaunchUpdater then reports
  // that it cannot start the updater.
  updateProgramPath_ = updateKey.GetString("", "Path", "");
}

std::optional<std::string> CVersionInfo::FetchPage(const std::string& pageAddress,
                                                   const std::atomic<bool>* cancel) const {
  std::string page;
  DownloadOptions options;
  // Returning false from the progress callback stops the transfer. The lambda keeps only the
  // pointer, so the flag must outlive the download; without a flag no callback is set.
  if (cancel) options.onProgress = [cancel](int64_t, int64_t) { return !cancel->load(); };
  options.connectTimeoutMs = kConnectTimeoutMs;
  options.totalTimeoutMs = fetchTimeoutMs_;
  if (!DownloadToMemory(pageAddress, page, options).ok()) return std::nullopt;
  return page;
}

std::string CVersionInfo::FetchLatestVersion(const std::string& pageAddress, std::string_view tag,
                                             const std::atomic<bool>* cancel) const {
  const std::optional<std::string> page = FetchPage(pageAddress, cancel);
  return page ? ParseUpdatePage(*page, tag) : "";
}

bool CVersionInfo::CheckForUpdate() {
  // Cleared first so that a success from an earlier check cannot stand for this one. With no
  // server set, the latest version already held is kept and compared.
  serverReached_ = false;
  if (!updateServer_.empty()) {
    const std::optional<std::string> page = FetchPage(updateServer_, nullptr);
    serverReached_ = page.has_value();
    latestVersion_ = page ? ParseUpdatePage(*page, strings_.internalName) : "";
  }
  return IsNewer(latestVersion_);
}

std::string CVersionInfo::BuildUpdateQuestion() const {
  return "There is a newer version available.\n\nYou are running " + strings_.fileVersion + "\nThe latest release is " +
         latestVersion_ + "\n\nWould you like to update the application?";
}

void CVersionInfo::LaunchUpdater(UpdaterHost& host, Prompter& prompter) const {
  // The order matters: a document kept open stops everything before settings are written or a
  // process is started, and the program quits only once the updater is running.
  if (!host.CloseAllDocuments()) return;
  host.WriteSettings();
  std::string error;
  // The empty path is tested first, so StartDetached is never called without a program.
  if (updateProgramPath_.empty() || !host.StartDetached(updateProgramPath_, strings_.internalName, &error)) {
    prompter.Error("Unable to launch update program.\nUpdate was not performed.");
    return;
  }
  host.Quit();
}

bool RunUpdateCheck(CVersionInfo& version, UpdaterHost& host, Prompter& prompter) {
  version.CheckForUpdate();
  return OfferUpdate(version, host, prompter);
}

bool OfferUpdate(CVersionInfo& version, UpdaterHost& host, Prompter& prompter) {
  if (!version.IsNewer(version.latestVersion())) return false;
  if (prompter.AskYesNo(version.BuildUpdateQuestion())) version.LaunchUpdater(host, prompter);
  // The result tells that a newer version exists, not that the user accepted it; after a No it is
  // still true, which keeps ReportUpdateCheck from saying the application is up-to-date.
  return true;
}

void ReportUpdateCheck(CVersionInfo& version, UpdaterHost& host, Prompter& prompter) {
  // The missing server and the failed fetch are ruled out first, because both can leave no newer
  // version and would otherwise be reported as up-to-date.
  if (version.updateServer().empty()) {
    prompter.Inform(
        "No update server is set, so updates cannot be checked.\nEnter the address of the update page under "
        "Edit > Preferences.");
  } else if (!version.serverReached()) {
    prompter.Warn("The update server could not be reached:\n" + version.updateServer() +
                  "\n\nCheck the network connection and the address under Edit > Preferences.");
  } else if (!OfferUpdate(version, host, prompter)) {
    prompter.Inform("Application is up-to-date.");
  }
}

void RunUpdateCheckCommand(CVersionInfo& version, UpdaterHost& host, Prompter& prompter) {
  version.CheckForUpdate();
  ReportUpdateCheck(version, host, prompter);
}

}  // namespace tavlin
