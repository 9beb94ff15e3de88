/*
 * Starts, runs and shuts down the program around one application object. InitInstance reads the
 * settings, builds the main frame, then the document host that needs the frame, then the view
 * commands that refer to both, and last opens files and may start an update check. Commands chosen
 * in the frame come back through the lambdas in FrameCommands. ExitInstance joins the fetch
 * thread, closes the frame and writes the settings. The update server address is held in both
 * version_ and settings_, so it is copied across around each read, edit and save.
 */
#include "app/main/tavlin_app.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QUrl>
#include <filesystem>

#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/document/ui/themis_dlg.h"
#include "app/document/ui/url_dlg.h"
#include "app/main/view_command_sets.h"
#include "app/models/batch_print.h"
#include "app/models/ui/batch_printer.h"
#include "app/ui/about_dlg.h"
#include "app/ui/banner.h"
#include "app/ui/main_frame.h"
#include "app/ui/options_dlg.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/page_printer.h"
#include "app/view/ui/tavlin_view.h"
#include "data/ui/progress_dlg.h"
#include "dialogs/axis_sheet.h"
#include "platform/profile_store.h"
#include "platform/qt/focus_return.h"
#include "platform/qt/qsettings_profile_store.h"
#include "platform/qt/qt_prompter.h"
#include "platform/qt/qt_text.h"

#ifndef TAVLIN_VERSION
#define TAVLIN_VERSION "0.0"
#endif
#ifndef TAVLIN_RESOURCE_DIR
// Must be a string literal without a trailing slash, because HelpIndex joins it to
// "/help/index.html" at compile time.
#define TAVLIN_RESOURCE_DIR "resources"
#endif

namespace tavlin {

namespace {

// Set by the constructor and returned by Instance(); it does not own the object.
CTavlinApp* instance = nullptr;

// Uses the overload that reports through an error code, so a working folder that has been deleted
// gives an empty string here instead of an exception during shut-down.
std::string CurrentDirectory() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : here.string();
}

// The help pages: beside the program when installed, else in the source tree.
QString HelpIndex() {
  const QString beside = QApplication::applicationDirPath() + QStringLiteral("/resources/help/index.html");
  if (QFileInfo::exists(beside)) return beside;
  return QStringLiteral(TAVLIN_RESOURCE_DIR "/help/index.html");
}

// A downloaded file list becomes a new document window, as File > New makes one.
void OpenDownloadedDocument(QtDocumentHost& host, const DocumentManager& documents, Prompter& prompter,
                            const DownloadedFiles& files) {
  if (!documents.FindTemplateForExtension(".tvl")) {
    prompter.Error("Could not create new data window");
    return;
  }
  // The document belongs to this function until it has been built; if building returns false, it
  // is destroyed here and no window opens.
  auto document = std::make_unique<CTavlinDoc>(host);
  if (BuildDownloadedDocument(*document, files)) host.ShowDocument(std::move(document));
}

}  // namespace

ProfileStores DefaultProfileStores() {
  ProfileStores stores;
  stores.application = std::make_unique<QSettingsProfileStore>("TAVLIN");
  stores.fittingTool = std::make_unique<QSettingsProfileStore>("tarnex");
  stores.updateKey = std::make_unique<QSettingsProfileStore>("Update");
  return stores;
}

// internalName is also the tag that StartUpdateCheck passes to the fetch, so changing it changes
// more than a displayed text.
VersionStrings BuildVersionStrings() {
  VersionStrings strings;
  strings.companyName = "KSRL";
  strings.fileDescription = "TAVLIN time-series plotting and analysis";
  strings.fileVersion = TAVLIN_VERSION;
  strings.internalName = "TAVLIN";
  strings.legalCopyright = "Copyright (C) 2026 KSRL. All rights reserved.";
  strings.originalFilename = "tavlin";
  strings.productName = "TAVLIN";
  strings.productVersion = TAVLIN_VERSION;
  return strings;
}

CTavlinApp::CTavlinApp(ProfileStores stores, const VersionStrings& version, Prompter* prompter)
    : stores_(std::move(stores)), prompter_(prompter), version_(version) {
  // A prompter passed in is only borrowed and must outlive the application object. Without one,
  // ownPrompter_ owns the default and prompter_ points to it, so the other methods need not tell
  // the two cases apart.
  if (!prompter_) {
    ownPrompter_ = std::make_unique<QtPrompter>();
    prompter_ = ownPrompter_.get();
  }
  instance = this;
}

// The order is written out because the members' own order would destroy the command context and
// the host before the frame. The thread is joined first, since destroying a joinable std::thread
// ends the program.
CTavlinApp::~CTavlinApp() {
  StopUpdateFetch();
  frame_.reset();  // the document windows first: their documents use the host
  documentHost_.reset();
  commandContext_.reset();
  // Leaves the pointer alone if a later application object has replaced this one.
  if (instance == this) instance = nullptr;
}

CTavlinApp* CTavlinApp::Instance() { return instance; }

