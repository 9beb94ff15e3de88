#include "data/ui/progress_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "data/services.h"

namespace tavlin {
namespace {

class ProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { main_.show(); }
  QMainWindow main_;
};

TEST_F(ProgressDlgTest, DisablesItsOwnerWhileUpAndEnablesItExactlyOnce) {
  {
    CProgressDlg dialog;
    ASSERT_TRUE(dialog.Create(&main_));
    EXPECT_FALSE(main_.isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(dialog.isModal());
    dialog.DestroyWindow();
    EXPECT_TRUE(main_.isEnabled());
    main_.setEnabled(false);  // someone else disables it afterwards: the destructor leaves it so
  }
  EXPECT_FALSE(main_.isEnabled());

  // An owner that was already disabled stays disabled.
  {
    CProgressDlg dialog;
    dialog.Create(&main_);
  }
  EXPECT_FALSE(main_.isEnabled());
  main_.setEnabled(true);

  // Without a parent the main window is the owner; the destructor re-enables it.
  {
    CProgressDlg dialog;
    dialog.Create(nullptr);
    EXPECT_FALSE(main_.isEnabled());
  }
  EXPECT_TRUE(main_.isEnabled());
}

TEST_F(ProgressDlgTest, ShowsThePercentOfThePositionWrappingPastTheUpperBound) {
  CProgressDlg dialog;
  dialog.Create(&main_);
  EXPECT_EQ(dialog.windowTitle(), "Progress...");
  struct Case {
    int lower, upper, position;
    const char* percent;
  };
  for (const Case& c : {Case{0, 100, 37, "37%"}, Case{0, 100, 100, "100%"}, Case{0, 100, 150, "50%"},
                        Case{0, 200, 100, "50%"}, Case{10, 10, 10, "0%"}}) {
    dialog.SetRange(c.lower, c.upper);
    dialog.SetPos(c.position);
    dialog.Repaint();
    EXPECT_EQ(dialog.PercentText(), c.percent) << c.position << " of " << c.lower << ".." << c.upper;
  }
  dialog.SetRange(0, 100);
  dialog.SetPos(150);
  dialog.Repaint();
  EXPECT_EQ(dialog.BarValue(), 50);
  dialog.SetStep(5);
  dialog.SetPos(10);
  EXPECT_EQ(dialog.StepIt(), 10);
  EXPECT_EQ(dialog.StepIt(), 15);
  dialog.SetStatus("Reading record 3 of 9...");
  dialog.Repaint();
  EXPECT_EQ(dialog.StatusText(), "Reading record 3 of 9...");
}

TEST_F(ProgressDlgTest, RepaintsAtMostTwentyTimesASecondHoweverOftenItIsTold) {
  CProgressDlg dialog;
  dialog.Create(&main_);
  dialog.SetRange(0, 1000000);
  QElapsedTimer clock;
  clock.start();
  const int before = dialog.Repaints();
  for (int i = 0; i < 1000000; ++i) {
    dialog.SetPos(i);
    dialog.CheckCancel();
  }
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  EXPECT_LE(dialog.Repaints() - before, 1 + static_cast<int>(seconds * 1000.0 / CProgressDlg::kRepaintIntervalMs))
      << seconds << " s";
}

TEST_F(ProgressDlgTest, CancelRaisesTheFlagOnceAndNeitherCancelNorEnterCloseTheDialog) {
  CProgressDlg dialog;
  dialog.Create(&main_);
  QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.CheckCancel());
  EXPECT_FALSE(dialog.CheckCancel());

  QTest::keyClick(&dialog, Qt::Key_Return);
  QTest::keyClick(&dialog, Qt::Key_Enter);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.CheckCancel());

  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.CheckCancel());
}

TEST_F(ProgressDlgTest, EveryCancelCheckPumpsPendingEventsEvenBetweenRepaints) {
  CProgressDlg dialog;
  dialog.Create(&main_);
  for (int attempt = 0; attempt < 3; ++attempt) {
    dialog.Repaint();  // the next repaint is not due for a while
    // The click is only delivered when the cancel check processes the queue.
    QMetaObject::invokeMethod(dialog.CancelButton(), "click", Qt::QueuedConnection);
    EXPECT_TRUE(dialog.CheckCancel()) << attempt;
    EXPECT_FALSE(dialog.CheckCancel()) << attempt;
  }
}

