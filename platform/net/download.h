#pragma once
// Fetches an http or https URL into memory or into a file with libcurl. A file is written
// to a temporary file in the same folder and renamed over the target only when the whole
// transfer succeeded, so an interrupted download leaves no half file. No other scheme is
// fetched, neither asked for nor redirected to (a server's answer must not read local
// files), redirects are followed a few times only, and an answer read into memory has a
// size limit.
#include <cstdint>
#include <functional>
#include <string>

namespace tavlin {

// The most bytes an answer read into memory may have, and the most redirects followed.
inline constexpr int64_t kMaxAnswerBytes = int64_t{64} << 20;
inline constexpr long kMaxRedirects = 5;

struct DownloadOptions {
  // Time allowed to connect, and for the whole transfer; 0 means no limit.
  int64_t connectTimeoutMs = 0;
  int64_t totalTimeoutMs = 0;
  // Told the bytes received so far and the expected total (0 while unknown); returning
  // false cancels the transfer.
  std::function<bool(int64_t received, int64_t total)> onProgress;
  // A transfer that receives nothing for this long ends as TimedOut; 0 means no limit.
  int64_t stallTimeoutMs = 0;
  // An answer read into memory that grows past this ends the transfer as Failed.
  int64_t maxMemoryBytes = kMaxAnswerBytes;
};

enum class DownloadStatus { Ok, HttpError, Cancelled, TimedOut, Failed };

struct DownloadResult {
  DownloadStatus status = DownloadStatus::Failed;
  long httpStatus = 0;  // 0 when no HTTP reply came
  std::string error;    // empty on success
  bool ok() const { return status == DownloadStatus::Ok; }
};

// What the server tells of a file without sending it (HTTP Last-Modified and
// Content-Length, FTP MDTM and SIZE); -1 for what it does not say.
struct RemoteFileInfo {
  int64_t modifiedTime = -1;  // seconds since 1970-01-01 UTC
  int64_t size = -1;
};

// An HTTP reply of 400 or above is an HttpError; the body is then discarded.
DownloadResult DownloadToMemory(const std::string& url, std::string& body, const DownloadOptions& options = {});
DownloadResult DownloadToFile(const std::string& url, const std::string& path, const DownloadOptions& options = {});
DownloadResult QueryRemoteFile(const std::string& url, RemoteFileInfo& info, const DownloadOptions& options = {});

}  // namespace tavlin
