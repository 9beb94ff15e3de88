/*
 * Connects documents to the main frame in both directions. Documents call in for file choosers,
 * questions, titles and view updates, and most of these calls become a Qt dialog or a change to
 * the frame. The frame calls in for new or opened documents, and commands hand over finished ones
 * through ShowDocument. All three routes end in WindowFor, which bundles a document with its view,
 * title and closing check. The bundle's closing check points back to this host, so the host must
 * outlive the windows it supplied.
 */
#include "app/ui/qt_document_host.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/document/tavlin_doc.h"
#include "app/document/ui/cda_to_tvl_dlg.h"
#include "app/document/ui/data_dialogs.h"
#include "app/document/ui/document_commands.h"
#include "app/document/ui/open_data_dlg.h"
#include "app/settings/app_settings.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "data/ui/import_dlgs.h"
#include "data/ui/progress_dlg.h"
#include "platform/qt/qt_text.h"
#include "plot/draw/field_summary.h"

namespace tavlin {

namespace {

// Built on the first call and kept until the program ends, so the dialogs outlast any single host.
QtImportDialogs& ImportDialogsOfTheProgram() {
  static QtImportDialogs dialogs;
  return dialogs;
}

// Turns "*.tvl;*.dat" into "*.tvl *.TVL *.dat *.DAT". A pattern that is its own capital form, such
// as "*.*", is listed once.
QString WithCapitalPatterns(const QString& patterns) {
  QStringList all;
  for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    all << pattern.trimmed();
    if (pattern.trimmed() != pattern.trimmed().toUpper()) all << pattern.trimmed().toUpper();
  }
  return all.join(QLatin1Char(' '));
}

}  // namespace

// "Tavlin file (*.tvl)|*.tvl||" splits into the name, the pattern and two empty pieces. The first
// pair gives "Tavlin file (*.tvl *.TVL)"; the empty name of the second pair ends the loop. Several
// pairs are joined with ";;", Qt's separator between filters.
QString QtFileFilter(const std::string& filter) {
  const QStringList pieces = ToQString(filter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].isEmpty()) break;
    QString name = pieces[i];
    const qsizetype open = name.indexOf(QLatin1Char('('));
    // Qt takes the patterns from the parentheses, so the name's own bracketed part is dropped
    // before the full list is added.
    if (open >= 0) name = name.left(open).trimmed();
    entries << QStringLiteral("%1 (%2)").arg(name, WithCapitalPatterns(pieces[i + 1]));
  }
  return entries.join(QStringLiteral(";;"));
}

QtDocumentHost::QtDocumentHost(CMainFrame& frame, DocumentManager& documents, Prompter& prompter,
                               ApplicationSettings& settings)
    : frame_(frame),
      documents_(documents),
      prompter_(prompter),
      services_(prompter, settings.options),
      qtLayoutPort_(&frame) {
  services_.SetImportDialogs(ImportDialogsOfTheProgram());
  services_.SetProgressFactory([] {
    auto progress = std::make_unique<CProgressDlg>();
    progress->Create();
    return std::unique_ptr<Progress>(std::move(progress));
  });
  // The callback captures this host and is held by its own services_ member; it reaches the frame
  // by reference, so the frame must still exist whenever it runs.
  services_.SetDataFileTextSink([this](const std::string& text) { frame_.SetDataFileText(ToQString(text)); });
  services_.SetLoadFollowerFactory(SummariesWhileLoading);
}

QtDocumentHost::~QtDocumentHost() = default;

int QtDocumentHost::TakeDocumentNumber() { return documents_.TakeDocumentNumber(); }

void QtDocumentHost::SetDocumentText(const std::string& text) { frame_.SetDocumentText(ToQString(text)); }
void QtDocumentHost::SetDataFileText(const std::string& text) { frame_.SetDataFileText(ToQString(text)); }

// Appends to the paths already in the list; a cancelled dialog adds nothing and returns false.
bool QtDocumentHost::ChooseDataFiles(std::vector<std::string>& paths) {
  const QStringList chosen = COpenDataDlg::ChooseDataFiles(&frame_, false, services_.Options().DefaultFFType);
  for (const QString& path : chosen) paths.push_back(path.toStdString());
  return !chosen.isEmpty();
}

bool QtDocumentHost::ChooseFolder(const std::string& title, const std::string& start, std::string& chosen) {
  const QString folder = QFileDialog::getExistingDirectory(&frame_, ToQString(title), ToQString(start));
  // Written even on cancel, when it becomes empty, so callers must go by the result. The file
  // choosers below leave their output untouched instead.
  chosen = folder.toStdString();
  return !folder.isEmpty();
}

