// Opening a document (or a data file as a new document). See docs/document.md.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/document/doc_paths.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "data/download/vo_download.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// The chooser's default extension and filter for the DefaultFFType setting.
DataFileRequest DataFileRequestFor(int defaultType, std::string initialName) {
  static const char* const kExtensions[] = {"des", "ffh", "lbl", "txt", "asc"};
  DataFileRequest request;
  request.title = "Open Associated Data File";
  request.defaultExtension = defaultType >= 0 && defaultType < 5 ? kExtensions[defaultType] : "*";
  if (EqualIgnoringCase(request.defaultExtension, "lbl")) {
    request.filter =
        "PDS Label Files (*.lbl)|*.lbl|Flatfiles (*.des)|*.des|Lower Flatfiles (*.ffh)|*.ffh|All Files (*.*)|*.*||";
  } else if (EqualIgnoringCase(request.defaultExtension, "ffh")) {
    request.filter =
        "Lower Flatfiles (*.ffh)|*.ffh|PDS Label Files (*.lbl)|*.lbl|Flatfiles (*.des)|*.des|All Files (*.*)|*.*||";
  } else {
    request.filter =
        "Flatfiles (*.des)|*.des|Lower Flatfiles (*.ffh)|*.ffh|PDS Label Files (*.lbl)|*.lbl|All Files (*.*)|*.*||";
  }
  request.initialName = std::move(initialName);
  return request;
}

// What the user is told about a document that holds less than it says: a file cut short
// (an interrupted copy, sync or download) or a value list short of its count. The document
// opens with what could be read; a Save would keep only that, so the user must know.
std::string IncompleteDocumentMessage(const std::string& path, const MissingParts& missing) {
  const std::vector<std::string>& blocks = missing.endedInside;
  std::string cause, after;
  if (!missing.shortLists.empty()) {
    const ShortValueList& first = missing.shortLists.front();
    const std::string read = CountWithSeparators(static_cast<size_t>(first.read));
    cause = first.fileEnded ? "the file ends inside the values of field " + first.field + ", after " + read
                            : "the values of field " + first.field + " end after " + read;
    cause += " of its " + first.count + " values";
    const size_t others = missing.shortLists.size() - 1;
    if (others > 0) cause += ", and those of " + CountWithSeparators(others) + " more fields end early too";
    after = "The missing values are undefined";
    if (first.fileEnded) {
      after += ", and whatever the file held after them is lost";
    } else if (!blocks.empty()) {
      after += "; the file also ends early, and whatever it held after that is lost";
    }
  } else {
    // The outermost block inside the document says best what was lost (the page, a data set).
    cause = blocks.size() >= 2 ? "the file ends inside its <" + blocks[blocks.size() - 2] + "> block"
                               : "the file ends before the end of the document";
    after = "Whatever it held after that is lost";
  }
  return "The document " + path + " is incomplete: " + cause + ".\n" + after +
         ".\nThe document shows what could be read; saving it keeps only that.";
}

const CTavlinTrace* FirstTrace(const CTavlinPanel& panel) {
  return panel.Traces.empty() ? nullptr : panel.Traces.front().get();
}

bool ShowsAllRecords(const CTavlinPanel& panel) {
  const CTavlinTrace* first = FirstTrace(panel);
  return first && first->AllRecords;
}

}  // namespace

bool CTavlinDoc::OnOpenDocument(const std::string& path) {
  if (!HasFileExtension(path)) {
    for (const char* extension : {".des", ".ffh", ".lbl"}) {
      if (const auto found = FindFileAnyCase(path, extension)) {
        DeleteContents();
        if (!OpenDataFileAsDocument(found->string())) return false;
        SetPathName(found->string());
        pathFromDataFile_ = true;
        return true;
      }
    }
    return false;
  }
  if (!IsDocumentExtension(path)) {
    DeleteContents();
    if (!OpenDataFileAsDocument(path)) return false;
    SetPathName(path);
    pathFromDataFile_ = true;
    return true;
  }
  if (!OpenTagDocument(path)) {
    DeleteContents();
    return false;
  }
  SetPathName(path);
  readFrom_ = path;
  stampedPath_ = path;
  readStamp_ = StampOf(path);
  return true;
}

