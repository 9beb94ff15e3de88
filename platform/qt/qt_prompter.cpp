/*
 * Shows a modal message box and turns the user's choice into a toolkit-neutral answer. The helpers
 * map the requested buttons and icon to Qt values on the way in and the pressed button back on the
 * way out. A box closed without a button is settled before that last mapping.
 */
#include "platform/qt/qt_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

// Plain OK has no case of its own: it takes the default, so the box has at least one button.
QMessageBox::StandardButtons ButtonsOf(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// Takes an int because exec() returns one. Whatever is not listed, the OK button included, becomes
// Ok.
PromptAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    default: return PromptAnswer::Ok;
  }
}

}  // namespace

PromptAnswer QtPrompter::Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) {
  QMessageBox box(IconOf(icon), QApplication::applicationName(), ToQString(text), ButtonsOf(buttons), parent_);
  const int answer = box.exec();
  // Closing the box with Escape or the title bar answers Cancel where there is one,
  // otherwise the only sensible answer (OK, or No for a Yes/No question).
  if (answer == QMessageBox::Escape || answer == 0) {
    // Must come before AnswerOf, whose default would turn 0 into Ok and so count a dismissed box
    // as consent. The final branch serves the three button sets that hold a Cancel button; a
    // dismissed RetryCancel, for example, gives Cancel.
    return buttons == PromptButtons::YesNo ? PromptAnswer::No
           : buttons == PromptButtons::Ok  ? PromptAnswer::Ok
                                           : PromptAnswer::Cancel;
  }
  return AnswerOf(answer);
}

}  // namespace tavlin
