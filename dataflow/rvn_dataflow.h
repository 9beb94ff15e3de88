#pragma once
// The data side and the runner of the data flow: the catalogue of fitting programs found
// in the fitting folders, the blue print (the fittings to chain, each with its arguments)
// with its ".bp" files, and the runner that starts a blue print as a chain of processes
// connected by pipes, polls, reaps and terminates them, and exchanges blue print and
// header with one fitting in edit mode.
#include <sys/types.h>

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace tavlin {

class Prompter;
class Progress;

struct CRVNFitting {
  std::string name;        // file name without its extension
  std::string executable;  // full path
  std::string arguments;
};

struct CRVNCategory {
  std::string name;  // the folder's last path component
  std::vector<std::unique_ptr<CRVNFitting>> fittings;
};

struct CRVNProcess {
  ChildProcess child;
  std::string fitting_name;
  bool running = true;  // cleared once terminated
  // The end of what the fitting writes to its standard error (its message log).
  std::unique_ptr<OutputTail> messages;
};

// A ".bp" line: the fitting's name, one blank, its arguments. A name that holds a quote, a
// blank (or a tab or any control character) is written in double quotes (a quote inside
// doubled), so that it reads back whole; older files, written without quotes, read as
// before.
std::string BluePrintLine(std::string_view name, std::string_view arguments);
// The value of a KEY=VALUE argument as the program writes it: in double quotes (a quote
// inside doubled) when it is empty or holds a quote, a blank or a control character, so
// that splitting the arguments keeps it whole and a fitting reads it back unchanged.
std::string ArgumentValueText(std::string_view value);
// The name and the arguments of a ".bp" line (trimmed).
std::pair<std::string, std::string> SplitBluePrintLine(std::string_view line);
// Whether a double quote in the text is left open (split outside quotes, the rest of the
// text would be one item).
bool HasUnterminatedQuote(std::string_view text);

enum class RVNRunState { kIdle = 0, kRunning = 1, kFinished = 2 };
enum class RVNPipeKind { kChained, kLast };
enum class RVNEditResult { kEdited, kFailed, kCancelled, kTimedOut };

// A fitting of a run that ended other than with exit code 0.
struct RVNFailedExit {
  std::string fitting_name;
  ExitStatus status;
  std::string last_messages;  // the last lines it wrote to its standard error
};

// The last `count` lines of a text that are not blank, each ending in a line end.
std::string LastLines(std::string_view text, size_t count);

class CRVNDataFlow {
 public:
  explicit CRVNDataFlow(Prompter& prompter);
  ~CRVNDataFlow();
  CRVNDataFlow(const CRVNDataFlow&) = delete;
  CRVNDataFlow& operator=(const CRVNDataFlow&) = delete;

  // Catalogue ---------------------------------------------------------------------------
  void ScanCatalogue(const std::vector<std::string>& paths);
  const std::vector<std::unique_ptr<CRVNCategory>>& categories() const { return categories_; }
  const std::vector<const CRVNFitting*>& all_fittings() const { return all_fittings_; }
  const CRVNFitting* FindFitting(std::string_view name) const;

  // Blue print --------------------------------------------------------------------------
  bool AddFitting(std::string_view name, std::string_view executable, std::string_view arguments, bool mark_modified);
  void AddCopyOfFitting(const CRVNFitting& fitting, bool mark_modified);
  int RemoveFitting(size_t index);
  int MoveUp(size_t index);
  int MoveDown(size_t index);
  size_t BluePrintCount() const { return blue_print_.size(); }
  const std::vector<std::unique_ptr<CRVNFitting>>& blue_print() const { return blue_print_; }
  CRVNFitting& BluePrintFitting(size_t index) { return *blue_print_[index]; }
  bool LoadBluePrint(const std::string& path);
  // Writes through a temporary file in the same folder; false (with a message) on failure,
  // also when a name or arguments hold a line break, which a ".bp" line cannot carry.
  bool SaveBluePrint(const std::string& path);
  void WriteBluePrintLines(std::ostream& out) const;
  // Reads ".bp" lines into the blue print; a line whose fitting is not in the catalogue or
  // that leaves a quote open is named in a message and skipped.
  void ReadBluePrintLines(std::istream& in);
  const std::string& blue_print_path() const { return blue_print_path_; }
  bool modified() const { return modified_; }
  void Clear();

  // Runner ------------------------------------------------------------------------------
  // Starts every fitting of the blue print as a chain and returns the write end of the
  // pipe that feeds the first. The caller writes its stream into it (a StreamFeeder does
  // that off the calling thread). A fitting that cannot start is named in a message and
  // the next one starts; but when the system is out of what every start needs
  // (descriptors, memory, processes), or a pipe cannot be made, the run stops at that
  // first failure with one message and the handle is invalid (run_stopped): the fittings
  // already started see the end of their input and end.
  UniqueFd RunBluePrintWithHostInput();
  bool run_stopped() const { return run_stopped_; }
  // Passive runs of the fittings before `index`, then an edit run of it; its arguments
  // become what it sends back. The wait for each fitting is bounded by `bound` and ends
  // early when `progress` reports a cancel; a fitting still running then is killed.
  RVNEditResult EditFitting(size_t index, std::chrono::milliseconds bound, Progress* progress);
  std::vector<std::string>& edit_blue_print() { return edit_blue_print_; }
  // The fitting whose exchange ended the last edit (the one that failed, when one did),
  // with the last lines it wrote to its standard error.
  const RVNFailedExit& edit_failure() const { return edit_failure_; }
  std::vector<std::string>& edit_header() { return edit_header_; }
  // Reaps ended processes; true while some remain listed.
  bool Poll();
  void TerminateAll();
  // The fittings reaped since the last call that failed (exit code not 0, or a signal).
  std::vector<RVNFailedExit> TakeFailedExits() { return std::exchange(failed_exits_, {}); }
  const std::vector<std::unique_ptr<CRVNProcess>>& processes() const { return processes_; }
  RVNRunState run_state() const { return run_state_; }

 private:
  // Folders already scanned, by device and inode: a link back up is not followed again.
  using FolderIdentity = std::pair<dev_t, ino_t>;
  void ScanFolder(const std::string& path, int depth, std::vector<FolderIdentity>& visited);
  void ClearCatalogue();
  // The fitting named by the longest run of a line's leading words that names one, with
  // the rest of the line as its arguments: a name with blanks written without quotes.
  const CRVNFitting* FindFittingByLeadingWords(std::string_view line, std::string* arguments) const;
  // Why the blue print cannot be written as ".bp" lines, if it cannot.
  std::optional<std::string> UnwritableFitting() const;
  // Starts one fitting reading `input` (closed here); *next_input receives the read end
  // of its output pipe (kChained). Null when it did not start.
  std::unique_ptr<CRVNProcess> StartFitting(const CRVNFitting& fitting, UniqueFd input, RVNPipeKind kind, int run_mode,
                                            UniqueFd* next_input);
  RVNEditResult ExchangeWithFitting(CRVNFitting& fitting, int run_mode, std::chrono::milliseconds bound,
                                    Progress* progress);
  void ResetRun();

  Prompter& prompter_;
  std::vector<std::unique_ptr<CRVNCategory>> categories_;
  std::vector<std::unique_ptr<CRVNFitting>> uncategorised_;
  std::vector<const CRVNFitting*> all_fittings_;
  std::vector<std::unique_ptr<CRVNFitting>> blue_print_;
  std::string blue_print_path_;
  bool modified_ = false;

  int fitting_id_ = 0;
  int blue_print_line_ = 0;
  std::vector<std::string> edit_blue_print_;
  std::vector<std::string> edit_header_;
  std::vector<std::unique_ptr<CRVNProcess>> processes_;
  std::vector<RVNFailedExit> failed_exits_;
  RVNFailedExit edit_failure_;
  RVNRunState run_state_ = RVNRunState::kIdle;
  bool run_stopped_ = false;  // the last run stopped at a failure to start a fitting
};

}  // namespace tavlin
