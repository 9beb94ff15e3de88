#include "app/document/download_document.h"

#include <filesystem>
#include <memory>

#include "app/document/tavlin_doc.h"
#include "data/download/download_folder.h"
#include "data/services.h"

namespace tavlin {

namespace {

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The name a download folder keeps for its record is offered numbered.
std::string ProposedName(const std::string& url) {
  const std::string name = LocalFileNameOfUrl(url);
  return IsReservedDownloadName(name) ? NumberedFileName(name, 2) : name;
}

// Takes the chosen file's name at once, so that another download (of this or another
// instance) that chooses it meanwhile finds it taken. A file that is there already the
// user agreed to replace in the file dialog; a name that is not (or that is reserved) is
// claimed, numbered when a file took it since the dialog looked.
bool ClaimChosenPath(std::string& path, Placeholder& placeholder, std::string& error) {
  const std::filesystem::path chosen(path);
  const std::string name = chosen.filename().string();
  std::error_code ignored;
  if (!IsReservedDownloadName(name) && std::filesystem::exists(chosen, ignored)) return true;
  const ClaimedName claimed = ClaimNumberedName(
      chosen.parent_path().string(), name, [](const std::string&) { return NameUse::Claim; }, placeholder);
  error = claimed.error;
  path = claimed.path;
  return !path.empty();
}

std::optional<DownloadedFiles> FetchAddress(DataServices& services, const std::string& url,
                                            const SavePathChooser& chooseSavePath, const DownloadLimits& limits) {
  std::string path;
  if (!chooseSavePath(ProposedName(url), path) || path.empty()) return std::nullopt;
  Placeholder placeholder;  // removed again unless the download fills it
  std::string error;
  if (!ClaimChosenPath(path, placeholder, error)) {
    services.Prompts().Error("Download failed\n\n" + url + "\n" + error);
    return std::nullopt;
  }
  const std::unique_ptr<Progress> progress = MakeDownloadProgress(services);
  CCallback callback(*progress, services.Prompts());
  const DownloadResult result = DownloadWithProgress(url, path, callback, limits);
  if (result.status == DownloadStatus::Cancelled) return std::nullopt;
  if (!result.ok()) {
    services.Prompts().Error("Download failed\n\n" + url + "\n" + DescribeFailure(result));
    return std::nullopt;
  }
  placeholder.Keep();
  DownloadedFiles files;
  files.paths.push_back(path);
  return files;
}

}  // namespace

std::optional<DownloadedFiles> FetchFromUrl(DataServices& services, UrlRequest request,
                                            const SavePathChooser& chooseSavePath, const FolderChooser& chooseFolder,
                                            const DownloadLimits& limits) {
  COptions& options = services.Options();
  request.text = TrimBlanks(request.text);
  options.URLSPASE = request.text;
  options.SpaseStart = request.start;
  options.SpaseStop = request.stop;
  if (!IsSpaseIdentifier(request.text)) return FetchAddress(services, request.text, chooseSavePath, limits);
  DownloadedFiles files;
  files.identifier = request.text;
  if (request.useRange) {
    files.start = request.start;
    files.stop = request.stop;
  }
  DownloadSpaseFiles(services, chooseFolder, files.identifier, files.start, files.stop, files.paths, limits);
  return files;
}

bool BuildDownloadedDocument(CTavlinDoc& doc, const DownloadedFiles& files) {
  std::vector<std::string> paths = files.paths;  // the user may reorder the list
  if (files.confirmList && paths.size() > 1 && !doc.Host().ConfirmFileList(paths)) return false;
  doc.DeleteContents();
  doc.InternalData = 1;
  const bool spase = !files.identifier.empty();
  for (const std::string& path : paths) {
    CTavlinData* data = doc.AppendDataSet(path);
    if (!spase) continue;
    data->DataIdentifier = files.identifier;
    data->StartDate = files.start;
    data->StopDate = files.stop;
  }
  if (paths.empty()) {
    doc.SetTitle("Document" + std::to_string(doc.Host().TakeDocumentNumber()));
  } else if (!doc.LayoutNewDocument(spase)) {
    return false;
  }
  doc.SetPathName(doc.GetTitle() + ".tvl");
  doc.ShowPathsInFrame();
  doc.Untitled = 1;
  doc.SetModifiedFlag();
  return true;
}

}  // namespace tavlin