bool CTavlinDoc::ReadDocumentFile(const std::string& path) {
  DeleteContents();
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    Prompts().Error("Unable to open the document " + path + ":\n" + std::strerror(errno));
    return false;
  }
  char block[1 << 16];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    Prompts().Error("Unable to read the document " + path + ".");
    return false;
  }
  pathName_ = path;  // relative data paths are found from the document's folder
  // A damaged document would bring a box per bad line: a few, then a summary.
  GatheringPrompter messages(Prompts());
  DataServices gathered = Services();
  gathered.SetPrompter(messages);
  CArchive ar = CArchive::ForLoading(bytes, gathered);
  if (IsTagText(bytes)) {
    Serialize(ar);
    messages.Finish();
    if (ar.Missing.Any() && !ar.Missing.endReported) Prompts().Warn(IncompleteDocumentMessage(path, ar.Missing));
    return true;
  }
  if (!SerializeLegacy(ar)) {
    messages.Finish();
    Prompts().Error("The document " + path + " is damaged or is not a Tavlin document.");
    return false;
  }
  return true;
}

bool CTavlinDoc::OpenTagDocument(const std::string& path) {
  if (!ReadDocumentFile(path)) return false;
  SetModifiedFlag(false);
  if (!Data.Data.empty() && !Data.Data.back()->DataIdentifier.empty()) return OpenSpaseDataSets();
  bool relocated = false;
  for (const auto& data : Data.Data) {
    if (data->HasInternalFields()) continue;
    if (data->ReadColumnNames(Services(), false) == 1) continue;
    if (data->StoppedByUser || !RelocateDataSet(*data)) return false;
    relocated = true;
  }
  const int count = static_cast<int>(Data.Data.size());
  for (int i = 0; i < count; ++i) {
    CTavlinData& data = *Data.Data[static_cast<size_t>(i)];
    if (data.HasInternalFields()) continue;
    const std::string status = "Reading file " + std::to_string(i + 1) + " of " + std::to_string(count) + "...";
    if (data.LoadData(Services(), status, -1, -1) != 1) return false;
  }
  RecreateDocumentFields();
  const std::vector<std::string> missing = MissingColumns();
  if (!missing.empty() && !AskReassignMissing(missing)) return false;
  if (relocated) FitRecordWindowsAfterRelocation();
  ExtendAllRecordTraces();
  if (!ApplyItems.empty() && Prompts().AskYesNo("Note: Transformations have been applied to data.\nReapply now?")) {
    ReapplyRotations();
  }
  if (!ProgramItems.empty() && Prompts().AskYesNo("Run stored programs?")) {
    for (const auto& item : ProgramItems) RunProgram(item->Program);
  }
  SetDefaultGrid();
  UpdateAllPanels();
  return true;
}

// A document over a SPASE resource: its files are fetched again for the stored range and
// merged into one data set under a new page.
bool CTavlinDoc::OpenSpaseDataSets() {
  const CTavlinData& last = *Data.Data.back();
  const std::string identifier = last.DataIdentifier;
  const std::string start = last.StartDate;
  const std::string stop = last.StopDate;
  std::vector<std::string> paths;
  const FolderChooser chooseFolder = [this](const std::string& title, const std::string& from, std::string& chosen) {
    return host_->ChooseFolder(title, from, chosen);
  };
  DownloadSpaseFiles(Services(), chooseFolder, identifier, start, stop, paths);
  Data.DeleteAll();
  for (const std::string& path : paths) {
    CTavlinData* data = AppendDataSet(path);
    data->DataIdentifier = identifier;
    data->StartDate = start;
    data->StopDate = stop;
  }
  return !Data.Data.empty() && LayoutNewDocument(true);
}

// A document saved elsewhere names its data files by the full paths it was opened with,
// not by the copies found beside it; a full path that no longer leads to a file is not
// taken back, so that the new document names the file that was read.
void CTavlinDoc::RestoreSavedDataLocations() {
  for (const auto& data : Data.Data) {
    std::error_code error;
    if (data->SavedLocation.empty() || data->SavedLocation == data->DataPath) continue;
    if (fs::is_regular_file(data->SavedLocation, error)) data->SetDataPath(data->SavedLocation);
  }
}

// The two questions of a data file that cannot be read where the document says. A read
// the user stopped ends the open without a word.
bool CTavlinDoc::RelocateDataSet(CTavlinData& data) {
  bool found = false;
  if (Prompts().AskYesNo("Would you like to try the original location of the data file?")) {
    data.SetDataPath(data.SavedLocation);
    found = data.ReadColumnNames(Services(), false) == 1;
    if (data.StoppedByUser) return false;
  }
  while (!found) {
    if (!Prompts().AskYesNo("Would you like to select a data file to use?")) return false;
    std::string chosen;
    const DataFileRequest request = DataFileRequestFor(Services().Options().DefaultFFType, data.GetFileName());
    if (!host_->ChooseDataFile(request, chosen)) return false;
    const std::string previous = data.DataPath;
    data.SetDataPath(chosen);
    found = data.ReadColumnNames(Services(), false) == 1;
    if (data.StoppedByUser) return false;
    if (!found) {
      Prompts().Warn("Unable to get column names");
      data.SetDataPath(previous);
    }
  }
  SetModifiedFlag();
  return true;
}

