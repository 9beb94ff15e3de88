#include "dialogs/jump_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/view/jump_time.h"
#include "core/time/time_lib.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

CJumpDlg::CJumpDlg(QWidget* parent) : QDialog(parent), time_(new QLineEdit(this)) {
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

bool RunJumpDialog(const CTavlinPage& page, QWidget* parent, const std::function<void(double)>& jump) {
  const std::optional<std::string> preset = JumpPresetText(page);
  if (!preset) return false;
  CJumpDlg dialog(parent);
  dialog.setText(*preset);
  if (dialog.exec() != QDialog::Accepted) return false;
  jump(text_to_time_named(dialog.text()));
  return true;
}

}  // namespace tavlin
