// Fuzzes the reading of a virtual-observatory resolver's answer: any bytes must give a
// list of addresses without crashing, and the local name made from each address (and
// from the raw bytes as one address) must stay a plain, visible file name of whole UTF-8
// characters inside the folder, which neither as it is nor numbered is the folder's record
// or a temporary of our writers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/strutil/utf8.h"
#include "data/download/download_folder.h"
#include "data/download/url_download.h"
#include "data/download/vo_download.h"
#include "platform/replacing_path.h"

namespace {
void CheckLocalName(std::string_view url) {
  const std::string name = tavlin::LocalFileNameOfUrl(url);
  const bool plain = !name.empty() && !name.starts_with('.') && tavlin::IsValidUtf8(name) &&
                     name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
  if (!plain) __builtin_trap();
  for (const std::string& candidate : {name, tavlin::NumberedFileName(name, 2)}) {
    if (tavlin::IsReservedDownloadName(candidate) || tavlin::IsOurTemporaryName(candidate)) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tavlin::ResolverAnswer answer = tavlin::ParseResolverAnswer(bytes);
  size_t total = 0;
  for (const std::string& url : answer.urls) {
    if (url.empty() || (url.size() >= 3 && url.substr(url.size() - 3) == "ffd")) __builtin_trap();
    total += url.size();
    CheckLocalName(url);
  }
  // Each address is a piece of the answer, found once per opening tag.
  if (total > size * size + size) __builtin_trap();
  CheckLocalName(bytes);
  return 0;
}
