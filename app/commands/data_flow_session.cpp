#include "app/commands/data_flow_session.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/document/tavlin_doc.h"
#include "core/flatfile/flatfile.h"
#include "core/strutil/strutil.h"
#include "dataflow/rvn_stream.h"
#include "dataflow/stream_feeder.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

constexpr int kFeedProgressSteps = 1000;
constexpr auto kFeedPollStep = std::chrono::milliseconds(20);

Prompter& PromptsOf(const CTavlinDoc& document) { return document.Prompts(); }

// The folder temporary files go to: $TMPDIR, else /tmp.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

// The user's cache folder for the program: $XDG_CACHE_HOME/tavlin, else ~/.cache/tavlin.
std::string CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return (std::filesystem::path(cache) / "tavlin").string();
  const char* home = std::getenv("HOME");
  return (std::filesystem::path(home && *home ? home : "/") / ".cache" / "tavlin").string();
}

// A private folder (mode 0700, a name no one else has) inside `base`, so that no other
// program's file is replaced; empty with the reason in *why when it cannot be made.
std::string MakePrivateFolder(const std::string& base, std::string* why) {
  std::string pattern = (std::filesystem::path(base) / "rvnXXXXXX").string();
  if (::mkdtemp(pattern.data())) return pattern;
  *why = std::strerror(errno);
  return std::string();
}

// The arguments of the capture fitting: the capture file, and the spare it moves to when
// the capture file's folder fails while it is written (none when the capture is already
// in the cache folder). Quoted when a path holds a blank or a quote.
std::string CaptureArguments(const std::string& path, const std::string& spare) {
  const std::string arguments = "OUTFILE=" + ArgumentValueText(path) + " OVERWRITE=YES";
  return spare.empty() ? arguments : arguments + " SPAREFILE=" + ArgumentValueText(spare);
}

// The capture file of a private folder.
std::string CaptureFileIn(const std::string& folder) { return folder.empty() ? folder : folder + "/rvn"; }

std::string MessagesNote(const std::string& last_messages) {
  return last_messages.empty() ? "\nIt wrote no messages." : "\nIts last messages:\n" + last_messages;
}

std::string DescribeExit(const RVNFailedExit& exit) {
  std::string text =
      exit.status.kind == ExitKind::kSignalled
          ? format_text("The fitting \"%s\" was ended by signal %d.", exit.fitting_name.c_str(), exit.status.code)
          : format_text("The fitting \"%s\" failed (exit code %d).", exit.fitting_name.c_str(), exit.status.code);
  return text + MessagesNote(exit.last_messages);
}

}  // namespace

CaptureFolder MakeCaptureFolder() {
  // The temporary folder first; when it cannot be written (read-only, not a folder), the
  // user's cache folder, made when it is missing. A folder in the temporary folder gets a
  // spare in the cache folder, for when it fails (fills up, say) while the capture is
  // written there.
  const std::string temporary = TemporaryFolder();
  const std::string cache = CacheFolder();
  std::string temporary_why, cache_why;
  const std::string made = MakePrivateFolder(temporary, &temporary_why);
  std::error_code error;
  std::filesystem::create_directories(cache, error);
  const std::string in_cache = MakePrivateFolder(cache, &cache_why);
  if (!made.empty()) return {made, in_cache, {}};
  if (!in_cache.empty()) return {in_cache, {}, {}};
  return {{},
          {},
          format_text("The captured output has no folder to go to: a folder can be made neither in the "
                      "temporary folder \"%s\" (%s) nor in the cache folder \"%s\" (%s).",
                      temporary.c_str(), temporary_why.c_str(), cache.c_str(), cache_why.c_str())};
}

void DistributeCapturedFields(CTavlinData& loaded, CTavlinDoc& target) {
  for (auto& field : loaded.Fields) {
    const int number = CTavlinDataset::GetDataIndex(field->Name);
    CTavlinData* data = target.Data.GetData(number);
    if (!data) {
      auto created = std::make_unique<CTavlinData>();
      created->CopyProperties(loaded);
      created->DataNumber = number;
      created->FileName = "Calculated" + std::to_string(number);
      data = target.Data.Data.emplace_back(std::move(created)).get();
    }
    field->IsInternal = 1;  // the capture file goes: the document keeps the values
    data->RecordCount = std::max(data->RecordCount, field->DataPoints);
    data->AppendField(std::move(field));
  }
  loaded.Fields.clear();
}

