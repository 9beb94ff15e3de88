#pragma once
// The documents' way to the windows: message boxes, progress windows, the path bar, the
// layout dialog and the file choosers of the open and save paths, and the document
// windows that the main frame asks for (a document with its view in a child frame).
#include <memory>

#include "app/document/document_host.h"
#include "app/models/ui/qt_layout_port.h"
#include "app/ui/main_frame.h"

namespace tavlin {

class CTavlinDoc;
class CTavlinView;
struct ApplicationSettings;

class QtDocumentHost : public DocumentHost, public DocumentWindowFactory {
 public:
  QtDocumentHost(CMainFrame& frame, DocumentManager& documents, Prompter& prompter, ApplicationSettings& settings);
  ~QtDocumentHost() override;

  // DocumentHost
  DataServices& Services() override { return services_; }
  int TakeDocumentNumber() override;
  void SetDocumentText(const std::string& text) override;
  void SetDataFileText(const std::string& text) override;
  LayoutDialogPort& LayoutPort() override { return layoutPort_ ? *layoutPort_ : qtLayoutPort_; }
  // The sheets the layout dialog's Edit buttons open, set by the dialogs that exist.
  LayoutEditHooks& LayoutHooks() { return qtLayoutPort_.Hooks(); }
  // Runs layouts through another port (scripted layouts of tests and batch runs).
  void SetLayoutPort(LayoutDialogPort* port) { layoutPort_ = port; }
  bool ChooseDataFiles(std::vector<std::string>& paths) override;
  bool ConfirmFileList(std::vector<std::string>& paths) override;
  bool ChooseFolder(const std::string& title, const std::string& start, std::string& chosen) override;
  bool ChooseDataFile(const DataFileRequest& request, std::string& path) override;
  bool AssignFields(const std::vector<std::string>& missing, const std::vector<std::string>& available,
                    std::vector<std::string>& entries) override;
  bool ConvertCda(bool& deleteOld) override;
  bool ChooseSavePath(const std::string& proposed, std::string& chosen) override;
  void UpdateAllViews() override;
  void ShowTitle(const CTavlinDoc& document) override;

  // A document made by a command (an analysis result, a subset) in a window of its own,
  // with its view; null when there is no document.
  CTavlinView* ShowDocument(std::unique_ptr<CTavlinDoc> document);

  // DocumentWindowFactory
  std::unique_ptr<DocumentWindowContent> NewDocument(const CDocTemplate& docTemplate) override;
  std::unique_ptr<DocumentWindowContent> OpenDocument(const CDocTemplate& docTemplate, const std::string& path,
                                                      OpenKind kind) override;

 private:
  std::unique_ptr<DocumentWindowContent> WindowFor(std::unique_ptr<CTavlinDoc> document);
  // Asks about unsaved changes before a window closes: false keeps it open.
  bool SaveModified(CTavlinDoc& document);

  CMainFrame& frame_;
  DocumentManager& documents_;
  Prompter& prompter_;
  DataServices services_;
  QtLayoutPort qtLayoutPort_;
  LayoutDialogPort* layoutPort_ = nullptr;
};

// A filter as the documents write it, names and patterns in "|"-separated pairs ending in
// "||" ("Name (*.x)|*.x|...||"), as a Qt file-dialog filter, each pattern also in capitals
// (file names are case-sensitive here).
QString QtFileFilter(const std::string& filter);

}  // namespace tavlin
