// The start-up banner, the About box and the hand-over of files from a second start.
#include "app/ui/banner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/ui/about_dlg.h"
#include "app/ui/single_instance.h"

namespace tavlin {
namespace {

TEST(Banner, ShowsOnceAndHidesAtTheFirstKeyWhichStillArrives) {
  QWidget owner;
  QLineEdit* target = new QLineEdit(&owner);
  owner.show();
  Banner::Show(&owner, QStringLiteral("Version: 0.1"), QStringLiteral("Copyright KSRL. All rights reserved."));
  CTavlinWnd* banner = Banner::Window();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  // While a banner exists, another Show must neither replace it nor add a second one.
  Banner::Show(&owner, QStringLiteral("again"), QString());
  EXPECT_EQ(Banner::Window(), banner);  // only one

  target->setFocus();
  // The key is sent to the edit field, not to the banner. It has to hide the banner and still be
  // typed, so the user's first keystroke is not lost.
  QTest::keyClick(target, Qt::Key_A);
  EXPECT_FALSE(banner->isVisible());
  EXPECT_EQ(target->text(), QStringLiteral("a"));
  // No banner may outlive its test: a later one expects Window() to be null.
  delete banner;
}

TEST(Banner, HidesByItselfAfterThreeSeconds) {
  EXPECT_EQ(CTavlinWnd::kShowMilliseconds, 3000);
  QWidget owner;
  // A legal text without a full stop must be accepted as well as the two sentences used above.
  Banner::Show(&owner, QStringLiteral("Version: 0.1"), QStringLiteral("No dot here"));
  CTavlinWnd* banner = Banner::Window();
  ASSERT_NE(banner, nullptr);
  QTimer* timer = banner->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 3000);
  QElapsedTimer clock;
  clock.start();
  // The long limit is for slow machines; the wait ends as soon as the banner is hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !banner->isVisible(); }, 30000));
  EXPECT_GE(clock.elapsed(), 2500);  // coarse timers may fire up to 5% early
  delete banner;
}

TEST(Banner, NotShownForStartsWithoutAUser) {
  // The switch is static and holds for the whole process, so it is turned on again at the end for
  // whatever runs next.
  Banner::SetShowBanner(false);
  QWidget owner;
  Banner::Show(&owner, QStringLiteral("Version: 0.1"), QString());
  EXPECT_EQ(Banner::Window(), nullptr);
  Banner::SetShowBanner(true);
}

TEST(AboutDlg, ShowsVersionAndLegalTextAndCredits) {
  CAboutDlg about(QStringLiteral("Version: 4.2.0.1"), QStringLiteral("Copyright KSRL."));
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About TAVLIN"));
  EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Version: 4.2.0.1"));
  EXPECT_EQ(about.legalLabel()->text(), QStringLiteral("Copyright KSRL."));
  auto* more = about.findChild<QPushButton*>(QStringLiteral("more"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->text(), QStringLiteral("&More..."));
  bool credited = false;
  // Queued before the click because click() does not return until the details dialog is closed.
  // The timer fires inside that dialog's event loop, counts the credits and accepts the dialog,
  // without which the test would hang.
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* details = qobject_cast<CDetailsDialog*>(window); details && details->isVisible()) {
        credited = details->findChild<QListWidget*>()->count() > 3;
        details->accept();
      }
    }
  });
  more->click();
  EXPECT_TRUE(credited);
}

TEST(SingleInstance, SecondStartHandsItsFilesToTheFirst) {
  // The process id keeps test programs running at the same time from reaching each other's
  // instance.
  const QString name = QStringLiteral("tavlin-test-%1").arg(QCoreApplication::applicationPid());
  SingleInstance second(name);
  EXPECT_FALSE(second.ForwardToRunning({QStringLiteral("/d/a.tvl")}, 200));  // nobody runs yet

  SingleInstance first(name);
  ASSERT_TRUE(first.Listen());
  // The spy must be connected before the files are sent, or the signal could be missed.
  QSignalSpy received(&first, &SingleInstance::filesReceived);
  EXPECT_TRUE(second.ForwardToRunning({QStringLiteral("/d/a.tvl"), QStringLiteral("relative.ffh")}));
  // wait() runs the event loop, and that is where the first instance gets to read what was sent.
  ASSERT_TRUE(received.wait(30000));
  const QStringList paths = received.at(0).at(0).toStringList();
  ASSERT_EQ(paths.size(), 2);
  EXPECT_EQ(paths[0], QStringLiteral("/d/a.tvl"));
  // A relative name arrives as an absolute path, since the running program may have a different
  // working directory from the second start.
  EXPECT_TRUE(paths[1].startsWith(QLatin1Char('/')) && paths[1].endsWith(QStringLiteral("/relative.ffh")));

  SingleInstance third(name);
  EXPECT_FALSE(third.Listen());  // the name is taken while the first runs
}

// Starts on two displays keep their own programs; the display never breaks the name.
TEST(SingleInstance, NameIsPerDisplay) {
  const QByteArray saved = qgetenv("DISPLAY");
  const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
  // Removed so that the names compared below depend on DISPLAY alone.
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("DISPLAY", ":7");
  const QString seven = SingleInstance::DefaultName();
  qputenv("DISPLAY", "host/unix:0.1");
  const QString remote = SingleInstance::DefaultName();
  // The environment is shared by the whole process, so it is put back before the checks.
  qputenv("DISPLAY", saved);
  if (!savedWayland.isEmpty()) qputenv("WAYLAND_DISPLAY", savedWayland);
  EXPECT_NE(seven, remote);
  // The colon is replaced by an underscore, so display :7 gives a name ending in -_7.
  EXPECT_TRUE(seven.endsWith(QStringLiteral("-:7").replace(':', '_')));
  // A slash would act as a directory separator if the name became part of a socket path.
  EXPECT_FALSE(remote.contains(QLatin1Char('/')));
}

}  // namespace
}  // namespace tavlin