QString CTavlinApp::VersionLine() const { return QStringLiteral("Version: ") + ToQString(version_.productVersion()); }
QString CTavlinApp::LegalText() const { return ToQString(version_.legalCopyright()); }

bool CTavlinApp::InitInstance(const StartOptions& start) {
  // Every dialog, message and progress window hands the keyboard back when it closes.
  FocusReturn::Install();
  colors_ = BuildColorItemList(*prompter_);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tavlin-256.png")));
  Banner::SetShowBanner(start.showBanner);
  // Command-line paths are taken as absolute before the start changes folder.
  QStringList files;
  // For example, run.tvl given in /data becomes /data/run.tvl and still names that file after the
  // move to the last folder.
  for (const QString& file : start.files) files << QFileInfo(file).absoluteFilePath();
  WriteRunningVersion(*stores_.application, version_.productVersion());
  if (const std::string last = ReadLastDirectory(*stores_.application); !last.empty()) {
    // A last folder that no longer exists is no reason to stop: the process stays in the folder it
    // was started from.
    std::error_code ignored;
    std::filesystem::current_path(last, ignored);
  }
  // The record's address goes into settings_ before the read and the result goes back after it, so
  // both agree from here on.
  settings_.updateServer = version_.updateServer();
  ReadSettings(*stores_.application, *stores_.fittingTool, settings_);
  version_.updateServer() = settings_.updateServer;
  documents_.ReadRecentFiles(*stores_.application);

  FrameCommands commands;
  // These lambdas capture this and look up frame_ and documentHost_ when they run. Neither exists
  // yet, so capturing their present values would store null pointers.
  commands.newDocument = [this] { OnFileNew(); };
  commands.openDocument = [this] { OnFileOpen(); };
  commands.preferences = [this] { OnPreferences(); };
  commands.printMultiple = [this] { OnPrintMultiple(); };
  commands.printSetup = [this] { PagePrinter::RunPageSetup(frame_.get()); };
  commands.checkForUpdate = [this] { OnCheckForUpdate(); };
  commands.about = [this] { OnAbout(); };
  commands.help = [this] { OnHelp(); };
  const auto openDownloaded = [this](const DownloadedFiles& files) {
    OpenDownloadedDocument(*documentHost_, documents_, *prompter_, files);
  };
  commands.themisDownload = [this, openDownloaded] {
    CLoadThemisDlg(documentHost_->Services(), openDownloaded, frame_.get()).exec();
  };
  commands.urlDownload = [this, openDownloaded] {
    CLoadFromURLDlg(documentHost_->Services(), openDownloaded, frame_.get()).exec();
  };
  frame_ = std::make_unique<CMainFrame>(settings_, documents_, std::move(commands));
  // The host needs the frame, and the frame needs the host as its factory, so the host is built
  // second and then handed back to the frame.
  documentHost_ = std::make_unique<QtDocumentHost>(*frame_, documents_, *prompter_, settings_);
  frame_->SetDocumentFactory(documentHost_.get());
  // The sheet gets the panel at the given page index and a callback that refreshes the view.
  frame_->documentCommands().SetAxisSheetRunner([](CTavlinDoc& document, CTavlinView& view, int axis, int panel) {
    RunAxisSheet(document, axis, document.Page.GetPanelAt(panel), &view, [&view] { view.OnUpdate(); });
  });
  // Kept on the heap as a member because the registered commands hold references to it long after
  // InitInstance returns.
  commandContext_ = std::make_unique<CommandContext>(
      CommandContext{frame_.get(), settings_, *stores_.application, *documentHost_, *prompter_});
  RegisterAllViewCommands(frame_->documentCommands().Registry(), *commandContext_);
  frame_->documentCommands().InstallRegisteredCommands(*frame_->menuBar());
  Banner::Show(frame_.get(), VersionLine(), LegalText());

  // The window shows before the files open, so that their questions and the layout
  // dialog come up over it.
  frame_->ShowFromSettings();
  Banner::Raise();
  OpenFiles(files);

  version_.ReadUpdateKey(*stores_.updateKey);
  if (start.checkUpdates && settings_.options.UpdateOnLoad != 0) StartUpdateCheck();
  return true;
}

int CTavlinApp::ExitInstance(int code) {
  // Joining comes before the settings are written, so the fetch thread no longer runs while
  // version_ is read.
  StopUpdateFetch();
  if (frame_ && frame_->isVisible()) frame_->close();
  WriteSettings();
  return code;
}

void CTavlinApp::WriteSettings() {
  if (frame_ && frame_->isVisible()) frame_->StorePlacement();  // a closed frame stored it already
  settings_.updateServer = version_.updateServer();
  ProfileStore& store = *stores_.application;
  // The qualifier is needed: inside this method the plain name finds the member function, not the
  // free function that writes the block.
  tavlin::WriteSettings(store, settings_, CurrentDirectory());
  documents_.WriteRecentFiles(store);
  // Settings and recent files are both in the store before the one flush. A failure is shown to
  // the user but does not stop the shut-down or change the exit code.
  std::string error;
  if (!store.Flush(&error)) prompter_->Error("Unable to save the settings: " + error);
}

