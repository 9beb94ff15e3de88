#pragma once
// The program's record of its own version and of its updates: the update page is read
// over the network, its last entry for this program compared with the running version,
// and on the user's Yes the update program is started in place of this one.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

class Prompter;
class ProfileStore;

// The version texts the build gives the program (what a version resource held).
struct VersionStrings {
  std::string companyName;
  std::string fileDescription;
  std::string fileVersion;
  std::string internalName;
  std::string legalCopyright;
  std::string legalTrademarks;
  std::string originalFilename;
  std::string productName;
  std::string productVersion;
  std::string comments;
};

// "4, 2, 0, 1" -> "4.2.0.1": commas become dots, blanks go.
std::string NormaliseVersion(std::string_view version);

// The version of the last entry inside the page's "<tag>" ... "</tag>" blocks (lines
// trimmed, tags without regard to case; an entry is a line holding a blank, its version
// the text before the first blank); "" when there is none.
std::string ParseUpdatePage(std::string_view page, std::string_view tag);

// True when `latest` is newer than `running`: dot-separated parts compared as leading
// integers from the left while both have parts; the first difference decides.
bool IsNewerVersion(std::string_view latest, std::string_view running);

// What the update needs of the running program: closing the documents the normal way
// (false when the user keeps one open), writing the settings, starting the updater on
// its own and ending this program.
class UpdaterHost {
 public:
  virtual ~UpdaterHost() = default;
  virtual bool CloseAllDocuments() = 0;
  virtual void WriteSettings() = 0;
  // Starts the program detached from this one; false with a message when it cannot.
  virtual bool StartDetached(const std::string& program, const std::string& argument, std::string* error) = 0;
  virtual void Quit() = 0;
};

class CVersionInfo {
 public:
  // Connect time-out of the update page, and the most the whole fetch may take.
  static constexpr int64_t kConnectTimeoutMs = 1000;
  static constexpr int64_t kFetchTimeoutMs = 10000;

  CVersionInfo() = default;
  explicit CVersionInfo(const VersionStrings& strings);

  // Takes the build's version texts, normalising the two versions.
  void ReadVersionStrings(const VersionStrings& strings);
  // "Server" and "Path" of the shared update key; "" for a missing path. A missing or empty
  // server keeps the address already held (the one set in the preferences).
  void ReadUpdateKey(const ProfileStore& updateKey);

  // The page's latest version for the tag; "" when the page cannot be read. Safe to run
  // on another thread; setting `cancel` ends the transfer early.
  std::string FetchLatestVersion(const std::string& pageAddress, std::string_view tag,
                                 const std::atomic<bool>* cancel = nullptr) const;
  void setFetchTimeoutMs(int64_t milliseconds) { fetchTimeoutMs_ = milliseconds; }
  int64_t fetchTimeoutMs() const { return fetchTimeoutMs_; }
  bool IsNewer(std::string_view latest) const { return IsNewerVersion(latest, strings_.productVersion); }
  // Fetches (only when a server is set) and stores the latest version; true when newer.
  bool CheckForUpdate();
  // Whether the last CheckForUpdate read the update page.
  bool serverReached() const { return serverReached_; }
  std::string BuildUpdateQuestion() const;
  // Closes the documents, writes the settings, starts the updater and quits. When the
  // user keeps a document open nothing else happens; when the updater cannot start the
  // user is told and the program goes on.
  void LaunchUpdater(UpdaterHost& host, Prompter& prompter) const;

  const VersionStrings& strings() const { return strings_; }
  const std::string& productVersion() const { return strings_.productVersion; }
  const std::string& legalCopyright() const { return strings_.legalCopyright; }
  std::string& updateServer() { return updateServer_; }
  const std::string& updateServer() const { return updateServer_; }
  const std::string& updateProgramPath() const { return updateProgramPath_; }
  void setUpdateProgramPath(std::string path) { updateProgramPath_ = std::move(path); }
  const std::string& latestVersion() const { return latestVersion_; }
  void setLatestVersion(std::string version) { latestVersion_ = std::move(version); }

 private:
  VersionStrings strings_;
  std::string updateServer_;
  std::string updateProgramPath_;
  std::string latestVersion_;
  int64_t fetchTimeoutMs_ = kFetchTimeoutMs;
  bool serverReached_ = false;

  // The update page, or nothing when it cannot be read.
  std::optional<std::string> FetchPage(const std::string& pageAddress, const std::atomic<bool>* cancel) const;
};

// The check of start-up and of "Check for update...": true when a newer version was
// found (the user was then asked and, on Yes, the updater launched).
bool RunUpdateCheck(CVersionInfo& version, UpdaterHost& host, Prompter& prompter);
// The second half of the check, once the latest version is known: true when it is newer
// (the user was asked and, on Yes, the updater launched).
bool OfferUpdate(CVersionInfo& version, UpdaterHost& host, Prompter& prompter);
// The answer of "Help > Check for update..." once the check has run: the question when a
// newer version was found, else why there is none: no server set, the server not reached,
// or "Application is up-to-date.".
void ReportUpdateCheck(CVersionInfo& version, UpdaterHost& host, Prompter& prompter);
// "Help > Check for update...": the check, then its answer.
void RunUpdateCheckCommand(CVersionInfo& version, UpdaterHost& host, Prompter& prompter);

}  // namespace tavlin
