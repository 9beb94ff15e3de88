#pragma once
// The application object: the settings block, the version record, the drawing state and
// the named colours that the rest of the program reads, the start-up (settings, main
// frame, command line, update check) and the shut-down (settings written back).
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

#include "app/document/document_manager.h"
#include "app/settings/app_settings.h"
#include "app/settings/update_check.h"
#include "platform/profile_store.h"
#include "plot/cglobal.h"
#include "plot/draw/named_colors.h"

namespace tavlin {

class CMainFrame;
class Prompter;
class QtDocumentHost;
struct CommandContext;

// Where the settings live: the program's own key, the fitting tool's key and the update
// key shared by the maker's programs.
struct ProfileStores {
  std::unique_ptr<ProfileStore> application;
  std::unique_ptr<ProfileStore> fittingTool;
  std::unique_ptr<ProfileStore> updateKey;
};
ProfileStores DefaultProfileStores();  // QSettings: KSRL/TAVLIN, KSRL/tarnex, KSRL/Update
// The version texts of this build.
VersionStrings BuildVersionStrings();

struct StartOptions {
  QStringList files;         // from the command line
  bool showBanner = true;    // false for starts without a user watching
  bool checkUpdates = true;  // false to skip the check whatever the settings say
};

class CTavlinApp : public QObject, public UpdaterHost {
  Q_OBJECT
 public:
  CTavlinApp(ProfileStores stores, const VersionStrings& version, Prompter* prompter = nullptr);
  ~CTavlinApp() override;
  static CTavlinApp* Instance();

  // Start-up; false ends the program.
  bool InitInstance(const StartOptions& start);
  // Shut-down: writes the settings back; returns the exit code given.
  int ExitInstance(int code);

  ApplicationSettings& settings() { return settings_; }
  CVersionInfo& version() { return version_; }
  CGlobal& global() { return global_; }
  const ColorItemList& colors() const { return colors_; }
  DocumentManager& documents() { return documents_; }
  CMainFrame* mainFrame() const { return frame_.get(); }
  QtDocumentHost* documentHost() const { return documentHost_.get(); }
  Prompter& prompter() const { return *prompter_; }
  int metafileGrouping = 0;  // set while a metafile export draws

  QString VersionLine() const;
  QString LegalText() const;

  // Application commands.
  void OnFileNew();
  void OnFileOpen();
  void OnPreferences();
  void OnPrintMultiple();
  void OnCheckForUpdate();
  void OnAbout();
  void OnHelp();
  // Opens files handed over by a drop or a second start.
  void OpenFiles(const QStringList& paths);

  // UpdaterHost
  bool CloseAllDocuments() override;
  void WriteSettings() override;
  bool StartDetached(const std::string& program, const std::string& argument, std::string* error) override;
  void Quit() override;

  // Waits for the start-up update check's fetch, if any (tests).
  void WaitForUpdateFetch();

 signals:
  void updateCheckFinished(bool newer);

 private:
  void StartUpdateCheck();
  void StopUpdateFetch();

  ProfileStores stores_;
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompter_;
  CVersionInfo version_;
  ApplicationSettings settings_;
  CGlobal global_;
  ColorItemList colors_;
  DocumentManager documents_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<QtDocumentHost> documentHost_;
  std::unique_ptr<CommandContext> commandContext_;  // the view commands keep references to it
  std::thread updateFetch_;
  std::atomic<bool> stopFetch_{false};
};

}  // namespace tavlin
