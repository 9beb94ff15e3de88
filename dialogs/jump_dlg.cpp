/*
 * Asks for a time as text and passes it on as a number. RunJumpDialog presets the text, accept
 * lets the dialog close with OK only on text that ReadJumpTime can read, and the caller's jump
 * runs after exec has returned.
 */
#include "dialogs/jump_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/view/jump_time.h"
#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

CJumpDlg::CJumpDlg(Prompter& prompter, QWidget* parent)
    : QDialog(parent), time_(new QLineEdit(this)), prompter_(prompter) {
  setWindowTitle(tr("Jump to..."));
  auto* layout = new QFormLayout(this);
  time_->setMinimumWidth(260);
  layout->addRow(tr("Jump to:"), time_);
  auto* buttons = OkCancelButtons(*this);
  layout->addRow(buttons);
}

std::string CJumpDlg::text() const { return time_->text().toStdString(); }

void CJumpDlg::setTime(double time) {
  // Kept beside the text because the user may overwrite the text before accept needs the preset
  // for its message.
  presetTime_ = time;
  time_->setText(ToQString(JumpTimeText(time)));
  time_->selectAll();
}

void CJumpDlg::accept() {
  if (!ReadJumpTime(text())) {
    prompter_.Error(UnreadableTimeMessage(text(), presetTime_));
    time_->setFocus();
    time_->selectAll();
    // Returning without QDialog::accept keeps exec running.
    return;
  }
  QDialog::accept();
}

bool RunJumpDialog(const CTavlinPage& page, Prompter& prompter, QWidget* parent,
                   const std::function<void(double)>& jump) {
  const std::optional<double> preset = JumpPresetTime(page);
  if (!preset) return false;
  CJumpDlg dialog(prompter, parent);
  dialog.setTime(*preset);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::optional<double> time = ReadJumpTime(dialog.text());
  if (!time) return false;
  jump(*time);
  return true;
}

}  // namespace tavlin
