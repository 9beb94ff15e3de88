#pragma once
// What the data-flow dialog does, without the window: the catalogue and the blue print it
// builds, the blue-print files it loads and saves, the run that feeds the document's data
// sets into the first fitting, the poll that notices the end of a run, and the capture of
// the last fitting's output into a new document. The dialog only shows this state and
// forwards clicks and its timer.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataflow/rvn_dataflow.h"

namespace tavlin {

class CRVNStream;
class CTavlinData;
class CTavlinDataset;
class CTavlinDoc;
class CTavlinField;
struct COptions;

inline constexpr const char* kCaptureFittingName = "write_flatfile";

// One column of the host's stream: the field it carries and its column index.
struct FeedColumn {
  const CTavlinField* field;
  size_t column;
};

// Adds a column per field of the data sets, in order (TIME for time fields, DOUBLE
// otherwise), each under a name no earlier column has: two data sets that both hold "BX"
// feed "BX" and "BX1". Returns the columns in the order added.
std::vector<FeedColumn> AddFeedColumns(CRVNStream& stream, const std::vector<const CTavlinData*>& sources);
// Number of records the fields feed: the most records any of them holds.
int64_t FeedRecordCount(const std::vector<FeedColumn>& columns);
// Stores record i of every column (1e32 where a field has fewer records) and writes it. A
// column holds one value, so a field of several values per record (a spectrum) gives the
// record's first.
bool WriteFeedRecord(CRVNStream& stream, const std::vector<FeedColumn>& columns, int64_t record);

// Moves the fields of a data set read from a capture into the document's data sets by
// their data-set number ("3:BX" goes to data set 3, made as "Calculated3" when missing). The fields become the
// document's own: the capture file does not stay.
void DistributeCapturedFields(CTavlinData& loaded, CTavlinDoc& target);

// The private folder a capture is written to: in the temporary folder ($TMPDIR, else /tmp)
// or, when that cannot be written, in the user's cache folder ($XDG_CACHE_HOME/tavlin, else
// ~/.cache/tavlin). A folder in the temporary folder has a spare in the cache folder (when
// one can be made), which the capture moves to when its own folder fails while it is
// written. When no folder can hold it, the path is empty and `failure` says why, naming
// both folders.
struct CaptureFolder {
  std::string path;
  std::string spare;
  std::string failure;
};
CaptureFolder MakeCaptureFolder();

class DataFlowSession {
 public:
  using ShowDocument = std::function<void(std::unique_ptr<CTavlinDoc>)>;
  // Chooses where Save writes ("" when cancelled), for the save question on closing.
  using ChooseSavePath = std::function<std::string()>;

  // `document` is the document the dialog was opened on: its data sets are fed unless a
  // subset is given, and it is the layout template of a capture.
  DataFlowSession(CTavlinDoc& document, COptions& options);
  ~DataFlowSession();
  DataFlowSession(const DataFlowSession&) = delete;
  DataFlowSession& operator=(const DataFlowSession&) = delete;

  // Feeds these data sets instead of the document's (the marker and page commands).
  void UseSubset(const CTavlinDataset& subset);

  // Scans the catalogue over the fitting paths and takes the history and check boxes
  // from the settings.
  void Initialise();
  CRVNDataFlow& engine() { return engine_; }
  CTavlinDoc& document() { return document_; }
  const CRVNFitting* capture_fitting() const { return capture_fitting_; }
  std::vector<std::string>& blue_print_files() { return blue_print_files_; }
  bool capture = true;
  bool use_template = true;

  // Building the blue print. Each returns the entry to select afterwards (none: no
  // selection).
  std::optional<size_t> AddFromCatalogue(const CRVNFitting& fitting);
  std::optional<size_t> DeleteFitting(std::optional<size_t> selected);
  std::optional<size_t> MoveLeft(std::optional<size_t> selected);
  std::optional<size_t> MoveRight(std::optional<size_t> selected);
  // Loads a ".bp" file; a path that is new to the history is added when `remember`.
  bool Load(const std::string& path, bool remember);
  bool Save(const std::string& path);
  const std::string& saved_path() const { return saved_path_; }
  // The edit exchange with one fitting, fed the header a run would send.
  RVNEditResult EditFitting(size_t index, std::chrono::milliseconds bound, Progress* progress);

  // False, with the message, when the blue print is empty.
  bool ConfirmBluePrint();
  // Starts the blue print and feeds it under the progress; false when nothing was
  // started (an empty blue print). Cancel stops the feed and the fittings.
  bool Run(Progress& progress);
  bool running() const { return running_; }
  // A run the user stopped whose fittings have not all gone yet.
  bool stopping() const { return running_ && terminated_; }
  // The timer: reaps ended fittings; once none is left, reports failed fittings and reads
  // a pending capture into a new document, handed to `show`. True when the run ended at
  // this tick.
  bool Tick(const ShowDocument& show);
  // The Running button: asks, then terminates the fittings. True when they were told to end.
  bool AskToTerminate();

  // OK: the check boxes go to the settings and the blue print is dropped unsaved.
  void AcceptAndClear();
  // Closing in any way: the history goes to the settings, a modified blue print may be
  // saved, fittings still running are ended and the capture files are removed.
  void Close(const ChooseSavePath& choose);

  const std::string& capture_path() const { return capture_path_; }

 private:
  std::vector<const CTavlinData*> Sources() const;
  // True when a message named failed fittings.
  bool ReportFailedFittings();
  // A missing capture is only worth a message when nothing else explained it.
  void ReadCapture(const ShowDocument& show, bool failures_reported);
  std::unique_ptr<CTavlinDoc> CaptureDocument(const std::string& path, Progress& progress);
  void RemoveCaptureFiles();
  void RemoveCaptureFolder();
  // Makes the capture folder unless it is there; false (the reason kept) when it cannot.
  bool PrepareCaptureFolder();
  // With Capture: the capture fitting joins the blue print, or a message says why it cannot.
  void AddCaptureFitting();
  // Writes the data sets into the first fitting under the progress; Cancel stops the feed
  // and the fittings.
  void Feed(UniqueFd input, Progress& progress);

  CTavlinDoc& document_;
  COptions& options_;
  CRVNDataFlow engine_;
  const CRVNFitting* capture_fitting_ = nullptr;
  std::vector<std::string> blue_print_files_;
  const CTavlinDataset* subset_ = nullptr;
  std::string capture_folder_;
  std::string spare_folder_;
  std::string capture_folder_failure_;
  std::string capture_path_;
  std::string spare_path_;
  std::string saved_path_;
  bool capture_pending_ = false;
  bool running_ = false;
  bool in_run_ = false;      // Run is under way: its messages and progress pump the timer
  bool terminated_ = false;  // the user stopped the run: a capture may be partial
};

}  // namespace tavlin
