// The program's start: the application object, the locale it leaves, the empty main
// window, and a clean exit when the window closes.
#include "app/main/application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <string>

#include "app/main/main_window.h"

namespace tavlin {
namespace {

// The application is made in main below, as the program makes it, under a user locale
// that Qt applies to every category when it starts.
TEST(Application, TakesTheUsersLocaleExceptForNumbers) {
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");  // Qt did apply the environment
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(QApplication::organizationName(), QStringLiteral("KSRL"));
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("TAVLIN"));
}

QAction* ExitAction(MainWindow& window) {
  for (QAction* menu : window.menuBar()->actions()) {
    if (!menu->menu()) continue;
    for (QAction* action : menu->menu()->actions()) {
      if (action->text() == QStringLiteral("E&xit")) return action;
    }
  }
  return nullptr;
}

TEST(MainWindow, IsAnEmptyMdiFrameTitledTavlin) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("TAVLIN"));
  ASSERT_NE(window.mdiArea(), nullptr);
  EXPECT_EQ(window.centralWidget(), window.mdiArea());
  EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
  EXPECT_NE(ExitAction(window), nullptr);
}

TEST(MainWindow, ClosingItEndsTheEventLoopWithCodeZero) {
  for (bool byMenu : {false, true}) {
    MainWindow window;
    ASSERT_NE(ExitAction(window), nullptr);
    window.show();
    QTimer::singleShot(0, &window, [&] { byMenu ? ExitAction(window)->trigger() : (void)window.close(); });
    EXPECT_EQ(QApplication::exec(), 0) << (byMenu ? "File > Exit" : "close");
    EXPECT_FALSE(window.isVisible());
  }
}

}  // namespace
}  // namespace tavlin

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("LC_ALL", "C.UTF-8", 1);
  // Ends before the exit handlers run, which take Qt's own globals with them.
  const std::unique_ptr<QApplication> application = tavlin::CreateApplication(argc, argv);
  return RUN_ALL_TESTS();
}