std::vector<std::string> CTavlinDoc::MissingColumns() const {
  std::vector<std::string> missing;
  const auto check = [&](const std::string& name) {
    if (Data.FindField(name) || HasFieldItem(name) || !MergedChannelsFor(name).empty()) return;
    missing.push_back(name);
  };
  for (const auto& panel : Page.Panels) {
    if (panel->Traces.empty()) continue;
    check(panel->Traces.front()->DataNameX);
    for (const auto& trace : panel->Traces) check(trace->DataNameY);
  }
  for (const auto& variable : Page.Variables) check(variable->Field);
  return missing;
}

bool CTavlinDoc::AskReassignMissing(const std::vector<std::string>& missing) {
  std::string text = "Unable to find columns: ";
  for (const std::string& name : missing) text += name + ", ";
  text += "in Flatfile ";
  if (!Data.Data.empty()) text += Data.Data.back()->GetFileName();
  text += ".\n Flatfile not opened.\n Reassign data column names?";
  if (!Prompts().AskYesNo(text)) return false;
  ReassignColumns();
  return true;
}

// Record windows that the relocated data no longer hold are brought back inside it, and
// time axes follow the windows.
void CTavlinDoc::FitRecordWindowsAfterRelocation() {
  for (const auto& panel : Page.Panels) {
    for (const auto& trace : panel->Traces) {
      const CTavlinData* data = Data.GetDataForName(trace->DataNameX);
      if (!data) continue;
      const int64_t count = data->RecordCount;
      if (trace->FirstPoint >= count) trace->FirstPoint = 0;
      if (trace->LastPoint >= count) {
        const bool keepAll = count < 1000 || ShowsAllRecords(*panel);
        trace->LastPoint = static_cast<int>(keepAll ? std::max<int64_t>(count - 1, 0) : 1000);
      }
    }
  }
  for (const auto& panel : Page.Panels) {
    const CTavlinTrace* first = FirstTrace(*panel);
    if (!first || first->AllRecords) continue;
    const CTavlinData* data = Data.GetDataForName(first->DataNameX);
    if (!data) continue;
    const std::string xName = first->DataNameX;
    if (panel->XAxis.RecordIndexed) {
      for (const auto& trace : panel->Traces) {
        trace->FirstPoint = static_cast<int>(data->FindRecord(panel->XAxis.Min, xName, 0, -1, 1));
        trace->LastPoint = static_cast<int>(data->FindRecord(panel->XAxis.Max, xName, 0, -1, 2));
      }
      continue;
    }
    double minimum = data->GetValue(first->FirstPoint, xName);
    double maximum = data->GetValue(first->LastPoint, xName);
    if (minimum == kNotFoundValue || maximum == kNotFoundValue) continue;
    const double step = CTavlinAxis::ChooseTimeStep(maximum - minimum);
    if (step > 0 && std::isfinite(step)) {
      minimum = std::floor(minimum / step) * step;
      maximum = std::ceil(maximum / step) * step;
    }
    panel->XAxis.Min = minimum;
    panel->XAxis.Max = maximum;
  }
}

void CTavlinDoc::ExtendAllRecordTraces() {
  for (const auto& panel : Page.Panels) {
    for (const auto& trace : panel->Traces) {
      if (!trace->AllRecords) continue;
      const CTavlinData* data = Data.GetDataForName(trace->DataNameX);
      if (data && trace->LastPoint < data->RecordCount - 1) trace->LastPoint = static_cast<int>(data->RecordCount - 1);
    }
  }
}

// Panels of documents written before panels had a place in the grid get one, column by
// column.
void CTavlinDoc::SetDefaultGrid() {
  const int panels = static_cast<int>(Page.Panels.size());
  const int columns = std::max(Page.Options.GraphCols, 1);
  const int rowsPerColumn = std::max((panels + columns - 1) / columns, 1);
  int row = 1, column = 1;
  for (const auto& panel : Page.Panels) {
    if (panel->Row == 0) panel->Row = row;
    if (panel->Column == 0) panel->Column = column;
    if (row % rowsPerColumn == 0) {
      ++column;
      row = 1;
    } else {
      ++row;
    }
  }
}

}  // namespace tavlin
