// The keyboard goes back to the widget that had it when a dialog, a message box or a
// progress window closes: offscreen, as without a window manager, nothing else gives it back.
#include "platform/qt/focus_return.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "platform/qt/qt_prompter.h"

namespace tavlin {
namespace {

// Closes the modal window that shows next, after `act` (given it) has run.
void CloseNextModal(std::function<void(QWidget&)> act = {}) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    if (act) act(*modal);
    modal->close();
  });
}

// A dialog with a text field of its own.
struct FieldDialog : QDialog {
  explicit FieldDialog(QWidget* parent) : QDialog(parent), field(new QLineEdit(this)) {
    (new QVBoxLayout(this))->addWidget(field);
  }
  QLineEdit* field;
};

struct Frame {
  Frame() {
    FocusReturn::Install();
    window.setCentralWidget(view);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([this] { return view->hasFocus(); }, 2000));
  }
  QMainWindow window;
  QLineEdit* view = new QLineEdit;
};

TEST(FocusReturn, TheKeyboardGoesBackWhenAWindowCloses) {
  const struct {
    const char* what;
    std::function<void(Frame&)> open;
  } cases[] = {
      {"a dialog",
       [](Frame& f) {
         CloseNextModal();
         QDialog(&f.window).exec();
       }},
      {"a message box without a parent",
       [](Frame&) {
         CloseNextModal();
         QtPrompter().Inform("Done.");
       }},
      {"a message box over a dialog, then the dialog",
       [](Frame& f) {
         FieldDialog dialog(&f.window);
         QTimer::singleShot(0, [&dialog] {
           dialog.field->setFocus();
           CloseNextModal();
           QtPrompter(&dialog).Warn("Unable to read that.");
           EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.field->hasFocus(); }, 2000));
           dialog.accept();
         });
         dialog.exec();
       }},
      {"a progress window that disabled its owner",
       [](Frame& f) {
         f.window.setEnabled(false);  // the view loses the keyboard
         QDialog progress(&f.window, Qt::Dialog);
         progress.setEnabled(true);
         progress.show();
         progress.activateWindow();
         QTest::qWait(50);
         f.window.setEnabled(true);
         progress.hide();
       }},
  };
  for (const auto& c : cases) {
    Frame f;
    c.open(f);
    EXPECT_TRUE(QTest::qWaitFor([&f] { return f.view->hasFocus(); }, 2000)) << c.what;
    EXPECT_EQ(QApplication::activeWindow(), &f.window) << c.what;
  }
}

// A widget that is gone leaves the window the dialog belongs to: that window is active again.
TEST(FocusReturn, WithoutTheWidgetTheDialogsWindowIsActivated) {
  Frame f;
  f.window.setCentralWidget(new QLineEdit);  // the view goes
  CloseNextModal();
  QDialog(&f.window).exec();
  EXPECT_TRUE(QTest::qWaitFor([&f] { return QApplication::activeWindow() == &f.window; }, 2000));
}

}  // namespace
}  // namespace tavlin
