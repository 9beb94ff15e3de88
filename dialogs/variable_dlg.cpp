/*
 * Puts the editor's current variable into a set of controls and takes it back out again. Typing
 * changes only the controls: Typed() gathers them into a VariableFields that goes to editor_ with
 * each change of row, addition, removal, move or OK, and Show() then refills them from
 * editor_.Shown(). The label margin bypasses the editor and is written straight to the document,
 * so RunVariableDialog remembers the old value and puts it back on Cancel.
 */
#include "dialogs/variable_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/document/tavlin_doc.h"
#include "app/document/ui/data_dialogs.h"
#include "app/sheets/field_checks.h"
#include "app/ui/property_sheet.h"
#include "app/view/ui/tavlin_view.h"
#include "dialogs/color_combo.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_prompter.h"
#include "platform/qt/qt_text.h"

namespace tavlin {
namespace {

constexpr int kMarginMaximum = 32767;

// NoInsert matters for the editable combos: otherwise Enter would append the typed text to the
// items, and the lists would no longer hold just what the constructor put there.
QComboBox* MakeCombo(QWidget* parent, bool editable) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(editable);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

}  // namespace

CVariableDlg::CVariableDlg(std::vector<std::unique_ptr<CTavlinVariable>>& variables, const CTavlinVariable* toSelect,
                           CTavlinDoc* document, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      editor_(variables, toSelect, document, prompter),
      document_(document),
      list_(new QListWidget(this)),
      name_(new QLineEdit(this)),
      units_(new QLineEdit(this)),
      includeUnits_(new QCheckBox(tr("Include units in label"), this)),
      symbol_(MakeCombo(this, false)),
      format_(MakeCombo(this, true)),
      field_(MakeCombo(this, true)),
      control_(MakeCombo(this, true)),
      color_(new ColorCombo(prompter, this)),
      margin_(new CSpinField(0, kMarginMaximum, 1, this)),
      offset_(new CSpinField(0, kMarginMaximum, 1, this)),
      add_(new QPushButton(tr("Add "), this)),
      remove_(new QPushButton(tr("Remove"), this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  setWindowTitle(tr("Variable"));
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  auto* layout = new QHBoxLayout(this);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(list_);
  auto* listButtons = new QHBoxLayout;
  for (QWidget* button : std::initializer_list<QWidget*>{add_, remove_, up_, down_}) listButtons->addWidget(button);
  listColumn->addLayout(listButtons);
  layout->addLayout(listColumn);
  auto* entryColumn = new QVBoxLayout;
  entryColumn->addLayout(MakeEntryFields());
  auto* buttons = OkCancelButtons(*this);
  entryColumn->addStretch();
  entryColumn->addWidget(buttons);
  layout->addLayout(entryColumn, 1);

  // Items go in the order of kVariableSymbols because the combo's index itself is the symbol value
  // that Typed() and Show() exchange with the editor.
  for (const std::string_view symbol : kVariableSymbols) symbol_->addItem(ToQString(symbol));
  for (const std::string& format : VariableFormatItems()) format_->addItem(ToQString(format));
  offset_->setText(QStringLiteral("0"));
  if (document_) {
    // Has to come before the CommitAndShow below, which writes this field back to the document.
    margin_->setText(ToQString(RealFieldText(document_->Page.Options.VarMargin)));
    // Fields of all data sets go into one flat list, so a name that two sets share appears twice.
    for (const auto& set : document_->Data.Data) {
      for (const auto& field : set->Fields) {
        field_->addItem(ToQString(field->Name));
        control_->addItem(ToQString(field->Name));
      }
    }
  } else {
    margin_->setEnabled(false);
    offset_->setEnabled(false);
    add_->setEnabled(false);
  }
  // FillList selects the row with the list's signals blocked, so the entry has to be shown by the
  // explicit call that follows.
  FillList(editor_.initialSelection());
  CommitAndShow(editor_.initialSelection());

  connect(list_, &QListWidget::currentRowChanged, this, &CVariableDlg::CommitAndShow);
  connect(add_, &QPushButton::clicked, this, &CVariableDlg::ChooseFields);
  connect(remove_, &QPushButton::clicked, this, &CVariableDlg::Remove);
  connect(up_, &QToolButton::clicked, this, [this] { MoveSelected(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { MoveSelected(+1); });
}

CVariableDlg::~CVariableDlg() = default;

// The layout is returned without a parent; the constructor's addLayout takes ownership of it. The
// controls already belong to the dialog.
QLayout* CVariableDlg::MakeEntryFields() {
  auto* form = new QFormLayout;
  for (QWidget* field : std::initializer_list<QWidget*>{name_, units_, symbol_, format_, field_, control_, color_}) {
    field->setMinimumWidth(220);
  }
  form->addRow(tr("Text:"), name_);
  form->addRow(tr("Units:"), units_);
  form->addRow(QString(), includeUnits_);
  form->addRow(tr("Symbol:"), symbol_);
  form->addRow(tr("Format:"), format_);
  form->addRow(tr("Field:"), field_);
  form->addRow(tr("Control:"), control_);
  form->addRow(tr("Color:"), color_);
  const auto withPoints = [this](CSpinField* field) {
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(new QLabel(tr("points"), this));
    row->addStretch();
    return row;
  };
  form->addRow(tr("Label margin:"), withPoints(margin_));
  form->addRow(tr("1st Line Y-Offset:"), withPoints(offset_));
  return form;
}

// Reads the controls without changing anything. With no entry shown the symbol combo stands at -1,
// which is raised to 0 here so that the editor never receives a negative index.
VariableFields CVariableDlg::Typed() const {
  VariableFields typed;
  typed.name = name_->text().toStdString();
  typed.units = units_->text().toStdString();
  typed.includeUnits = includeUnits_->isChecked();
  typed.symbol = std::max(symbol_->currentIndex(), 0);
  typed.format = format_->currentText().toStdString();
  typed.field = field_->currentText().toStdString();
  typed.control = control_->currentText().toStdString();
  typed.color = color_->colorName();
  return typed;
}

void CVariableDlg::Show(const VariableFields& fields) {
  name_->setText(ToQString(fields.name));
  units_->setText(ToQString(fields.units));
  includeUnits_->setChecked(fields.includeUnits);
  // A blank combo, not the first symbol, tells the user that no entry is current.
  symbol_->setCurrentIndex(editor_.current() < 0 ? -1 : fields.symbol);
  format_->setEditText(ToQString(fields.format));
  field_->setEditText(ToQString(fields.field));
  control_->setEditText(ToQString(fields.control));
  if (!color_->setColorName(fields.color)) color_->setCurrentIndex(-1);
}

// Text that CheckReal refuses leaves the document's margin at its last good value.
void CVariableDlg::WriteLabelMargin() {
  double margin = 0;
  if (document_ && CheckReal(margin_->text().toStdString(), &margin).ok) document_->Page.Options.VarMargin = margin;
}

// Typed() is evaluated before Show() overwrites the controls; in the other order the edits to the
// entry being left would be lost.
void CVariableDlg::CommitAndShow(int row) {
  editor_.CommitAndShow(row, Typed());
  Show(editor_.Shown());
  WriteLabelMargin();
}

// Rebuilds the list from the editor. Unblocked, clear() and setCurrentRow() would emit
// currentRowChanged and run CommitAndShow halfway through the rebuild. Callers therefore refresh
// the controls themselves. A selectRow of -1 leaves no row current.
void CVariableDlg::FillList(int selectRow) {
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (int index = 0; index < editor_.count(); ++index) list_->addItem(ToQString(editor_.entry(index).Name));
  list_->setCurrentRow(selectRow);
}

// An empty choice returns before anything is committed, so the controls keep what was typed.
void CVariableDlg::AddFields(const std::vector<const CTavlinField*>& fields) {
  if (fields.empty()) return;
  editor_.Add(fields, Typed());
  FillList(editor_.current());
  Show(editor_.Shown());
  WriteLabelMargin();
}

void CVariableDlg::ChooseFields() {
  if (!document_) return;
  CFieldDlg chooser(document_->Data, this);
  if (chooser.exec() != QDialog::Accepted) return;
  AddFields(std::vector<const CTavlinField*>(chooser.Chosen().begin(), chooser.Chosen().end()));
}

void CVariableDlg::Remove() {
  // A list can have a current row that is not selected; that counts as no selection, and the
  // editor is then passed -1.
  const int selected = list_->selectedItems().isEmpty() ? -1 : list_->currentRow();
  const int next = editor_.Remove(selected, Typed());
  if (selected < 0) return;
  FillList(next);
  // Nothing is current now: showing the row that took its place commits nothing.
  CommitAndShow(next);
}

// A direction of -1 moves towards the top and +1 towards the bottom. The editor returns the
// entry's new row, which is selected again after the rebuild.
void CVariableDlg::MoveSelected(int direction) {
  const int selected = list_->currentRow();
  const int row = editor_.Move(selected, direction, Typed());
  if (row == selected) return;  // already first or last: what was typed stays
  FillList(row);
  Show(editor_.Shown());
}

// The entry on display has not been committed since it was last shown, so it is handed over here,
// before the base class closes the dialog.
void CVariableDlg::accept() {
  editor_.Ok(Typed());
  WriteLabelMargin();
  QDialog::accept();
}

bool RunVariableDialog(std::vector<std::unique_ptr<CTavlinVariable>>& variables, const CTavlinVariable* toSelect,
                       CTavlinDoc* document, QWidget* parent, Prompter* prompter) {
  // Declared before the dialog, which is given a reference to it, so that it is destroyed after
  // the dialog.
  QtPrompter ownPrompter(parent);
  const double margin = document ? document->Page.Options.VarMargin : 0;
  CVariableDlg dialog(variables, toSelect, document, prompter ? *prompter : ownPrompter, parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Changing rows already writes the margin. If it was 4, the user types 9 and clicks another row,
  // the document holds 9 until Cancel restores 4. The variables get no such restoring, so a caller
  // that needs Cancel to undo them must pass copies.
  if (!accepted && document) document->Page.Options.VarMargin = margin;
  return accepted;
}

bool RunVariableDialog(CTavlinDoc& document, CTavlinView& view, QWidget* parent) {
  std::vector<std::unique_ptr<CTavlinVariable>> copies;
  for (const auto& variable : document.Page.Variables) copies.push_back(std::make_unique<CTavlinVariable>(*variable));
  const bool accepted = RunVariableDialog(copies, nullptr, &document, parent);
  if (accepted) {
    // Replaces every variable object on the page, so pointers to the old ones are invalid from
    // here on. The panels are updated afterwards and so find the new list.
    document.Page.Variables = std::move(copies);
    document.SetModifiedFlag();
    document.UpdateAllPanels();
  }
  view.OnUpdate();
  return accepted;
}

}  // namespace tavlin
