#include "data/download/vo_download.h"

#include <memory>

#include "core/strutil/strutil.h"
#include "data/download/download_folder.h"
#include "data/services.h"

namespace tavlin {

namespace {

constexpr std::string_view kNoFiles = "There are no files found for that Spase ID and that date.";
constexpr std::string_view kFolderTitle = "Pick a Directory to Download QZT Files to:";
constexpr std::string_view kAcknowledgementIntro =
    "When using this data please include the following acknowledgements:\n\n";

// The texts between every opening and the next closing tag, in order; an opening
// without its closing tag gives the rest of the text.
std::vector<std::string_view> Elements(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<std::string_view> found;
  for (size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
    const size_t begin = at + open.size();
    const size_t end = text.find(close, begin);
    found.push_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
  }
  return found;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The resolver's answer; false (the user told why, unless he cancelled) when none came.
bool ReadResolverAnswer(DataServices& services, const std::string& query, std::string& answer,
                        const DownloadLimits& limits) {
  const std::unique_ptr<Progress> progress = MakeDownloadProgress(services);
  CCallback callback(*progress, services.Prompts());
  const DownloadResult result = DownloadTextWithProgress(query, answer, callback, limits);
  if (result.ok()) return true;
  if (result.status != DownloadStatus::Cancelled) {
    services.Prompts().Error("Unable to read the resolver's answer:\n" + query + "\n" + DescribeFailure(result));
  }
  return false;
}

// Downloads each address into the folder; the paths of complete files go to `paths`.
void DownloadAll(DataServices& services, const std::vector<std::string>& urls, const std::string& folder,
                 std::vector<std::string>& paths, const DownloadLimits& limits) {
  const std::unique_ptr<Progress> progress = MakeDownloadProgress(services);
  CCallback callback(*progress, services.Prompts());
  DownloadFolder target(folder);
  std::string failures;
  for (size_t n = 0; n < urls.size(); ++n) {
    progress->SetTitle("Downloading file " + std::to_string(n + 1) + " of " + std::to_string(urls.size()));
    const ClaimedName file = target.Claim(urls[n]);
    if (file.path.empty()) {
      failures += "\n" + urls[n] + ": " + file.error;
      continue;
    }
    // A new name has nothing yet (its placeholder would pass for a current copy of a
    // server that tells no dates or sizes); an earlier copy is fetched only when outdated.
    const DownloadResult result = file.fresh ? DownloadWithProgress(urls[n], file.path, callback, limits)
                                             : FetchUnlessCurrent(urls[n], file.path, callback, limits);
    if (result.ok()) {
      target.Remember(file.path, urls[n]);
      paths.push_back(file.path);
      continue;
    }
    target.Abandon(file.path);
    if (result.status == DownloadStatus::Cancelled) break;
    failures += "\n" + urls[n] + ": " + DescribeFailure(result);
  }
  if (!failures.empty()) services.Prompts().Warn("Download failed:" + failures);
}

}  // namespace

bool IsSpaseIdentifier(std::string_view text) { return text.substr(0, 5) == "spase"; }

std::string ResolverQueryUrl(std::string_view resolver, std::string_view identifier, std::string_view start,
                             std::string_view stop) {
  while (!resolver.empty() && resolver.back() == '/') resolver.remove_suffix(1);
  return std::string(resolver) + std::string(kResolverPath) + "?id=" + PercentEncode(identifier) +
         "&g=yes&b=" + PercentEncode(start) + "&e=" + PercentEncode(stop) + "&u=yes";
}

ResolverAnswer ParseResolverAnswer(std::string_view answer) {
  ResolverAnswer parsed;
  for (std::string_view url : Elements(answer, "<URL>", "</URL>")) {
    const std::string address(trimmed_view(url));
    if (!address.empty() && !EndsWith(address, "ffd")) parsed.urls.push_back(address);
  }
  const std::vector<std::string_view> acknowledgements = Elements(answer, "<Acknowledgement>", "</Acknowledgement>");
  if (!acknowledgements.empty()) parsed.acknowledgement = std::string(acknowledgements.back());
  return parsed;
}

bool DownloadSpaseFiles(DataServices& services, const FolderChooser& chooseFolder, const std::string& identifier,
                        const std::string& start, const std::string& stop, std::vector<std::string>& paths,
                        const DownloadLimits& limits) {
  if (!IsSpaseIdentifier(identifier)) return false;
  COptions& options = services.Options();
  if (options.SpaseResolver.empty()) {
    services.Prompts().Error("No virtual-observatory resolver is set (\"SPASE\", \"Resolver\").");
    return true;
  }
  std::string answer;
  if (!ReadResolverAnswer(services, ResolverQueryUrl(options.SpaseResolver, identifier, start, stop), answer, limits)) {
    return true;
  }
  const ResolverAnswer parsed = ParseResolverAnswer(answer);
  if (parsed.urls.empty()) {
    services.Prompts().Inform(kNoFiles);
  } else {
    std::string folder;
    if (!chooseFolder(std::string(kFolderTitle), options.mBrowseRootURL, folder) || folder.empty()) return true;
    options.mBrowseRootURL = folder;
    DownloadAll(services, parsed.urls, folder, paths, limits);
  }
  if (!parsed.acknowledgement.empty()) {
    services.Prompts().Inform(std::string(kAcknowledgementIntro) + parsed.acknowledgement + "\n");
  }
  return true;
}

}  // namespace tavlin