std::vector<FeedColumn> AddFeedColumns(CRVNStream& stream, const std::vector<const CTavlinData*>& sources) {
  std::vector<FeedColumn> columns;
  for (const CTavlinData* data : sources) {
    for (const auto& field : data->Fields) {
      const std::string name = stream.UniqueColumnName(field->Name);
      const int count = stream.AddColumn(name, name, field->Units, field->Type == 0 ? "TIME" : "DOUBLE", 8, 0);
      if (count > 0) columns.push_back({field.get(), static_cast<size_t>(count - 1)});
    }
  }
  return columns;
}

int64_t FeedRecordCount(const std::vector<FeedColumn>& columns) {
  int64_t count = 0;
  for (const FeedColumn& column : columns) count = std::max(count, column.field->RecordsHeld());
  return count;
}

bool WriteFeedRecord(CRVNStream& stream, const std::vector<FeedColumn>& columns, int64_t record) {
  for (const FeedColumn& column : columns) {
    const CTavlinField& field = *column.field;
    const bool held = record < field.RecordsHeld() && field.Values() != nullptr;
    const int64_t elements = std::max<int64_t>(field.DataElements, 1);
    stream.SetValue(column.column, held ? field.Values()[record * elements] : kRVNMissingValue);
  }
  return stream.WriteRecord();
}

DataFlowSession::DataFlowSession(CTavlinDoc& document, COptions& options)
    : document_(document), options_(options), engine_(PromptsOf(document)) {
  PrepareCaptureFolder();
}

bool DataFlowSession::PrepareCaptureFolder() {
  if (!capture_folder_.empty()) return true;
  CaptureFolder folder = MakeCaptureFolder();
  capture_folder_ = std::move(folder.path);
  spare_folder_ = std::move(folder.spare);
  capture_folder_failure_ = std::move(folder.failure);
  capture_path_ = CaptureFileIn(capture_folder_);
  spare_path_ = CaptureFileIn(spare_folder_);
  return !capture_folder_.empty();
}

DataFlowSession::~DataFlowSession() { RemoveCaptureFolder(); }

void DataFlowSession::UseSubset(const CTavlinDataset& subset) { subset_ = &subset; }

std::vector<const CTavlinData*> DataFlowSession::Sources() const {
  const CTavlinDataset& set = subset_ ? *subset_ : document_.Data;
  std::vector<const CTavlinData*> sources;
  for (const auto& data : set.Data) sources.push_back(data.get());
  return sources;
}

void DataFlowSession::Initialise() {
  engine_.ScanCatalogue(options_.FittingPaths);
  capture_fitting_ = nullptr;
  for (const CRVNFitting* fitting : engine_.all_fittings()) {
    if (fitting->name == kCaptureFittingName) capture_fitting_ = fitting;  // the last one found
  }
  blue_print_files_ = options_.BluePrintRecent;
  capture = options_.BluePrintCapture != 0;
  use_template = options_.BluePrintTemplate != 0;
}

// --- Building the blue print ---

std::optional<size_t> DataFlowSession::AddFromCatalogue(const CRVNFitting& fitting) {
  engine_.AddFitting(fitting.name, fitting.executable, "", true);
  return std::nullopt;
}

std::optional<size_t> DataFlowSession::DeleteFitting(std::optional<size_t> selected) {
  if (!selected || engine_.RemoveFitting(*selected) != 0) return std::nullopt;
  const size_t count = engine_.BluePrintCount();
  if (count == 0) return std::nullopt;
  return std::min(*selected, count - 1);
}

std::optional<size_t> DataFlowSession::MoveLeft(std::optional<size_t> selected) {
  if (!selected) return std::nullopt;
  return engine_.MoveUp(*selected) == 0 ? *selected - 1 : *selected;
}

std::optional<size_t> DataFlowSession::MoveRight(std::optional<size_t> selected) {
  if (!selected) return std::nullopt;
  return engine_.MoveDown(*selected) == 0 ? *selected + 1 : *selected;
}

bool DataFlowSession::Load(const std::string& path, bool remember) {
  if (!engine_.LoadBluePrint(path)) return false;
  if (remember) blue_print_files_.push_back(path);
  return true;
}

bool DataFlowSession::Save(const std::string& path) {
  if (!engine_.SaveBluePrint(path)) return false;
  blue_print_files_.push_back(path);
  saved_path_ = path;
  return true;
}

