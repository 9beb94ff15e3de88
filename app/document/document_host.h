#pragma once
// What a document needs of the application and its windows: the data services (message
// boxes, settings, progress), the application-wide "Document%d" counter, the main frame's
// path texts, the layout dialog, the file choosers and small dialogs of the open and save
// paths, and the request to redraw the views. The application implements it with its
// windows; HeadlessDocumentHost answers from scripts for tests and batch tools.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/layout_port.h"
#include "data/services.h"

namespace tavlin {

class CTavlinDoc;

// What "Open Associated Data File" shows when a document's data file has moved.
struct DataFileRequest {
  std::string title;  // "Open Associated Data File"
  std::string defaultExtension;
  std::string filter;       // "Name (*.x)|*.x|...||"
  std::string initialName;  // the data set's file name
};

class DocumentHost {
 public:
  virtual ~DocumentHost() = default;

  virtual DataServices& Services() = 0;
  // The number of the next "Document%d" title; each call takes one.
  virtual int TakeDocumentNumber() = 0;
  // The main frame's "Document:" and "Data file:" texts.
  virtual void SetDocumentText(const std::string& text) = 0;
  virtual void SetDataFileText(const std::string& text) = 0;
  virtual LayoutDialogPort& LayoutPort() = 0;
  // The data-file chooser of File > New: false when cancelled.
  virtual bool ChooseDataFiles(std::vector<std::string>& paths) = 0;
  // A folder for downloaded files (title, folder to start in): false when cancelled.
  virtual bool ChooseFolder(const std::string& title, const std::string& start, std::string& chosen) = 0;
  // The index numbers of files chosen together, which the user may reorder: true on OK.
  virtual bool ConfirmFileList(std::vector<std::string>& paths) = 0;
  // The file dialog of a moved data file: false when cancelled.
  virtual bool ChooseDataFile(const DataFileRequest& request, std::string& path) = 0;
  // The field-assignment dialog: entries "old-->new" after OK; false on Cancel.
  virtual bool AssignFields(const std::vector<std::string>& missing, const std::vector<std::string>& available,
                            std::vector<std::string>& entries) = 0;
  // The conversion of an older ".cda" document to ".tvl": false on No. The host presets
  // the choice to delete the old file from its settings and keeps what the user chose.
  virtual bool ConvertCda(bool& deleteOld) = 0;
  // The save dialog of Save As, opened on the proposed name: false when cancelled.
  virtual bool ChooseSavePath(const std::string& proposed, std::string& chosen) = 0;
  // The document's content changed: every view of it must be redrawn.
  virtual void UpdateAllViews() = 0;
  // The document's title changed (Save As names it after its file): its window shows it.
  virtual void ShowTitle(const CTavlinDoc& document) = 0;
};

// A layout dialog that runs a script over the session: the script adds panels (or leaves
// it empty) and says OK or Cancel.
class ScriptedLayoutPort : public LayoutDialogPort {
 public:
  using Script = std::function<bool(LayoutSession&)>;
  explicit ScriptedLayoutPort(Script script = {}) : script_(std::move(script)) {}
  void SetScript(Script script) { script_ = std::move(script); }
  bool RunLayout(LayoutSession& session) override;
  int runs() const { return runs_; }

  // The common script: one time panel per field that is not a time field, each plotting
  // that field against the first time field.
  static bool OnePanelPerField(LayoutSession& session);

 private:
  Script script_;
  int runs_ = 0;
};

// Silent by default: no windows, no files chosen, the layout of one panel per field.
// Tests queue the answers of the choosers and read what was shown.
class HeadlessDocumentHost : public DocumentHost {
 public:
  HeadlessDocumentHost();
  explicit HeadlessDocumentHost(DataServices services);
  HeadlessDocumentHost(const HeadlessDocumentHost&) = delete;
  HeadlessDocumentHost& operator=(const HeadlessDocumentHost&) = delete;

  DataServices& Services() override { return services_; }
  int TakeDocumentNumber() override { return documentCounter_++; }
  void SetDocumentText(const std::string& text) override { documentText = text; }
  void SetDataFileText(const std::string& text) override { dataFileText = text; }
  LayoutDialogPort& LayoutPort() override { return *layoutPort_; }
  bool ChooseDataFiles(std::vector<std::string>& paths) override;
  bool ConfirmFileList(std::vector<std::string>& paths) override;
  bool ChooseFolder(const std::string& title, const std::string& start, std::string& chosen) override;
  bool ChooseDataFile(const DataFileRequest& request, std::string& path) override;
  bool AssignFields(const std::vector<std::string>& missing, const std::vector<std::string>& available,
                    std::vector<std::string>& entries) override;
  bool ConvertCda(bool& deleteOld) override;
  bool ChooseSavePath(const std::string& proposed, std::string& chosen) override;
  void UpdateAllViews() override { ++viewUpdates; }
  void ShowTitle(const CTavlinDoc& document) override;

  void SetLayoutPort(LayoutDialogPort& port) { layoutPort_ = &port; }
  void SetDocumentCounter(int next) { documentCounter_ = next; }

  // Scripted answers; an empty queue cancels (the choosers) or confirms (the file list).
  std::deque<std::vector<std::string>> dataFileChoices;
  std::deque<bool> fileListAnswers;
  std::deque<std::string> folderAnswers;    // "" cancels
  std::deque<std::string> dataFileAnswers;  // "" cancels
  std::deque<std::vector<std::string>> assignments;
  std::deque<int> cdaAnswers;         // -1 No, Yes with 0 keeping the old file or 1 deleting it
  std::deque<std::string> savePaths;  // "" cancels
  // What was shown.
  std::string documentText;
  std::string dataFileText;
  std::vector<DataFileRequest> dataFileRequests;
  std::vector<std::vector<std::string>> assignRequests;
  std::vector<std::string> proposedSaveNames;
  std::string shownTitle;  // the last title a window was given
  int viewUpdates = 0;

 private:
  DataServices services_;
  int documentCounter_ = 1;
  ScriptedLayoutPort defaultPort_{&ScriptedLayoutPort::OnePanelPerField};
  LayoutDialogPort* layoutPort_ = &defaultPort_;
};

}  // namespace tavlin