bool QtDocumentHost::ConfirmFileList(std::vector<std::string>& paths) {
  return CFileInfoDlg(paths, &frame_).exec() == QDialog::Accepted;
}

bool QtDocumentHost::ChooseDataFile(const DataFileRequest& request, std::string& path) {
  const QString chosen = QFileDialog::getOpenFileName(&frame_, ToQString(request.title), ToQString(request.initialName),
                                                      QtFileFilter(request.filter));
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool QtDocumentHost::AssignFields(const std::vector<std::string>& missing, const std::vector<std::string>& available,
                                  std::vector<std::string>& entries) {
  CAssignFieldDlg dialog(missing, available, prompter_, &frame_);
  // The entries are replaced only after OK; on cancel the caller keeps what it passed in.
  if (dialog.exec() != QDialog::Accepted) return false;
  entries = dialog.Assignments();
  return true;
}

bool QtDocumentHost::ConvertCda(bool& deleteOld) { return CCDAToTVLDlg::Ask(services_.Options(), deleteOld, &frame_); }

void QtDocumentHost::UpdateAllViews() {
  for (QMdiSubWindow* window : frame_.mdiArea()->subWindowList()) {
    // The view is the widget inside the subwindow, whereas ShowTitle casts the subwindow itself.
    // Windows holding some other widget give null and are skipped.
    if (auto* view = qobject_cast<CTavlinView*>(window->widget())) view->OnUpdate();
  }
}

void QtDocumentHost::ShowTitle(const CTavlinDoc& document) {
  for (QMdiSubWindow* window : frame_.mdiArea()->subWindowList()) {
    auto* child = qobject_cast<CChildFrame*>(window);
    // Compares addresses, so each window on this very document gets the title and others with an
    // equal title do not.
    if (child && child->document() == &document) child->setWindowTitle(ToQString(document.GetTitle()));
  }
}

// An unmodified document passes without a question, and No passes without saving. Yes passes only
// if DoSave succeeds, so a failed or abandoned save keeps the window open, as does Cancel.
bool QtDocumentHost::SaveModified(CTavlinDoc& document) {
  if (!document.IsModified()) return true;
  const PromptAnswer answer =
      prompter_.Ask("Save changes to " + document.GetTitle() + "?", PromptButtons::YesNoCancel, PromptIcon::Warning);
  if (answer == PromptAnswer::No) return true;
  return answer == PromptAnswer::Yes && document.DoSave();
}

bool QtDocumentHost::ChooseSavePath(const std::string& proposed, std::string& chosen) {
  const QString path = QFileDialog::getSaveFileName(&frame_, QString(), ToQString(proposed),
                                                    QtFileFilter("Tavlin file (*.tvl)|*.tvl||"));
  if (path.isEmpty()) return false;
  chosen = path.toStdString();
  return true;
}

// Takes over the document and returns it with everything its window needs. The view and the
// closing check refer to the document object itself, which stays at the same address when its
// ownership moves into the content.
std::unique_ptr<DocumentWindowContent> QtDocumentHost::WindowFor(std::unique_ptr<CTavlinDoc> document) {
  auto content = std::make_unique<DocumentWindowContent>();
  auto* view = new CTavlinView(*document);
  frame_.documentCommands().ConnectView(*view, *document);
  content->view = view;
  content->title = ToQString(document->GetTitle());
  // Taken before the move below, which leaves document null.
  CTavlinDoc* kept = document.get();
  content->mayClose = [this, kept] { return SaveModified(*kept); };
  content->document = std::move(document);
  return content;
}

// Returns null for a missing document, and also when the frame gives back no child window.
CTavlinView* QtDocumentHost::ShowDocument(std::unique_ptr<CTavlinDoc> document) {
  if (!document) return nullptr;
  CChildFrame* child = frame_.AddChild(WindowFor(std::move(document)));
  return child ? qobject_cast<CTavlinView*>(child->view()) : nullptr;
}

std::unique_ptr<DocumentWindowContent> QtDocumentHost::NewDocument(const CDocTemplate&) {
  auto document = std::make_unique<CTavlinDoc>(*this);
  // On failure the half-made document is destroyed on return and no window is built.
  if (!document->OnNewDocument()) return nullptr;
  return WindowFor(std::move(document));
}

std::unique_ptr<DocumentWindowContent> QtDocumentHost::OpenDocument(const CDocTemplate&, const std::string& path,
                                                                    OpenKind) {
  auto document = std::make_unique<CTavlinDoc>(*this);
  if (!document->OnOpenDocument(path)) return nullptr;
  // The path is set only once the file has opened, and before WindowFor reads the title for the
  // window.
  document->SetPathName(path);
  return WindowFor(std::move(document));
}

}  // namespace tavlin
