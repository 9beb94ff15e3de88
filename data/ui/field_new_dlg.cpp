/*
 * Builds a small form for a field's name and units and refuses OK while the name is empty. The
 * caller reads both texts through the accessors, which fetch them from the edit boxes on each
 * call.
 */
#include "data/ui/field_new_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CFieldNewDlg::CFieldNewDlg(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), name_(new QLineEdit(this)), units_(new QLineEdit(this)) {
  setWindowTitle(tr("New Field"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(tr("When creating a new a field each open data file will be extended to include the "
                             "field. This is only done within the application and does not affect the stored file."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* form = new QFormLayout;
  form->addRow(tr("Name:"), name_);
  form->addRow(tr("Units:"), units_);
  layout->addLayout(form);
  auto* buttons = OkCancelButtons(*this);
  layout->addWidget(buttons);
}

QString CFieldNewDlg::Name() const { return name_->text(); }
QString CFieldNewDlg::Units() const { return units_->text(); }

void CFieldNewDlg::accept() {
  // Only the name is required; the units may stay blank. Returning without the base accept keeps
  // the dialog open with the typed text intact.
  if (name_->text().isEmpty()) {
    prompter_.Inform("You must specify at least a name for the new field.");
    return;
  }
  QDialog::accept();
}

}  // namespace tavlin
