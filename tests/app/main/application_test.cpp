// The program's start and end: the application object, the locale it leaves, the
// settings read at start and written at exit, files from the command line, and the
// update check that runs after the window shows.
#include "app/main/application.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <string>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/main/tavlin_app.h"
#include "app/ui/main_frame.h"
#include "app/ui/qt_document_host.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"
#include "tests/app/main/app_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::Quiet;
using test::SaveSampleDocument;
using test::Stores;
using test::Titles;

// The application is made in main below, as the program makes it, under a user locale
// that Qt applies to every category when it starts.
TEST(Application, TakesTheUsersLocaleExceptForNumbers) {
  // A null locale argument only queries. The value matches the LC_ALL that main sets, which proves
  // the environment was applied.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");  // Qt did apply the environment
  // LC_ALL covers numbers too, so a plain C here means the category was put back after Qt started.
  // Number parsing and printing in the C library then keep the decimal point.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(QApplication::organizationName(), QStringLiteral("KSRL"));
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("TAVLIN"));
}

TEST(TavlinApp, FirstStartOpensNoDocumentAndExitWritesTheSettings) {
  Stores stores;
  // Taken before the start, since starting can change the current folder. With no stored folder to
  // move to, this is the one expected in LastDirectory.
  const std::string start_folder = std::filesystem::current_path().string();
  {
    ScriptedPrompter prompter;
    CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
    ASSERT_TRUE(app.InitInstance(Quiet()));
    EXPECT_TRUE(app.mainFrame()->isVisible());
    EXPECT_TRUE(Titles(app).isEmpty());
    EXPECT_EQ(app.colors().size(), 28u);
    EXPECT_EQ(app.ExitInstance(0), 0);
    EXPECT_TRUE(prompter.texts().empty());
  }
  // A new store on the same path, opened after the program object is gone, shows what reached the
  // disk rather than what the program held in memory.
  IniProfileStore written(stores.Path("tavlin.ini"));
  EXPECT_EQ(written.GetString("", "Version", ""), BuildVersionStrings().productVersion);
  EXPECT_EQ(written.GetString("Settings", "LastDirectory", ""), start_folder);
  // The fallback differs from the expected value, so a key that was never written fails here
  // instead of passing by default.
  EXPECT_EQ(written.GetInt("Settings", "DefaultGutterWidth", -1), 50);
  EXPECT_EQ(written.GetString("Ascii", "TimeFormatStyle", ""), "758979930.234");
  // An unset theme path leaves no key at all, whereas the window position is written even on a
  // first run.
  EXPECT_FALSE(written.Contains("Settings", "ThemePath"));
  EXPECT_TRUE(written.Contains("Settings", "PositionRight"));
  IniProfileStore fitting(stores.Path("tarnex.ini"));
  EXPECT_FALSE(fitting.Contains("Options", "Path List"));
}

TEST(TavlinApp, CommandLineFilesOpenThroughTheOneTemplate) {
  Stores stores;
  const std::string saved = SaveSampleDocument(stores.folder);
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(Quiet({QString::fromStdString(saved)})));
  EXPECT_EQ(Titles(app), QStringList{"sample.tvl"});
  EXPECT_EQ(app.mainFrame()->documentText().toStdString(), saved);

  // A data file handed over later (a drop, a second start) becomes a new document.
  ScriptedLayoutPort layout(&ScriptedLayoutPort::OnePanelPerField);
  // Installed only now, after the saved document opened without it, so the single run counted
  // below belongs to the data file.
  app.documentHost()->SetLayoutPort(&layout);
  app.OpenFiles({QString::fromStdString((stores.folder / "mag_day.ffh").string())});
  // The data file does not lend its name to the window: the new document gets a numbered title,
  // and the opened sample.tvl has not used up a number.
  EXPECT_EQ(Titles(app), (QStringList{"sample.tvl", "Document1"}));
  EXPECT_EQ(layout.runs(), 1);
  EXPECT_TRUE(prompter.texts().empty());

  // A file that does not open makes no window.
  app.OpenFiles({QString::fromStdString((stores.folder / "missing.tvl").string())});
  EXPECT_EQ(Titles(app).size(), 2);
  // Any message from the failed open is dropped here, not checked; the test is about the windows.
  prompter.Clear();
  app.ExitInstance(0);
}

TEST(TavlinApp, RelativeCommandLinePathsMeanTheStartingFolder) {
  Stores stores;
  const std::string saved = SaveSampleDocument(stores.folder);
  test::TempDir elsewhere;
  {
    IniProfileStore before(stores.Path("tavlin.ini"));
    before.SetString("Settings", "LastDirectory", elsewhere.path().string());  // the start moves there
    // The values must be on disk before the program starts, because it reads the file through a
    // store of its own.
    ASSERT_TRUE(before.Flush(nullptr));
  }
  const std::filesystem::path here = std::filesystem::current_path();
  // The relative name resolves only in this folder. The start then moves to the other folder,
  // which has no sample.tvl, so the path must be resolved before that move or the document would
  // not open.
  std::filesystem::current_path(stores.folder.path());
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(Quiet({"sample.tvl"})));
  EXPECT_EQ(std::filesystem::current_path(), elsewhere.path());
  EXPECT_EQ(Titles(app), QStringList{"sample.tvl"});
  app.ExitInstance(0);
  // The current folder belongs to the whole process. It is restored so that later tests do not
  // begin in a temporary folder that is about to be removed.
  std::filesystem::current_path(here);
}

