#include "data/download/url_download.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "core/strutil/utf8.h"
#include "data/services.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {

namespace {

DownloadOptions OptionsOf(const DownloadLimits& limits) {
  DownloadOptions options;
  options.connectTimeoutMs = limits.connectTimeoutMs;
  options.stallTimeoutMs = limits.stallTimeoutMs;
  return options;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

bool IsUnsafeInFileName(unsigned char c) { return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':'; }

bool NeedsFetching(const std::string& url, const std::string& path, const DownloadOptions& options) {
  struct stat local {};
  if (::stat(path.c_str(), &local) != 0) return true;
  RemoteFileInfo remote;
  if (!QueryRemoteFile(url, remote, options).ok()) return false;
  if (remote.modifiedTime >= 0 && remote.modifiedTime > static_cast<int64_t>(local.st_mtime)) return true;
  return remote.size >= 0 && remote.size != static_cast<int64_t>(local.st_size);
}

}  // namespace

std::string FormatByteSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  // Three significant digits, truncated rather than rounded up.
  const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  const double truncated = static_cast<double>(static_cast<int64_t>(value * scale)) / scale;
  std::string text(32, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%.*f %s", decimals, truncated, kUnits[unit]);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::unique_ptr<Progress> MakeDownloadProgress(const DataServices& services) {
  std::unique_ptr<Progress> progress = services.MakeProgress();
  progress->SetRange(0, 100);
  progress->SetPos(0);
  progress->SetStatus("\nInitializing...");
  return progress;
}

bool CCallback::OnProgress(int64_t received, int64_t total) {
  if (progress_.CheckCancel() && prompter_.AskYesNo("Cancel data read?")) return false;
  if (total > 0) {
    progress_.SetStatus("Downloaded " + FormatByteSize(received) + " of " + FormatByteSize(total));
    progress_.SetPos(static_cast<int>(static_cast<float>(received) / static_cast<float>(total) * 100.0f));
  } else {
    progress_.SetStatus("Downloaded " + FormatByteSize(received) + " (total size unknown)");
  }
  return true;
}

namespace {

// Runs the transfer on a worker thread; this thread serves the callback until it ends.
DownloadResult RunWithProgress(const std::function<DownloadResult(const DownloadOptions&)>& transfer,
                               CCallback& callback, const DownloadLimits& limits) {
  std::atomic<int64_t> received{0}, total{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  DownloadResult result;

  DownloadOptions options = OptionsOf(limits);
  options.onProgress = [&](int64_t now, int64_t expected) {
    received = now;
    total = expected;
    return !cancel;
  };
  std::thread worker([&] {
    DownloadResult outcome = transfer(options);
    std::lock_guard lock(mutex);
    result = std::move(outcome);
    done = true;
    finished.notify_one();
  });
  std::unique_lock lock(mutex);
  while (!done) {
    lock.unlock();
    if (!cancel && !callback.OnProgress(received, total)) cancel = true;
    lock.lock();
    finished.wait_for(lock, std::chrono::milliseconds(limits.pollIntervalMs), [&] { return done; });
  }
  lock.unlock();
  worker.join();
  return result;
}

}  // namespace

DownloadResult DownloadWithProgress(const std::string& url, const std::string& path, CCallback& callback,
                                    const DownloadLimits& limits) {
  return RunWithProgress([&](const DownloadOptions& options) { return DownloadToFile(url, path, options); }, callback,
                         limits);
}

DownloadResult DownloadTextWithProgress(const std::string& url, std::string& body, CCallback& callback,
                                        const DownloadLimits& limits) {
  return RunWithProgress([&](const DownloadOptions& options) { return DownloadToMemory(url, body, options); }, callback,
                         limits);
}

DownloadResult FetchUnlessCurrent(const std::string& url, const std::string& path, CCallback& callback,
                                  const DownloadLimits& limits) {
  return RunWithProgress(
      [&](const DownloadOptions& options) {
        if (!NeedsFetching(url, path, options)) return DownloadResult{DownloadStatus::Ok, 0, {}};
        return DownloadToFile(url, path, options);
      },
      callback, limits);
}

namespace {

// The longest name a folder entry takes, less the room of the "_100000" a taken name gets.
constexpr size_t kLongestLocalName = NAME_MAX - 7;
// The name of a download whose address names no usable file.
constexpr std::string_view kDefaultLocalName = "download";

// A name of an address may be longer than a folder entry: its stem is cut (never inside a
// UTF-8 character) and a short extension kept, so that the file can be written and numbered.
std::string FittedToFolderEntry(const std::string& name) {
  if (name.size() <= kLongestLocalName) return name;
  const size_t dot = name.find_last_of('.');
  constexpr size_t kLongestExtension = 16;
  const bool keepsExtension = dot != std::string::npos && dot != 0 && name.size() - dot <= kLongestExtension;
  const std::string extension = keepsExtension ? name.substr(dot) : std::string();
  size_t stem = kLongestLocalName - extension.size();
  while (stem > 0 && (static_cast<unsigned char>(name[stem]) & 0xC0) == 0x80) --stem;
  return name.substr(0, stem) + extension;
}

// A name the file chooser shows and no writer of this program takes for its own: our lock
// files and temporaries all begin with a dot, so a name that does gets "download" before it
// (".cdf" becomes "download.cdf"); one with nothing usable left is "download".
std::string VisibleName(std::string name) {
  if (name.find_first_not_of('.') == std::string::npos) return std::string(kDefaultLocalName);
  if (name.front() == '.') name.insert(0, kDefaultLocalName);
  return name;
}

}  // namespace

std::string LocalFileNameOfUrl(std::string_view url) {
  const size_t end = url.find_first_of("?#");
  std::string_view address = url.substr(0, end);
  const size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  const size_t slash = address.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? std::string_view() : address.substr(slash + 1);
  const std::string decoded = PercentDecode(last);
  // A name that was an escape of a separator or of ".." keeps only its last piece.
  const size_t inner = decoded.find_last_of("/\\");
  std::string name;
  for (char c : inner == std::string::npos ? decoded : decoded.substr(inner + 1)) {
    if (!IsUnsafeInFileName(static_cast<unsigned char>(c))) name += c;
  }
  return FittedToFolderEntry(VisibleName(WholeUtf8Characters(name)));
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

std::string DescribeFailure(const DownloadResult& result) {
  switch (result.status) {
    case DownloadStatus::Ok: return "";
    case DownloadStatus::HttpError: return "HTTP " + std::to_string(result.httpStatus);
    case DownloadStatus::Cancelled: return "cancelled";
    case DownloadStatus::TimedOut: return "timed out";
    case DownloadStatus::Failed: break;
  }
  return result.error.empty() ? std::string("failed") : result.error;
}

}  // namespace tavlin
