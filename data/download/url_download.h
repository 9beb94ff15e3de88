#pragma once
// Downloads with the progress window: the transfer runs on a thread of its own while the
// calling thread keeps the progress window alive (status "Downloaded ... of ...", the bar,
// Cancel with its question), so a slow or silent server never freezes the program.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/download.h"

namespace tavlin {

class DataServices;
class Progress;
class Prompter;

// Time limits of every download of the program.
struct DownloadLimits {
  int64_t connectTimeoutMs = 15000;
  int64_t stallTimeoutMs = 30000;  // nothing received for this long ends the transfer
  int64_t pollIntervalMs = 20;     // how often the progress window is served
};

// A byte count as the file dialogs show it: "512 bytes", then KB, MB, GB, TB with three
// significant digits, truncated ("1.50 KB", "14.6 MB", "146 GB").
std::string FormatByteSize(int64_t bytes);

// The progress side of every download: shows what came in and asks before cancelling.
class CCallback {
 public:
  CCallback(Progress& progress, Prompter& prompter) : progress_(progress), prompter_(prompter) {}

  // Shows the counts; false when the user pressed Cancel and confirmed it.
  bool OnProgress(int64_t received, int64_t total);
  Progress& progress() const { return progress_; }

 private:
  Progress& progress_;
  Prompter& prompter_;
};

// A new progress window for downloads: range 0 to 100 at 0, status "\nInitializing...".
std::unique_ptr<Progress> MakeDownloadProgress(const DataServices& services);

// Fetches the URL into the file (written to a temporary name, renamed when complete)
// while serving the callback from this thread.
DownloadResult DownloadWithProgress(const std::string& url, const std::string& path, CCallback& callback,
                                    const DownloadLimits& limits = {});
// The same into memory (a page or an answer of a server).
DownloadResult DownloadTextWithProgress(const std::string& url, std::string& body, CCallback& callback,
                                        const DownloadLimits& limits = {});

// As DownloadWithProgress, but a local copy is fetched again only when the server tells a
// modification time newer than the copy's or a size other than the copy's; a server that
// says nothing leaves a present copy alone. Ok when the copy is current.
DownloadResult FetchUnlessCurrent(const std::string& url, const std::string& path, CCallback& callback,
                                  const DownloadLimits& limits = {});

// A safe local file name from the last segment of a URL's path: no query or fragment,
// percent escapes decoded, no separators, no control characters and no bytes that are no
// whole UTF-8 character; never hidden (a leading dot gets "download" before it, so no name
// is one of the lock files or temporaries our writers make), "download" when nothing usable
// is left.
std::string LocalFileNameOfUrl(std::string_view url);

// Query-string escaping: everything but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view text);

// The reason of a failed transfer for a message ("HTTP 404", "timed out", ...).
std::string DescribeFailure(const DownloadResult& result);

}  // namespace tavlin