RVNEditResult DataFlowSession::EditFitting(size_t index, std::chrono::milliseconds bound, Progress* progress) {
  CRVNStream stream;  // no output: the header is built, not sent
  stream.AddBluePrintLine("Tavlin");
  AddFeedColumns(stream, Sources());
  stream.WriteHeader();
  engine_.edit_blue_print() = stream.blue_print();
  engine_.edit_header() = stream.OutputHeaderLines();
  const RVNEditResult result = engine_.EditFitting(index, bound, progress);
  const std::string& name = engine_.BluePrintFitting(index).name;
  if (result == RVNEditResult::kFailed) {
    const RVNFailedExit& failure = engine_.edit_failure();
    PromptsOf(document_).Warn(format_text("The fitting \"%s\" did not answer the edit; its arguments are unchanged.",
                                          failure.fitting_name.c_str()) +
                              MessagesNote(failure.last_messages));
  } else if (result == RVNEditResult::kTimedOut) {
    PromptsOf(document_).Warn(
        format_text("The fitting \"%s\" did not finish its edit in time and was stopped.", name.c_str()));
  }
  return result;
}

// --- Running ---

bool DataFlowSession::ConfirmBluePrint() {
  if (engine_.BluePrintCount() > 0) return true;
  PromptsOf(document_).Inform("No blue print is defined.");
  return false;
}

bool DataFlowSession::Run(Progress& progress) {
  if (!ConfirmBluePrint()) return false;
  running_ = true;
  terminated_ = false;
  // The messages Run may show and its progress pump the timer; until Run returns, the tick
  // must not take the run for ended while no fitting is listed yet (it would stop polling a
  // run that then starts, and its fittings would never be reaped).
  in_run_ = true;
  AddCaptureFitting();
  if (UniqueFd input = engine_.RunBluePrintWithHostInput(); input.valid()) Feed(std::move(input), progress);
  // A run that stopped at a start the system could not make has said so once: what the
  // fittings it stopped report, and the missing capture, are no news.
  if (engine_.run_stopped()) terminated_ = true;
  in_run_ = false;  // when nothing started (the runner said why), the next tick ends the run
  return true;
}

void DataFlowSession::AddCaptureFitting() {
  if (!capture) return;
  Prompter& prompter = PromptsOf(document_);
  if (!capture_fitting_) {
    prompter.Warn(
        "There is no suitable fitting for capturing output.\n"
        "Check your installation of the RVN to make sure all write fittings are installed.");
  } else if (!PrepareCaptureFolder()) {
    prompter.Warn(capture_folder_failure_ + "\nThe blue print runs without capturing its output.");
  } else {
    engine_.AddFitting(capture_fitting_->name, capture_fitting_->executable,
                       CaptureArguments(capture_path_, spare_path_), true);
    capture_pending_ = true;
  }
}

void DataFlowSession::Feed(UniqueFd input, Progress& progress) {
  const std::vector<const CTavlinData*> sources = Sources();
  std::atomic<int64_t> written = 0;
  std::atomic<bool> stop = false;
  std::atomic<int64_t> total = -1;  // known once the header is built
  StreamFeeder feeder(std::move(input), [&](CRVNStream& stream) {
    stream.AddBluePrintLine("Tavlin");
    const std::vector<FeedColumn> columns = AddFeedColumns(stream, sources);
    const int64_t count = FeedRecordCount(columns);
    total = count;
    if (!stream.WriteHeader()) return false;
    for (int64_t i = 0; i < count && !stop; ++i) {
      if (!WriteFeedRecord(stream, columns, i)) return false;
      written = i + 1;
    }
    return !stop;
  });
  progress.SetStatus("Feeding the blue print...");
  progress.SetRange(0, kFeedProgressSteps);
  while (!feeder.Done()) {
    if (total > 0) progress.SetPos(static_cast<int>(written * kFeedProgressSteps / total));
    if (progress.CheckCancel()) {
      stop = true;
      terminated_ = true;
      feeder.Cancel();  // a fitting that stopped reading would hold the feed up
      engine_.TerminateAll();
    }
    std::this_thread::sleep_for(kFeedPollStep);
  }
  feeder.Finish();
}

bool DataFlowSession::Tick(const ShowDocument& show) {
  if (!running_ || in_run_ || engine_.Poll()) return false;
  running_ = false;
  const bool reported = !terminated_ && ReportFailedFittings();
  engine_.TakeFailedExits();
  if (capture_pending_) {
    capture_pending_ = false;
    const size_t count = engine_.BluePrintCount();
    if (count > 0) engine_.RemoveFitting(count - 1);
    ReadCapture(show, reported);
    RemoveCaptureFiles();
  }
  return true;
}

