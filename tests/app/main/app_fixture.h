#pragma once
// What the application tests share: profile stores in a temporary folder, a quiet start,
// the titles of the open windows, a saved document of the sample day and the program
// started on it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/main/tavlin_app.h"
#include "app/ui/main_frame.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

// Profile stores in INI files of a temporary folder, kept after the application ends.
struct Stores {
  test::TempDir folder;
  std::string Path(const char* name) const { return (folder / name).string(); }
  ProfileStores Make() const {
    ProfileStores stores;
    stores.application = std::make_unique<IniProfileStore>(Path("tavlin.ini"));
    stores.fittingTool = std::make_unique<IniProfileStore>(Path("tarnex.ini"));
    stores.updateKey = std::make_unique<IniProfileStore>(Path("update.ini"));
    return stores;
  }
};

inline StartOptions Quiet(QStringList files = {}) {
  StartOptions start;
  start.files = std::move(files);
  start.showBanner = false;
  return start;
}

inline QStringList Titles(CTavlinApp& app) {
  QStringList titles;
  for (QMdiSubWindow* window : app.mainFrame()->mdiArea()->subWindowList()) titles << window->windowTitle();
  return titles;
}

// The registered view command of that menu path ("&Analysis/&Fourier Transform..."); null.
inline const ViewCommand* MenuCommand(CTavlinApp& app, const QString& menuPath) {
  const auto& commands = app.mainFrame()->documentCommands().Registry().Commands();
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [&](const ViewCommand& command) { return command.menuPath == menuPath; });
  return found == commands.end() ? nullptr : &*found;
}

// A document of the sample data, saved by a headless document.
inline std::string SaveSampleDocument(const test::TempDir& folder) {
  const std::string data = (folder / "mag_day.ffh").string();
  for (const char* extension : {".ffh", ".ffd"}) {
    std::filesystem::copy_file(test::SourcePath(std::string("examples/data/mag_day") + extension),
                               (folder / (std::string("mag_day") + extension)));
  }
  HeadlessDocumentHost host;
  CTavlinDoc document(host);
  EXPECT_TRUE(document.OnOpenDocument(data));
  const std::string saved = (folder / "sample.tvl").string();
  EXPECT_TRUE(document.OnSaveDocument(saved));
  return saved;
}

// The program started on a saved document of the sample day: its frame and the document's
// window, document and view. Start() fails the test (call it under ASSERT_NO_FATAL_FAILURE)
// when the document's window did not open.
struct SampleDocumentProgram {
  void Start() {
    const std::string saved = SaveSampleDocument(stores.folder);
    app = std::make_unique<CTavlinApp>(stores.Make(), BuildVersionStrings(), &prompter);
    ASSERT_TRUE(app->InitInstance(Quiet({QString::fromStdString(saved)})));
    frame = app->mainFrame();
    window = qobject_cast<CChildFrame*>(frame->CurrentWindow());
    ASSERT_NE(window, nullptr);
    doc = window->document();
    view = qobject_cast<CTavlinView*>(window->view());
    ASSERT_TRUE(doc && view);
  }

  Stores stores;
  ScriptedPrompter prompter;
  std::unique_ptr<CTavlinApp> app;
  CMainFrame* frame = nullptr;
  CChildFrame* window = nullptr;
  CTavlinDoc* doc = nullptr;
  CTavlinView* view = nullptr;
};

}  // namespace tavlin::test
