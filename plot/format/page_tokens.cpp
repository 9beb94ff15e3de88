/*
 * Expands tokens by successive find-and-replace passes over one string, so text inserted by an
 * earlier pass is visible to the later ones. Expand holds the whole sequence and takes the clock
 * as a function; the two public functions differ only in passing the system clock or a fixed
 * reading. Path tokens pass through helpers that strip extensions and directories and double
 * backslashes.
 */
#include "plot/format/page_tokens.h"

#include <functional>

#include "core/strutil/file_lookup.h"
#include "core/time/time_lib.h"
#include "plot/draw/plot_text.h"

namespace tavlin {

namespace {

using Clock = std::function<std::tm()>;

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills this local struct, so no static buffer is shared with other callers.
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// English month names whatever the locale ("%B").
std::string FullMonthName(int month) {
  return month >= 0 && month < 12 ? std::string(kTimeMonthNames[static_cast<size_t>(month)]) : "";
}

// The replacement is a callable run only when the token is found, so a text without time tokens
// never reads the clock.
void ReplaceFirst(std::string& text, std::string_view token, const std::function<std::string()>& replacement) {
  const size_t at = text.find(token);
  if (at != std::string::npos) text.replace(at, token.size(), replacement());
}

std::string DoubledBackslashes(std::string_view path) {
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

// The document path without a three-character extension, backslashes doubled.
std::string FileToken(std::string_view path) {
  // Four characters are the dot and the extension: "run.abc" becomes "run", while "run.json" stays
  // whole.
  if (HasFileExtension(path) && FileExtension(path).size() == 3) path.remove_suffix(4);
  return DoubledBackslashes(path);
}

std::string NameToken(std::string_view path) {
  const std::string stem = WithoutExtension(path);
  path = stem;
  // A slash counts as separator only when the path has no backslash. Doubled backslashes do no
  // harm, since the cut falls after the last one.
  size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) cut = path.rfind('/');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string Expand(std::string_view text, std::string_view documentPath, std::string_view dataPath, int page, int total,
                   const Clock& clock) {
  std::string out(text);
  ReplaceFirst(out, "%time", [&] {
    const std::tm t = clock();
    return format_text("%02d:%02d", t.tm_hour, t.tm_min);
  });
  ReplaceFirst(out, "%date", [&] {
    const std::tm t = clock();
    // tm_mon counts from 0 and tm_year from 1900: month 0, day 5, year 124 gives "January 05,
    // 2024".
    return format_text("%s %02d, %d", FullMonthName(t.tm_mon).c_str(), t.tm_mday, t.tm_year + 1900);
  });
  ReplaceFirst(out, "%year", [&] { return std::to_string(clock().tm_year + 1900); });
  // tm_yday counts from 0, so 1 February, stored as 31, prints as "032".
  ReplaceFirst(out, "%doy", [&] { return format_text("%03d", clock().tm_yday + 1); });
  ReplaceFirst(out, "%page", [&] { return std::to_string(page); });
  ReplaceFirst(out, "%total", [&] { return std::to_string(total); });
  // Must be tested before the next replacement removes the token. It decides whether %name is
  // derived from the already shortened %file path or from the full document path.
  const bool hasFile = out.find("%file") != std::string::npos;
  const std::string filePath = FileToken(documentPath);
  ReplaceFirst(out, "%file", [&] { return filePath; });
  ReplaceFirst(out, "%name", [&] { return NameToken(hasFile ? std::string_view(filePath) : documentPath); });
  ReplaceFirst(out, "%flat", [&] { return DoubledBackslashes(dataPath); });
  return out;
}

}  // namespace

std::string ExpandTextMacros(std::string_view text, std::string_view documentPath, std::string_view dataPath, int page,
                             int total) {
  return Expand(text, documentPath, dataPath, page, total, LocalNow);
}

std::string ExpandTextMacrosAt(std::string_view text, std::string_view documentPath, std::string_view dataPath,
                               int page, int total, const std::tm& now) {
  return Expand(text, documentPath, dataPath, page, total, [&] { return now; });
}

}  // namespace tavlin
