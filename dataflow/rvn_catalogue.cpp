// The fitting catalogue and the blue print of CRVNDataFlow, with its ".bp" files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/strutil/strutil.h"
#include "dataflow/rvn_dataflow.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Sub-folders deeper than this are not scanned (a link back up would never end).
constexpr int kMaxScanDepth = 16;

// A backslash takes precedence: only a path without one is split at its last slash, so "/opt/fit"
// gives "fit", and a path with neither is returned whole.
std::string LastPathComponent(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The regular-file test comes first because a folder can carry execute permission too. An entry
// whose status cannot be read counts as not executable.
bool IsExecutableFile(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && ::access(entry.path().c_str(), X_OK) == 0;
}

// Only the last extension goes: "a.tar.gz" gives "a.tar". A leading dot does not start an
// extension, so ".tool" stays as it is instead of becoming an empty name.
std::string FittingName(const std::string& file_name) {
  const size_t dot = file_name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// The entries of a folder sorted by name, so that a scan lists them the same every time.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  // The error_code forms do not throw. A folder that cannot be opened gives an empty list, and an
  // error midway keeps the entries gathered so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// A quote (anywhere: an odd count leaves the line's quote open), a blank, a tab or any
// other character that trimming or splitting would take, or nothing at all.
bool NeedsQuotes(std::string_view text) {
  // The cast matters where char is signed: bytes above 0x7F, as in UTF-8 names, would be negative
  // there and pass for control characters.
  return text.empty() ||
         std::any_of(text.begin(), text.end(), [](char c) { return c == '"' || static_cast<unsigned char>(c) <= ' '; });
}

// The text in double quotes, a quote inside doubled.
std::string Quoted(std::string_view text) {
  // For example, a"b becomes "a""b", which SplitBluePrintLine turns back into a"b.
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

// Only the name is quoted here. The arguments go out as they stand, so any quoting inside them
// must already be done, for values by ArgumentValueText.
std::string BluePrintLine(std::string_view name, std::string_view arguments) {
  return (!name.empty() && NeedsQuotes(name) ? Quoted(name) : std::string(name)) + " " + std::string(arguments);
}

std::string ArgumentValueText(std::string_view value) {
  return NeedsQuotes(value) ? Quoted(value) : std::string(value);
}

// Undoes BluePrintLine. From "my ""x"" fit" A=1 the loop collects my "x" fit, stops just past the
// closing quote and leaves A=1 as the arguments. A blank line gives two empty strings.
std::pair<std::string, std::string> SplitBluePrintLine(std::string_view line) {
  std::string text(line);
  TrimText(text);
  std::string name;
  size_t rest = 0;
  if (!text.empty() && text.front() == '"') {
    for (rest = 1; rest < text.size(); ++rest) {
      if (text[rest] != '"') {
        name += text[rest];
      } else if (rest + 1 < text.size() && text[rest + 1] == '"') {
        name += '"';
        ++rest;
      } else {
        ++rest;  // past the closing quote
        break;
      }
    }
  } else {
    // Without a blank, find returns npos, and the minimum makes the whole text the name with no
    // arguments.
    rest = std::min(text.find(' '), text.size());
    name = text.substr(0, rest);
  }
  std::string arguments = text.substr(std::min(rest, text.size()));
  TrimText(arguments);
  return {name, arguments};
}

// Counting is enough because a doubled quote adds two and leaves the parity alone: A="x""y" has
// four quotes and is closed, A="x has one and is open.
bool HasUnterminatedQuote(std::string_view text) { return std::count(text.begin(), text.end(), '"') % 2 != 0; }

CRVNDataFlow::CRVNDataFlow(Prompter& prompter) : prompter_(prompter) {}

CRVNDataFlow::~CRVNDataFlow() = default;

// ---------------------------------------------------------------------------------------
// Catalogue
// ---------------------------------------------------------------------------------------

void CRVNDataFlow::ClearCatalogue() {
  // The categories and uncategorised_ own the fittings, while all_fittings_ only points at them,
  // so all three must be emptied together. Pointers handed out earlier by FindFitting dangle after
  // this.
  categories_.clear();
  uncategorised_.clear();
  all_fittings_.clear();
}

void CRVNDataFlow::ScanCatalogue(const std::vector<std::string>& paths) {
  ClearCatalogue();
  // One list serves all the paths of a scan, so a folder reachable from two of them is listed only
  // under the first that gets to it.
  std::vector<FolderIdentity> visited;
  for (const std::string& path : paths) ScanFolder(path, 0, visited);
}

// Adds one folder's programs to the catalogue and recurses into its sub-folders. Each sub-folder
// becomes a category of its own in the flat categories_ list, after its parent.
void CRVNDataFlow::ScanFolder(const std::string& path, int depth, std::vector<FolderIdentity>& visited) {
  if (path.empty() || depth > kMaxScanDepth) return;
  CRVNCategory* category = nullptr;
  std::string folder = path;
  if (path.back() == '*') folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat status {};
  // stat follows links, so a link and its target share one identity. A folder that cannot be
  // examined is skipped without a message.
  if (::stat(folder.c_str(), &status) != 0) return;
  const FolderIdentity identity{status.st_dev, status.st_ino};
  if (std::find(visited.begin(), visited.end(), identity) != visited.end()) return;
  visited.push_back(identity);
  if (path.back() != '*') {
    auto created = std::make_unique<CRVNCategory>();
    created->name = LastPathComponent(path);
    // The raw pointer stays valid while the recursion below appends to categories_, because the
    // vector moves only the owning pointers, not the categories.
    category = created.get();
    categories_.push_back(std::move(created));
  }
  for (const fs::directory_entry& entry : SortedEntries(folder)) {
    std::error_code error;
    if (entry.is_directory(error)) {
      ScanFolder(entry.path().string(), depth + 1, visited);
    } else if (IsExecutableFile(entry)) {
      auto fitting = std::make_unique<CRVNFitting>();
      fitting->name = FittingName(entry.path().filename().string());
      fitting->executable = entry.path().string();
      // The pointer must be taken before the move below, which leaves this unique_ptr empty.
      all_fittings_.push_back(fitting.get());
      (category ? category->fittings : uncategorised_).push_back(std::move(fitting));
    }
  }
}

// The match is exact and the first hit wins: categories in scan order, then the uncategorised
// fittings, so a later program of the same name is hidden. The result belongs to the catalogue and
// lasts until the next scan or Clear.
const CRVNFitting* CRVNDataFlow::FindFitting(std::string_view name) const {
  for (const auto& category : categories_) {
    for (const auto& fitting : category->fittings) {
      if (fitting->name == name) return fitting.get();
    }
  }
  for (const auto& fitting : uncategorised_) {
    if (fitting->name == name) return fitting.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Blue print
// ---------------------------------------------------------------------------------------

bool CRVNDataFlow::AddFitting(std::string_view name, std::string_view executable, std::string_view arguments,
                              bool mark_modified) {
  // The blue print owns its own copy, so its entries outlive a new scan of the catalogue, and
  // editing their arguments leaves the catalogue alone.
  auto fitting = std::make_unique<CRVNFitting>();
  fitting->name = std::string(name);
  fitting->executable = std::string(executable);
  fitting->arguments = std::string(arguments);
  blue_print_.push_back(std::move(fitting));
  // The flag is only ever raised here; passing false keeps an earlier change marked.
  if (mark_modified) modified_ = true;
  return true;
}

void CRVNDataFlow::AddCopyOfFitting(const CRVNFitting& fitting, bool mark_modified) {
  AddFitting(fitting.name, fitting.executable, fitting.arguments, mark_modified);
}

int CRVNDataFlow::RemoveFitting(size_t index) {
  if (index >= blue_print_.size()) return static_cast<int>(blue_print_.size());
  blue_print_.erase(blue_print_.begin() + static_cast<std::ptrdiff_t>(index));
  return 0;
}

int CRVNDataFlow::MoveUp(size_t index) {
  if (index == 0 || index >= blue_print_.size()) return static_cast<int>(blue_print_.size());
  // Swapping the owning pointers leaves the fittings where they are in memory, so a reference from
  // BluePrintFitting follows its fitting to the new position.
  std::swap(blue_print_[index], blue_print_[index - 1]);
  return 0;
}

int CRVNDataFlow::MoveDown(size_t index) {
  // Comparing index + 1 avoids size() - 1, which would wrap around for an empty blue print.
  if (index + 1 >= blue_print_.size()) return static_cast<int>(blue_print_.size());
  std::swap(blue_print_[index], blue_print_[index + 1]);
  return 0;
}

void CRVNDataFlow::Clear() {
  ClearCatalogue();
  blue_print_.clear();
  modified_ = false;
}

void CRVNDataFlow::WriteBluePrintLines(std::ostream& out) const {
  for (const auto& fitting : blue_print_) out << BluePrintLine(fitting->name, fitting->arguments) << "\r\n";
}

const CRVNFitting* CRVNDataFlow::FindFittingByLeadingWords(std::string_view line, std::string* arguments) const {
  // For "my fit A=1" the word ends are 2, 6 and 10. The whole line is tried first, then "my fit",
  // which matches and leaves "A=1" as the arguments. Without a match *arguments is not touched.
  std::string text(line);
  TrimText(text);
  // Where a word ends: before a blank that follows a character other than a blank, and at
  // the end of the line. The longest run of words that names a fitting wins.
  std::vector<size_t> word_ends;
  for (size_t k = 1; k < text.size(); ++k) {
    if (text[k] == ' ' && text[k - 1] != ' ') word_ends.push_back(k);
  }
  word_ends.push_back(text.size());
  for (auto end = word_ends.rbegin(); end != word_ends.rend(); ++end) {
    if (const CRVNFitting* found = FindFitting(std::string_view(text).substr(0, *end))) {
      *arguments = text.substr(*end);
      TrimText(*arguments);
      return found;
    }
  }
  return nullptr;
}

void CRVNDataFlow::ReadBluePrintLines(std::istream& in) {
  constexpr size_t kMaxLine = 1 << 16;
  // How much of a line that cannot be read its message shows.
  constexpr size_t kLineShown = 200;
  GatheringPrompter messages(prompter_);
  size_t line_number = 0;
  while (std::optional<std::string> read = read_bounded_line(in, kMaxLine)) {
    // Counted before any line is skipped, so the numbers in messages match the file even after
    // blank or refused lines.
    ++line_number;
    if (HasUnterminatedQuote(*read)) {
      // Split outside quotes, its tail would swallow whatever follows it.
      messages.Error(format_text("Line %zu of the blue print has an unterminated quote:\n", line_number) +
                     read->substr(0, kLineShown) + "\nFitting was not added to blue print.");
      continue;
    }
    auto [name, arguments] = SplitBluePrintLine(*read);
    if (name.empty()) continue;
    // The exact name is tried before the leading words, so a fitting called "my" takes the line
    // "my fit A=1" even when "my fit" exists as well.
    const CRVNFitting* found = FindFitting(name);
    // Names were once written unquoted: "my fit A=1" stands for the fitting "my fit".
    if (!found && read->find('"') == std::string::npos) found = FindFittingByLeadingWords(*read, &arguments);
    if (!found) {
      messages.Error("Unable to locate fitting: " + name + "\nFitting was not added to blue print.");
      continue;
    }
    // The executable comes from the catalogue, since a line holds only name and arguments. Whether
    // the blue print counts as modified is left to the caller.
    AddFitting(found->name, found->executable, arguments, false);
  }
}

std::optional<std::string> CRVNDataFlow::UnwritableFitting() const {
  for (const auto& fitting : blue_print_) {
    const bool in_name = fitting->name.find('\n') != std::string::npos;
    // Only the arguments need this test: a quote in the name is doubled when written and so cannot
    // stay open.
    const bool open_quote = HasUnterminatedQuote(fitting->arguments);
    if (!in_name && !open_quote && fitting->arguments.find('\n') == std::string::npos) continue;
    std::string shown = fitting->name;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    // A line that leaves a quote open is refused when read: writing it would lose it.
    const char* fault = in_name ? "holds a line break" : open_quote ? "leave a quote (\") open" : "hold a line break";
    return format_text(
        "The blue print cannot be saved: the %s of the fitting \"%s\" %s, which a blue-print file "
        "cannot keep.",
        in_name ? "name" : "arguments", shown.c_str(), fault);
  }
  return std::nullopt;
}

bool CRVNDataFlow::LoadBluePrint(const std::string& path) {
  // Opened before anything is changed, so a file that cannot be read leaves the current blue print
  // as it was.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    prompter_.Error("Unable to open file:\n\t" + path + "\n for reading.");
    return false;
  }
  if (!blue_print_.empty()) {
    if (prompter_.AskYesNo("Merge with current current blue print?")) {
      // A merged blue print matches no file on disk, so it counts as changed at once.
      modified_ = true;
    } else {
      blue_print_.clear();
      modified_ = false;
    }
  }
  blue_print_path_ = path;
  ReadBluePrintLines(in);
  return true;
}

bool CRVNDataFlow::SaveBluePrint(const std::string& path) {
  // Checked before the disk is touched, so a refusal leaves an existing file intact.
  if (const std::optional<std::string> refusal = UnwritableFitting()) {
    prompter_.Error(*refusal);
    return false;
  }
  const fs::path target(path);
  // The temporary file sits beside the target because a rename cannot cross file systems.
  std::string pattern = (target.parent_path() / (".bp-XXXXXX")).string();
  if (target.parent_path().empty()) pattern = ".bp-XXXXXX";
  // mkstemp replaces the X's in place, so from here on pattern holds the real name of the created
  // file.
  const int fd = ::mkstemp(pattern.data());
  bool written = fd >= 0;
  if (written) {
    ::fchmod(fd, 0644);  // as an ordinary new file, not mkstemp's owner-only mode
    ::close(fd);
    std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
    WriteBluePrintLines(out);
    // Closing flushes what is still buffered, so a full disk may show only now; the state has to
    // be tested after it.
    out.close();
    std::error_code error;
    written = out.good();
    // The rename replaces the target in one step, so until it succeeds the old blue print stays
    // whole.
    if (written) fs::rename(pattern, target, error);
    // Settled before the removal below, which reuses error and would overwrite the outcome of the
    // rename.
    written = written && !error;
    if (!written) fs::remove(pattern, error);
  }
  if (!written) prompter_.Error("Unable to open file:\n\t" + path + "\n for writing.");
  return written;
}

}  // namespace tavlin
