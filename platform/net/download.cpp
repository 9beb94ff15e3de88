/*
 * Three public functions share one blocking engine, Run, and differ in the Transfer they give it:
 * a sink that takes the body, and flags for a size limit or a header-only request. While libcurl
 * works, it calls back into WriteChunk and ReportProgress, which record in the Transfer why they
 * stopped it. Run then turns those flags and libcurl's code into a DownloadResult. The caller's
 * string or target file is touched only after Run reports success.
 */
#include "platform/net/download.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/replacing_path.h"

namespace tavlin {

namespace {

// Concurrent first downloads all wait here until the one global set-up has finished.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The state of one Run, reached by the callbacks through a plain pointer, so it must stay in place
// until Run returns. options and sink must be set first: both are used without a check. The flags
// matter because libcurl's code alone cannot tell a stall from a cancel, or a full disk from an
// oversized answer.
struct Transfer {
  const DownloadOptions* options = nullptr;
  bool headersOnly = false;
  bool limitSize = false;  // refuse an announced size past maxMemoryBytes at once
  std::function<bool(const char*, size_t)> sink;
  bool cancelled = false;
  bool stalled = false;
  bool sinkFailed = false;
  bool tooLarge = false;
  // No real count is -1, so the first progress call counts as a change and starts the stall clock.
  int64_t lastReceived = -1;
  std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
  std::function<void(CURL*)> onHeaders;  // reads what a header-only request learnt
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!transfer->sink(data, bytes)) {
    transfer->sinkFailed = true;
    // A count other than the one offered makes libcurl end the transfer with a write error.
    return 0;
  }
  return bytes;
}

// True when nothing has arrived for longer than the stall limit. libcurl's own low-speed
// check averages over several seconds, so a server that stops after a burst would be
// noticed only seconds late.
bool Stalled(Transfer& transfer, int64_t received) {
  const auto now = std::chrono::steady_clock::now();
  // Any difference restarts the clock, also a count that falls. With a limit of 3000 ms and the
  // last change at 10.0 s, a call at 13.0 s still passes and one at 13.1 s reports a stall.
  if (received != transfer.lastReceived) {
    transfer.lastReceived = received;
    transfer.lastChange = now;
    return false;
  }
  const int64_t limit = transfer.options->stallTimeoutMs;
  return limit > 0 && now - transfer.lastChange > std::chrono::milliseconds(limit);
}

int ReportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Checked before onProgress, so the stall limit also works for callers that set no callback.
  if (Stalled(*transfer, static_cast<int64_t>(received))) {
    transfer->stalled = true;
    return 1;
  }
  if (!transfer->options->onProgress) return 0;
  if (transfer->options->onProgress(static_cast<int64_t>(received), static_cast<int64_t>(total))) return 0;
  transfer->cancelled = true;
  return 1;
}

DownloadResult Run(const std::string& url, Transfer& transfer) {
  InitialiseCurlOnce();
  DownloadResult result;
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) {
    result.error = "cannot start a transfer";
    return result;
  }
  CURL* curl = handle.get();
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default; without this neither stalls nor cancelling would be
  // noticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (transfer.options->connectTimeoutMs > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.options->connectTimeoutMs));
  }
  if (transfer.options->totalTimeoutMs > 0) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer.options->totalTimeoutMs));
  }
  // Catches only a size known beforehand; an answer that announces none is stopped by the counting
  // sink of DownloadToMemory.
  if (transfer.limitSize && transfer.options->maxMemoryBytes > 0) {
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.options->maxMemoryBytes));
  }
  if (transfer.headersOnly) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  }
  const CURLcode code = curl_easy_perform(curl);
  // Read before the code is checked, so that a failure such as a 404 still carries its HTTP
  // status.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  if (code == CURLE_OK) {
    result.status = DownloadStatus::Ok;
    if (transfer.headersOnly && transfer.onHeaders) transfer.onHeaders(curl);
    return result;
  }
  result.error = message[0] != '\0' ? message : curl_easy_strerror(code);
  // The order of these cases matters. A stall also ends as CURLE_ABORTED_BY_CALLBACK, so it must
  // come before the cancel case; an oversized answer also sets sinkFailed, so tooLarge comes
  // before that. Branches that set only the error keep the default status, Failed.
  if (transfer.stalled) {
    result.status = DownloadStatus::TimedOut;
    result.error = "nothing received for " + std::to_string(transfer.options->stallTimeoutMs) + " ms";
  } else if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
    result.status = DownloadStatus::Cancelled;
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.status = DownloadStatus::TimedOut;
  } else if (code == CURLE_HTTP_RETURNED_ERROR) {
    result.status = DownloadStatus::HttpError;
  } else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    // The shift rounds down to whole units of 1048576 bytes: the default limit of 67108864 reads
    // as 64.
    result.error = "the answer is larger than " + std::to_string(transfer.options->maxMemoryBytes >> 20) + " MB";
  } else if (transfer.sinkFailed) {
    result.error = "cannot write the downloaded data";
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    result.error = "too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    result.error = "only http and https addresses can be fetched";
  }
  return result;
}

}  // namespace