// While the operation waits for its threads the window answers, but a press of Cancel is
// left for the operation's next cancel check.
TEST_F(ProgressDlgTest, KeepingResponsivePumpsEventsAndLeavesCancelForTheNextCheck) {
  CProgressDlg dialog;
  dialog.Create(&main_);
  dialog.Repaint();  // the next repaint is not due for a while
  bool delivered = false;
  QMetaObject::invokeMethod(
      &dialog, [&delivered] { delivered = true; }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(dialog.CancelButton(), "click", Qt::QueuedConnection);
  dialog.KeepResponsive();
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(dialog.CheckCancel());
  EXPECT_FALSE(dialog.CheckCancel());
}

TEST_F(ProgressDlgTest, TheFactoryMakesParentlessDialogsForTheEngine) {
  DataServices services;
  services.SetProgressFactory(QtProgressFactory());
  {
    const std::unique_ptr<Progress> progress = services.MakeProgress();
    auto* window = dynamic_cast<ProgressWindow*>(progress.get());
    ASSERT_NE(window, nullptr);
    CProgressDlg* outer = window->Dialog();
    QApplication::setActiveWindow(outer);
    EXPECT_FALSE(main_.isEnabled());
    // A nested operation's window leaves the outer one usable.
    const std::unique_ptr<Progress> inner = services.MakeProgress();
    EXPECT_TRUE(outer->isEnabled());
  }
  EXPECT_TRUE(main_.isEnabled());
}

// An operation that a modal dialog started shows its progress in front of that dialog.
// Made without a parent, the progress belongs to the modal dialog: as a window of the main
// window it would be shut out by the dialog, Cancel too. Whenever the dialog is activated
// (a window manager may raise it above its own transient when the user clicks it) the
// progress comes forward again with the focus, so the keys reach its Cancel.
TEST_F(ProgressDlgTest, StaysInFrontOfTheModalDialogThatStartedIt) {
  QDialog modal(&main_);
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  CProgressDlg progress;
  progress.Create(nullptr);
  EXPECT_FALSE(modal.isEnabled());
  ASSERT_NE(progress.windowHandle(), nullptr);
  EXPECT_EQ(progress.windowHandle()->transientParent(), modal.windowHandle());

  modal.activateWindow();  // the user clicks the dialog
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &progress; }, 5000));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);  // where the keyboard goes
  EXPECT_TRUE(progress.CheckCancel());
  // A click goes through the modal dialog's block as the user's would.
  const QPoint cancel = progress.CancelButton()->mapTo(&progress, progress.CancelButton()->rect().center());
  QTest::mouseClick(progress.windowHandle(), Qt::LeftButton, {}, cancel);
  EXPECT_TRUE(progress.CheckCancel());
  progress.DestroyWindow();
  EXPECT_TRUE(modal.isEnabled());
}

// The windows of the X display from bottom to top, as the window manager stacks them (empty
// without a window manager that says, or without xprop).
std::vector<WId> StackingOrder() {
  std::vector<WId> windows;
  FILE* out = ::popen("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null", "r");
  if (out == nullptr) return windows;
  std::string text;
  char block[512];
  while (size_t n = std::fread(block, 1, sizeof block, out)) text.append(block, n);
  ::pclose(out);
  const size_t hash = text.find('#');
  if (hash == std::string::npos) return windows;
  std::istringstream ids(text.substr(hash + 1));
  std::string id;
  while (ids >> id) windows.push_back(std::stoul(id, nullptr, 16));  // "0x400006," reads up to the comma
  return windows;
}

bool Above(const std::vector<WId>& order, WId upper, WId lower) {
  const auto up = std::find(order.begin(), order.end(), upper), low = std::find(order.begin(), order.end(), lower);
  return up != order.end() && low != order.end() && up > low;
}

// The same under a real window manager. Runs only on an X display with one (tried with
// openbox, which raises a modal dialog above its own transient when the dialog is
// activated): QT_QPA_PLATFORM=xcb DISPLAY=:n test_data_ui.
TEST_F(ProgressDlgTest, StaysAboveTheModalDialogUnderAWindowManager) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";
  QDialog modal(&main_);
  modal.setWindowTitle("Modal");
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
  if (StackingOrder().empty()) GTEST_SKIP() << "no window manager that lists its stacking order";
  CProgressDlg progress;
  progress.Create(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Above(StackingOrder(), progress.winId(), modal.winId()); }, 5000));

  // The user clicks the greyed dialog: the window manager activates and raises it.
  const std::string activate = "xdotool windowactivate " + std::to_string(modal.winId()) + " 2>/dev/null";
  ASSERT_EQ(std::system(activate.c_str()), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return QApplication::activeWindow() == &progress && Above(StackingOrder(), progress.winId(), modal.winId());
      },
      5000));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  EXPECT_TRUE(progress.CheckCancel());
}

// The main window may go (the program is quitting) while an operation still holds its
// progress window: the operation is told to stop, and nothing is deleted twice.
TEST(ProgressWindow, OutlivesTheWindowItDisabled) {
  auto main = std::make_unique<QMainWindow>();
  main->show();
  ProgressWindow progress;
  ASSERT_NE(progress.Dialog(), nullptr);
  EXPECT_FALSE(progress.CheckCancel());
  main.reset();
  EXPECT_EQ(progress.Dialog(), nullptr);
  progress.SetStatus("still reading");
  EXPECT_EQ(progress.SetPos(7), 7);
  EXPECT_TRUE(progress.CheckCancel());
}

}  // namespace
}  // namespace tavlin

// The application lives for the whole run, around every test.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
