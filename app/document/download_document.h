#pragma once
// What the download dialogs hand to a new document window: the files fetched, and for a
// SPASE identifier the identifier and range each data set remembers (their data sets are
// merged into the first). The document is laid out the way File > New lays out the files
// the user chose.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/download/url_download.h"
#include "data/download/vo_download.h"

namespace tavlin {

class CTavlinDoc;
class DataServices;

struct DownloadedFiles {
  std::vector<std::string> paths;
  std::string identifier;  // "" for files named by address
  std::string start, stop;
  bool confirmList = false;  // show the list for confirmation when it holds several files
};

// What the URL dialog was given.
struct UrlRequest {
  std::string text;  // an address or a SPASE identifier
  std::string start, stop;
  bool useRange = true;  // unchecked: the resolver is asked without a range
};

// Asks where to save a download (the proposed name first); false when cancelled.
using SavePathChooser = std::function<bool(const std::string& proposed, std::string& chosen)>;

// OK of the URL dialog up to the files: trims the text, keeps it and the range in the
// settings, and either downloads the address to a file the user names or resolves the
// identifier and downloads its files. Nothing when the user cancelled or the download
// failed (he has been told why).
std::optional<DownloadedFiles> FetchFromUrl(DataServices& services, UrlRequest request,
                                            const SavePathChooser& chooseSavePath, const FolderChooser& chooseFolder,
                                            const DownloadLimits& limits = {});

// Fills a new, empty document with one data set per file and lays it out; a document
// without files stays empty. False when the user cancelled or the data could not be read.
bool BuildDownloadedDocument(CTavlinDoc& doc, const DownloadedFiles& files);

}  // namespace tavlin