DownloadResult DownloadToMemory(const std::string& url, std::string& body, const DownloadOptions& options) {
  std::string received;
  Transfer transfer;
  transfer.options = &options;
  transfer.limitSize = true;
  transfer.sink = [&](const char* data, size_t size) {
    // Tested before appending, so the buffer never exceeds the limit; an answer of exactly
    // maxMemoryBytes is accepted.
    if (static_cast<int64_t>(received.size() + size) > options.maxMemoryBytes) {
      transfer.tooLarge = true;
      return false;
    }
    received.append(data, size);
    return true;
  };
  DownloadResult result = Run(url, transfer);
  // On failure the caller's string keeps what it held.
  if (result.ok()) body = std::move(received);
  return result;
}

DownloadResult DownloadToFile(const std::string& url, const std::string& path, const DownloadOptions& options) {
  // A temporary name beside the file that fits the folder however long the file's name is.
  std::string temporary;
  std::unique_ptr<std::FILE, FileCloser> file(OpenTemporaryBeside(path, PermissionsForReplacing(path), temporary));
  if (!file) {
    DownloadResult failed;
    failed.error = "cannot create a file beside " + path;
    return failed;
  }
  Transfer transfer;
  transfer.options = &options;
  transfer.sink = [&](const char* data, size_t size) { return std::fwrite(data, 1, size, file.get()) == size; };
  DownloadResult result = Run(url, transfer);
  // Closing writes out buffered data, so a full disk may show only here; it must happen before the
  // rename. release() gives up ownership, so the file is not closed a second time.
  const bool closed = std::fclose(file.release()) == 0;
  std::error_code ignored;
  if (result.ok() && !closed) {
    result.status = DownloadStatus::Failed;
    result.error = "cannot write " + temporary;
  }
  if (!result.ok()) {
    // The error code overload does not throw, and a failed removal does not hide the error already
    // in result.
    std::filesystem::remove(temporary, ignored);
    return result;
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    std::filesystem::remove(temporary, ignored);
    result.status = DownloadStatus::Failed;
    result.error = "cannot replace " + path + ": " + renamed.message();
  }
  return result;
}

DownloadResult QueryRemoteFile(const std::string& url, RemoteFileInfo& info, const DownloadOptions& options) {
  Transfer transfer;
  transfer.options = &options;
  transfer.headersOnly = true;
  // WriteChunk calls the sink unchecked, and an empty std::function would throw, so this one
  // accepts and drops whatever comes.
  transfer.sink = [](const char*, size_t) { return true; };
  transfer.onHeaders = [&info](CURL* curl) {
    curl_off_t time = -1, size = -1;
    curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &time);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    info.modifiedTime = static_cast<int64_t>(time);
    info.size = static_cast<int64_t>(size);
  };
  // Cleared first, so a failed query leaves -1 in both fields instead of an earlier answer;
  // onHeaders runs only on success.
  info = RemoteFileInfo{};
  return Run(url, transfer);
}

}  // namespace tavlin