bool DataFlowSession::ReportFailedFittings() {
  const std::vector<RVNFailedExit> failed = engine_.TakeFailedExits();
  if (failed.empty()) return false;
  std::string text;
  for (const RVNFailedExit& exit : failed) text += (text.empty() ? "" : "\n") + DescribeExit(exit);
  PromptsOf(document_).Warn(text);
  return true;
}

bool DataFlowSession::AskToTerminate() {
  if (!PromptsOf(document_).AskYesNo("A blue print is currently running.\n\nCancel blue print?")) return false;
  terminated_ = true;
  engine_.TerminateAll();
  return true;
}

// --- Capture ---

void DataFlowSession::ReadCapture(const ShowDocument& show, bool failures_reported) {
  Prompter& prompter = PromptsOf(document_);
  // The capture fitting writes the spare when the capture file's folder failed.
  const std::string& captured = !spare_path_.empty() && !flatfile_exists(capture_path_) ? spare_path_ : capture_path_;
  if (!flatfile_exists(captured)) {
    if (!terminated_ && !failures_reported) prompter.Warn("The blue print produced no output to capture.");
    return;
  }
  if (terminated_ &&
      !prompter.AskYesNo("The blue print was stopped before it finished: the captured output is incomplete.\n\n"
                         "Open what was captured in a new document?")) {
    return;
  }
  const std::unique_ptr<Progress> progress = document_.Services().MakeProgress();
  if (std::unique_ptr<CTavlinDoc> document = CaptureDocument(captured, *progress)) show(std::move(document));
}

std::unique_ptr<CTavlinDoc> DataFlowSession::CaptureDocument(const std::string& path, Progress& progress) {
  progress.SetStatus("Initializing...");
  auto captured = std::make_unique<CTavlinDoc>(document_.Host());
  captured->InternalData = 1;
  if (!captured->OnNewDocument()) return nullptr;

  progress.SetStatus("Loading data...");
  CTavlinData loaded(options_);
  loaded.PromptTypes = 0;
  loaded.SetDataPath(path);
  const DataServices& services = document_.Services();
  if (loaded.ReadColumnNames(services, false) != 1 || loaded.LoadData(services, "", -1, -1) != 1) return nullptr;
  loaded.SetDataPath("");

  progress.SetStatus("Defining datasets...");
  DistributeCapturedFields(loaded, *captured);
  if (use_template) {
    captured->SetTitle("Document" + std::to_string(document_.Host().TakeDocumentNumber()));
    document_.CopyLayoutTo(*captured, nullptr, nullptr, 0.0, 0.0);
  } else if (!captured->LayoutNewDocument(false)) {
    return nullptr;  // the layout was cancelled
  }
  // A new document like File > New's: Save asks for a name.
  captured->SetPathName(captured->GetTitle() + ".tvl");
  captured->Untitled = 1;
  captured->ShowPathsInFrame();
  captured->SetModifiedFlag();
  return captured;
}

void DataFlowSession::RemoveCaptureFiles() {
  for (const std::string* path : {&capture_path_, &spare_path_}) {
    if (!path->empty() && flatfile_exists(*path)) flatfile_delete(*path);
  }
}

// --- Closing ---

void DataFlowSession::AcceptAndClear() {
  engine_.Clear();
  options_.BluePrintCapture = capture ? 1 : 0;
  options_.BluePrintTemplate = use_template ? 1 : 0;
}

void DataFlowSession::Close(const ChooseSavePath& choose) {
  options_.BluePrintRecent = blue_print_files_;
  if (engine_.modified() && PromptsOf(document_).AskYesNo("Blue print has been modified.\nSave blue print?")) {
    const std::string path = choose ? choose() : std::string();
    if (!path.empty()) Save(path);
    options_.BluePrintRecent = blue_print_files_;
  }
  if (running_) engine_.TerminateAll();  // nobody would read what they produce
  engine_.Clear();
  RemoveCaptureFolder();
}

void DataFlowSession::RemoveCaptureFolder() {
  RemoveCaptureFiles();
  for (std::string* folder : {&capture_folder_, &spare_folder_}) {
    std::error_code error;
    if (!folder->empty()) std::filesystem::remove_all(*folder, error);
    folder->clear();
  }
  capture_path_.clear();
  spare_path_.clear();
}

}  // namespace tavlin
