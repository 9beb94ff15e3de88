// The message boxes of the GUI: the box shows the text, buttons and icon asked for, and
// the button pressed (or Escape) comes back as the answer.
#include "platform/qt/qt_prompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>

#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

// UTF-8, with a character beyond Latin-1's ASCII half.
constexpr const char* kText = "Cancel reading \xC3\xA9t\xC3\xA9.ffh?";

// Filled while the box is up, so the checks can run after Ask returns. If no box is found the
// defaults stay, and the empty title fails the comparison.
struct Shown {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Asks, and answers the box once it is up by pressing `press`, or Escape when none.
PromptAnswer AskAndPress(PromptButtons buttons, PromptIcon icon, std::optional<QMessageBox::StandardButton> press,
                         Shown& shown) {
  test::EnsureQtApplication();
  // Queued before Ask, because Ask blocks in the box's own event loop, and that loop is what fires
  // the timer. The captured references stay valid as this function is still waiting in Ask.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Copied before the press, which closes the box.
    shown = Shown{box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    if (press) {
      // The button must be one the box shows: button() returns null for any other.
      box->button(*press)->click();
    } else {
      QTest::keyClick(box, Qt::Key_Escape);
    }
  });
  return QtPrompter().Ask(kText, buttons, icon);
}

TEST(QtPrompter, ShowsTheBoxAskedForAndReturnsThePressedButton) {
  using B = QMessageBox;
  struct Case {
    PromptButtons buttons;
    PromptIcon icon;
    std::optional<QMessageBox::StandardButton> press;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::Icon shownIcon;
    PromptAnswer answer;
  };
  // Escape gives the sole button for Ok, No for YesNo (case 4), but Cancel once there is one (case
  // 8).
  const Case cases[] = {
      {PromptButtons::Ok, PromptIcon::Information, B::Ok, B::Ok, B::Information, PromptAnswer::Ok},
      {PromptButtons::Ok, PromptIcon::Error, std::nullopt, B::Ok, B::Critical, PromptAnswer::Ok},
      {PromptButtons::YesNo, PromptIcon::Question, B::Yes, B::Yes | B::No, B::Question, PromptAnswer::Yes},
      {PromptButtons::YesNo, PromptIcon::Question, B::No, B::Yes | B::No, B::Question, PromptAnswer::No},
      {PromptButtons::YesNo, PromptIcon::Warning, std::nullopt, B::Yes | B::No, B::Warning, PromptAnswer::No},
      {PromptButtons::OkCancel, PromptIcon::None, B::Cancel, B::Ok | B::Cancel, B::NoIcon, PromptAnswer::Cancel},
      {PromptButtons::OkCancel, PromptIcon::None, std::nullopt, B::Ok | B::Cancel, B::NoIcon, PromptAnswer::Cancel},
      {PromptButtons::YesNoCancel, PromptIcon::Question, B::No, B::Yes | B::No | B::Cancel, B::Question,
       PromptAnswer::No},
      {PromptButtons::YesNoCancel, PromptIcon::Question, std::nullopt, B::Yes | B::No | B::Cancel, B::Question,
       PromptAnswer::Cancel},
      {PromptButtons::RetryCancel, PromptIcon::Warning, B::Retry, B::Retry | B::Cancel, B::Warning,
       PromptAnswer::Retry},
  };
  // A static setter, so it may run before AskAndPress creates the application; the box's title is
  // expected to be this name.
  QApplication::setApplicationName(QStringLiteral("TAVLIN"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Fresh for each case, so a box that never appears can't pass on the values of the case
    // before.
    Shown shown;
    EXPECT_EQ(AskAndPress(c.buttons, c.icon, c.press, shown), c.answer) << "case " << i;
    EXPECT_EQ(shown.title, QStringLiteral("TAVLIN")) << "case " << i;
    // Each é is two bytes in kText but one character here, so text decoded byte by byte would
    // differ.
    EXPECT_EQ(shown.text, QString::fromUtf8(kText)) << "case " << i;
    EXPECT_EQ(shown.buttons, c.shownButtons) << "case " << i;
    EXPECT_EQ(shown.icon, c.shownIcon) << "case " << i;
  }
}

}  // namespace
}  // namespace tavlin