void CTavlinApp::OpenFiles(const QStringList& paths) {
  // Does nothing until InitInstance has made the frame.
  if (frame_) frame_->OpenFiles(paths);
}

void CTavlinApp::OnFileNew() { documents_.NewDocument(*frame_, *prompter_); }

void CTavlinApp::OnFileOpen() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      frame_.get(), QString(), QString(),
      QStringLiteral("Tavlin Files (*.tvl *.ffh *.des *.lbl *.TVL *.FFH *.DES *.LBL);;All Files (*)"));
  OpenFiles(paths);
}

void CTavlinApp::OnPrintMultiple() {
  const QStringList chosen = QFileDialog::getOpenFileNames(frame_.get(), QString(), QString(),
                                                           QStringLiteral("Tavlin file (*.tvl *.TVL);;All Files (*)"));
  if (chosen.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& path : chosen) paths.push_back(path.toStdString());
  CProgressDlg progress;
  progress.Create(frame_.get());
  // The printer works through the host and the frame, both of which must stay alive until
  // PrintMultipleFiles returns.
  QtBatchPrinter printer(*documentHost_, frame_.get());
  PrintMultipleFiles(paths, documents_, progress, *prompter_, printer);
  progress.DestroyWindow();
  frame_->ShowActiveDocumentPaths();
}

void CTavlinApp::OnPreferences() {
  // The dialog edits settings_, while the update check reads the address from version_. Hence the
  // copy in before the dialog and the copy out after it; an address left as it was comes back the
  // same.
  settings_.updateServer = version_.updateServer();
  RunPreferences(settings_, frame_.get());
  version_.updateServer() = settings_.updateServer;
}

void CTavlinApp::OnCheckForUpdate() {
  // This check runs on the calling thread, hence the wait cursor. It is taken off before the
  // result is reported, so that it does not cover a message to the user.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  version_.CheckForUpdate();
  QApplication::restoreOverrideCursor();
  ReportUpdateCheck(version_, *this, *prompter_);
}

void CTavlinApp::OnAbout() { CAboutDlg(VersionLine(), LegalText(), frame_.get()).exec(); }

// Without a browser to show it, the user is told where the help file is.
void CTavlinApp::OnHelp() {
  const QString path = QFileInfo(HelpIndex()).absoluteFilePath();
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  prompter_->Warn("The help could not be shown: no web browser was found.\nThe help file is:\n" + path.toStdString());
}

// The start-up check reads the page on a thread of its own, so that a slow server never
// holds up the window; the question comes once the page is in.
void CTavlinApp::StartUpdateCheck() {
  // Without a server there is no thread, and updateCheckFinished is not emitted.
  if (version_.updateServer().empty()) return;
  // Copied here because OnPreferences can write the record's address while the thread is still
  // running.
  const std::string server = version_.updateServer();
  const std::string tag = version_.strings().internalName;
  updateFetch_ = std::thread([this, server, tag] {
    std::string latest = version_.FetchLatestVersion(server, tag, &stopFetch_);
    // After a stop request the answer is dropped, so nothing is queued for an application that is
    // shutting down.
    if (stopFetch_) return;
    // The queued call runs on the thread this object lives in, once its event loop gets to it.
    // There it can change version_ and put a question to the user, which the fetch thread must not
    // do.
    QMetaObject::invokeMethod(
        this,
        [this, latest] {
          version_.setLatestVersion(latest);
          emit updateCheckFinished(OfferUpdate(version_, *this, *prompter_));
        },
        Qt::QueuedConnection);
  });
}

void CTavlinApp::WaitForUpdateFetch() {
  // joinable() is false when no fetch was started or it has been joined already, so repeated calls
  // are harmless. On return the queued answer may still be waiting for the event loop.
  if (updateFetch_.joinable()) updateFetch_.join();
}

void CTavlinApp::StopUpdateFetch() {
  // The flag is set before the join so that the fetch, which is given its address, can see it. It
  // is not reset afterwards.
  stopFetch_ = true;
  WaitForUpdateFetch();
}

// Without a frame there are no windows to close, which counts as success.
bool CTavlinApp::CloseAllDocuments() { return !frame_ || frame_->CloseAllDocuments(); }

bool CTavlinApp::StartDetached(const std::string& program, const std::string& argument, std::string* error) {
  // The argument is passed as one list element, so a path with spaces reaches the new program
  // whole. error may be null.
  if (QProcess::startDetached(ToQString(program), {ToQString(argument)})) return true;
  if (error) *error = "cannot start " + program;
  return false;
}

// Ending the event loop makes exec() return in main, which then calls ExitInstance to write the
// settings.
void CTavlinApp::Quit() {
  if (frame_) frame_->close();
  QApplication::quit();
}

}  // namespace tavlin
