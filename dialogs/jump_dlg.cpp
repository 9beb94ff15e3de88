#include "dialogs/jump_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/view/jump_time.h"
#include "core/time/time_lib.h"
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

void CJumpDlg::setText(const std::string& text) {
  time_->setText(ToQString(text));
  time_->selectAll();
}

void CJumpDlg::accept() {
  if (!ReadJumpTime(text())) {
    prompter_.Error(UnreadableTimeMessage(text()));
    time_->setFocus();
    time_->selectAll();
    return;
  }
  QDialog::accept();
}

bool RunJumpDialog(const CTavlinPage& page, Prompter& prompter, QWidget* parent,
                   const std::function<void(double)>& jump) {
  const std::optional<std::string> preset = JumpPresetText(page);
  if (!preset) return false;
  CJumpDlg dialog(prompter, parent);
  dialog.setText(*preset);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::optional<double> time = ReadJumpTime(dialog.text());
  if (!time) return false;
  jump(*time);
  return true;
}

}  // namespace tavlin
