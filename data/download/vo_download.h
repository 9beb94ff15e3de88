#pragma once
// Data named by a SPASE resource identifier and a time range: the virtual-observatory
// resolver lists the files that hold it, and each is downloaded into a folder the user
// chooses, with progress and cancel.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/download/url_download.h"

namespace tavlin {

class DataServices;

// The path of the resolver below its configured address.
inline constexpr std::string_view kResolverPath = "/registry/resolver";

// True when the text names a SPASE resource: its first five characters are "spase".
bool IsSpaseIdentifier(std::string_view text);

// The resolver's address for the identifier and range, every value percent-encoded.
std::string ResolverQueryUrl(std::string_view resolver, std::string_view identifier, std::string_view start,
                             std::string_view stop);

struct ResolverAnswer {
  std::vector<std::string> urls;  // in order; ".ffd" halves of flatfiles left out
  std::string acknowledgement;    // the last one given, "" when none
};
// Reads every "<URL>...</URL>" and "<Acknowledgement>...</Acknowledgement>" of the text.
ResolverAnswer ParseResolverAnswer(std::string_view answer);

// Asks for a folder (title, folder to start in); false when the user cancels.
using FolderChooser = std::function<bool(const std::string& title, const std::string& start, std::string& chosen)>;

// Resolves the identifier, asks for the folder (remembered in the settings), downloads
// every listed file that is missing or older than the server's, and shows the provider's
// acknowledgement. Appends the local path of every file that is complete on disk. False
// only when the text is no SPASE identifier.
bool DownloadSpaseFiles(DataServices& services, const FolderChooser& chooseFolder, const std::string& identifier,
                        const std::string& start, const std::string& stop, std::vector<std::string>& paths,
                        const DownloadLimits& limits = {});

}  // namespace tavlin
