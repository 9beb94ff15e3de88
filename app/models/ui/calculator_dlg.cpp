/*
 * Shows the programs of a CalculatorSession in a list beside a plain text editor, and passes
 * button presses on to the session. The session holds the entries, the selected row and the edit
 * text; the widgets are only a picture of it. Picking a row goes to the session first and its text
 * then comes back to the editor. In the other direction, typed text reaches the session only when
 * Save, Run or OK copies it there.
 */
#include "app/models/ui/calculator_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/document/tavlin_doc.h"
#include "data/ui/field_new_dlg.h"

namespace tavlin {

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// A drop-down list whose choice is handed on and then cleared, so the same name can be
// chosen again.
QComboBox* NameChooser(QWidget* parent, const std::vector<std::string>& names) {
  auto* box = new QComboBox(parent);
  for (const std::string& name : names) box->addItem(ToQString(name));
  // The first item added to an empty combo box becomes current by itself, so the choice is cleared
  // after filling.
  box->setCurrentIndex(-1);
  return box;
}

}  // namespace

// The session is declared before the list widgets and so exists when the field names are read from
// it.
CCalculateDlg::CCalculateDlg(CTavlinDoc& doc, QWidget* parent)
    : QDialog(parent),
      doc_(doc),
      session_(doc),
      programs_(new QListWidget(this)),
      edit_(new QPlainTextEdit(this)),
      fields_(NameChooser(this, session_.FieldNames())),
      constants_(NameChooser(this, CalculatorSession::ConstantNames())) {
  setWindowTitle(tr("Calculate"));
  // The default asker shows CFieldNewDlg and leaves both strings untouched on a cancel. It holds
  // doc by reference, so the document must outlive the dialog.
  fieldAsker_ = [&doc](QWidget* owner, QString& name, QString& units) {
    CFieldNewDlg dialog(doc.Prompts(), owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.Name();
    units = dialog.Units();
    return true;
  };
  auto* layout = new QGridLayout(this);
  layout->addWidget(programs_, 0, 0, 6, 1);
  layout->addWidget(new QLabel(tr("Program:"), this), 0, 1);
  layout->addWidget(edit_, 1, 1, 1, 2);
  layout->addWidget(new QLabel(tr("Insert field:"), this), 2, 1);
  layout->addWidget(fields_, 2, 2);
  layout->addWidget(new QLabel(tr("Constant:"), this), 3, 1);
  layout->addWidget(constants_, 3, 2);
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  const auto addButton = [&](const QString& text, void (CCalculateDlg::*slot)()) {
    QPushButton* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
    connect(button, &QPushButton::clicked, this, slot);
  };
  addButton(tr("New"), &CCalculateDlg::OnNew);
  addButton(tr("Delete"), &CCalculateDlg::OnDelete);
  addButton(tr("Save"), &CCalculateDlg::OnSave);
  addButton(tr("Run"), &CCalculateDlg::OnRun);
  addButton(tr("New Field"), &CCalculateDlg::OnNewField);
  // OK has the action role like the other buttons, so the box's own accepted signal plays no part
  // and the click leads straight to accept().
  addButton(tr("OK"), &CCalculateDlg::accept);
  layout->addWidget(buttons, 0, 3, 6, 1);

  connect(programs_, &QListWidget::currentRowChanged, this, [this](int row) {
    session_.Select(row);
    edit_->setPlainText(ToQString(session_.EditText()));
  });
  for (QComboBox* box : {fields_, constants_}) {
    // The activated signal comes from a user's choice only, even of the same entry, so setting the
    // index to -1 in the handler does not call it again.
    connect(box, &QComboBox::activated, this, [this, box](int index) {
      Insert(box->itemText(index));
      box->setCurrentIndex(-1);
    });
  }
  ShowPrograms();
}

void CCalculateDlg::ShowPrograms() {
  {
    // Clearing the list and setting its row would signal row changes, and a row of -1 would reach
    // Select() before Selected() is read below. With the signals blocked the editor is not filled
    // either, hence the ShowSelection() call after the block.
    const QSignalBlocker block(programs_);
    programs_->clear();
    for (const auto& entry : session_.Entries()) programs_->addItem(ToQString(entry.label));
    programs_->setCurrentRow(session_.Selected());
  }
  ShowSelection();
}

void CCalculateDlg::ShowSelection() { edit_->setPlainText(ToQString(session_.EditText())); }

void CCalculateDlg::Insert(const QString& name) {
  // Focus goes to the editor so that typing continues after the name. The insertion replaces any
  // selected text.
  edit_->setFocus();
  edit_->textCursor().insertText(name);
}

bool CCalculateDlg::StoreEdit() {
  session_.SetEditText(edit_->toPlainText().toStdString());
  return session_.Store();
}

void CCalculateDlg::OnNew() {
  session_.New();
  ShowPrograms();
}

void CCalculateDlg::OnDelete() {
  // The list is rebuilt only when the session reports a deletion; otherwise the text being edited
  // stays as it is.
  if (session_.Delete()) ShowPrograms();
}

void CCalculateDlg::OnSave() { StoreEdit(); }

void CCalculateDlg::OnRun() {
  // Run works from the text on screen, so that is handed over first; unlike StoreEdit(), this
  // makes no Store() call.
  session_.SetEditText(edit_->toPlainText().toStdString());
  session_.Run();
}

void CCalculateDlg::OnNewField() {
  QString name, units;
  if (!fieldAsker_(this, name, units)) return;
  session_.AddField(name.toStdString(), units.toStdString());
  fields_->addItem(name);
  // If the list was empty, the added name has just become current; clearing it lets the user
  // choose it.
  fields_->setCurrentIndex(-1);
}

void CCalculateDlg::accept() {
  StoreEdit();
  QDialog::accept();
}

}  // namespace tavlin