TEST(TavlinApp, SettingsOfThePreviousRunAreUsed) {
  Stores stores;
  {
    IniProfileStore before(stores.Path("tavlin.ini"));
    before.SetInt("Settings", "PositionLeft", 30);
    before.SetInt("Settings", "PositionTop", 40);
    before.SetInt("Settings", "PositionRight", 730);
    before.SetInt("Settings", "PositionBottom", 540);
    before.SetString("Settings", "LastDirectory", stores.folder.path().string());
    before.SetString("Recent File List", "File1", "/d/r.tvl");
    ASSERT_TRUE(before.Flush(nullptr));
  }
  const std::filesystem::path here = std::filesystem::current_path();
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(Quiet()));
  // The settings hold edges while QRect takes a size: 730 - 30 = 700 wide and 540 - 40 = 500 high.
  EXPECT_EQ(app.mainFrame()->geometry(), QRect(30, 40, 700, 500));
  EXPECT_EQ(std::filesystem::current_path(), stores.folder.path());
  EXPECT_NE(app.mainFrame()->FindAction(QStringLiteral("&1 /d/r.tvl")), nullptr);
  app.ExitInstance(0);
  std::filesystem::current_path(here);
  // Reads the file again after exit, so the recent list has survived a full cycle of loading and
  // saving.
  EXPECT_EQ(IniProfileStore(stores.Path("tavlin.ini")).GetString("Recent File List", "File1", ""), "/d/r.tvl");
}

TEST(TavlinApp, StartUpCheckAsksAfterTheWindowShowsAndTheUpdateKeyWins) {
  test::LocalHttpServer server([](const std::string&) {
    return test::HttpReply{200, "<TAVLIN>\n99.0 the future\n</TAVLIN>\n"};
  });
  Stores stores;
  {
    IniProfileStore app_key(stores.Path("tavlin.ini"));
    // A decoy address in the program's own store. If it were used, the page served above would not
    // arrive and the question would not name release 99.0.
    app_key.SetString("Update", "Server", "http://127.0.0.1:1/stale");
    IniProfileStore update_key(stores.Path("update.ini"));
    update_key.SetString("", "Server", server.Url("/update.txt"));
    ASSERT_TRUE(app_key.Flush(nullptr) && update_key.Flush(nullptr));
  }
  ScriptedPrompter prompter;
  // The answer is queued before the start because the question arrives from the event loop, with
  // no later point at which the test could supply it.
  prompter.QueueAnswer(PromptAnswer::No);
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  StartOptions start = Quiet();
  start.checkUpdates = true;
  // The spy is connected before InitInstance so that an early signal is not missed. wait() sees
  // only later emissions, which is why the count is tested first.
  QSignalSpy checked(&app, &CTavlinApp::updateCheckFinished);
  ASSERT_TRUE(app.InitInstance(start));
  EXPECT_TRUE(app.mainFrame()->isVisible());
  // The question comes back through the event loop once the page is in.
  ASSERT_TRUE(checked.count() > 0 || checked.wait(30000));
  ASSERT_EQ(prompter.texts().size(), 1u);
  EXPECT_NE(prompter.texts()[0].find("The latest release is 99.0"), std::string::npos);
  app.ExitInstance(0);
  // The address from the update key has also replaced the stale one in the program's own settings.
  EXPECT_EQ(IniProfileStore(stores.Path("tavlin.ini")).GetString("Update", "Server", ""), server.Url("/update.txt"));
}

// Without a server nothing was checked: the menu command says so rather than that the
// program is up to date.
TEST(TavlinApp, MenuCheckSaysNoServerIsSet) {
  Stores stores;
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(Quiet()));
  // The answer is checked right after the trigger without running the event loop: with no server
  // set, the command reports at once.
  app.mainFrame()->FindAction(QStringLiteral("Check for update..."))->trigger();
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"No update server is set, so updates cannot be checked.\nEnter the address of "
                                     "the update page under Edit > Preferences."});
  app.ExitInstance(0);
}

TEST(TavlinApp, ClosingTheFrameEndsTheEventLoop) {
  Stores stores;
  ScriptedPrompter prompter;
  CTavlinApp app(stores.Make(), BuildVersionStrings(), &prompter);
  ASSERT_TRUE(app.InitInstance(Quiet()));
  // The zero timer fires only once exec() is processing events. Triggering Exit directly would
  // come before there was a loop to end, and exec() would then keep running.
  QTimer::singleShot(0, app.mainFrame(), [&] { app.mainFrame()->FindAction(QStringLiteral("E&xit"))->trigger(); });
  EXPECT_EQ(app.ExitInstance(QApplication::exec()), 0);
  EXPECT_FALSE(app.mainFrame()->isVisible());
}

}  // namespace
}  // namespace tavlin

// The tests need their own main because the application object must exist before a test creates a
// widget.
int main(int argc, char** argv) {
  // Runs first so that the test framework takes its own flags out of argv before Qt reads the
  // rest.
  testing::InitGoogleTest(&argc, argv);
  // Must precede CreateApplication, since Qt reads the locale from the environment as it starts.
  // LC_ALL overrides LANG and the single categories, so the locale test gives the same result on
  // each machine.
  setenv("LC_ALL", "C.UTF-8", 1);
  // Ends before the exit handlers run, which take Qt's own globals with them.
  const std::unique_ptr<QApplication> application = tavlin::CreateApplication(argc, argv);
  return RUN_ALL_TESTS();
}
