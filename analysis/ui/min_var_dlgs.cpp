/*
 * Provides three dialogs around a minimum-variance analysis: one runs it, one applies its matrix
 * to chosen fields and one shows a result text. The first two do no numerical work themselves;
 * they gather the chosen names and hand them to a callback given at construction. In both, the
 * Apply button runs the callback and leaves the dialog open, while accept makes sure it has run
 * before closing. The text boxes of the first and third share ReadOnlyText.
 */
#include "analysis/ui/min_var_dlgs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ui/dialog_parts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

// The texts are written with \r\n line ends; the edit wants \n.
QString ShownText(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

// The fixed-pitch font keeps text that is aligned with spaces in columns.
QPlainTextEdit* ReadOnlyText(const std::string& text) {
  auto* edit = new QPlainTextEdit(ShownText(text));
  edit->setReadOnly(true);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit->setMinimumSize(420, 220);
  return edit;
}

}  // namespace

CMinVarDlg::CMinVarDlg(const std::vector<std::string>& names, const MinVarInterval& interval, Calculate calculate,
                       QWidget* parent)
    : QDialog(parent),
      from_(new QLineEdit(QString::fromStdString(interval.from))),
      to_(new QLineEdit(QString::fromStdString(interval.to))),
      description_(ReadOnlyText(kMinVarPreviewHint)),
      calculate_(std::move(calculate)) {
  setWindowTitle("Minimum Variance - Calculate");
  const MinVarChoice chosen = DefaultMinVarChoice(names, {});
  const std::string* texts[4] = {&chosen.x, &chosen.y, &chosen.z, &chosen.time};
  const char* labels[4] = {"X-Component:", "Y-Component:", "Z-Component:", "Time Component:"};
  auto* form = new QFormLayout;
  for (int i = 0; i < 4; ++i) {
    combos_[i] = NamesCombo(names, *texts[i]);
    // The selection has to be made again once the combo is read-only: NamesCombo set only the edit
    // text, which left the current index on the first item. findText gives -1 for a name not in
    // the list, which leaves the combo with no selection and Choice with an empty string.
    combos_[i]->setEditable(false);
    combos_[i]->setCurrentIndex(combos_[i]->findText(QString::fromStdString(*texts[i])));
    form->addRow(labels[i], combos_[i]);
  }
  form->addRow("From:", from_);
  form->addRow("To:", to_);
  auto* apply = new QPushButton("Apply");
  connect(apply, &QPushButton::clicked, this, &CMinVarDlg::Preview);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(apply);
  layout->addWidget(new QLabel("Description"));
  layout->addWidget(description_);
  layout->addWidget(OkCancelButtons(*this));
}

MinVarChoice CMinVarDlg::Choice() const {
  return {combos_[0]->currentText().toStdString(), combos_[1]->currentText().toStdString(),
          combos_[2]->currentText().toStdString(), combos_[3]->currentText().toStdString()};
}

MinVarInterval CMinVarDlg::Interval() const { return {from_->text().toStdString(), to_->text().toStdString()}; }

void CMinVarDlg::Preview() {
  // The flag is still false on the first call, so the callback can tell a first calculation from a
  // repeated one. calculate_ has to hold a function, because calling an empty std::function
  // throws.
  const std::optional<std::string> description = calculate_(Choice(), Interval(), previewed_);
  // Without a result the earlier text stays, which is the hint until a calculation has succeeded.
  if (description) description_->setPlainText(ShownText(*description));
  // Set even when the callback gave nothing, so it records an attempt and not a success.
  previewed_ = true;
}

// OK without an earlier Apply still runs the calculation once. After an Apply it only closes, and
// the dialog closes whatever the callback returned.
void CMinVarDlg::accept() {
  if (!previewed_) Preview();
  QDialog::accept();
}

CMinVarApply::CMinVarApply(const std::vector<std::string>& names, Apply apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)) {
  setWindowTitle("Minimum Variance - Apply");
  const MinVarChoice chosen = DefaultApplyChoice(names, {});
  const std::string* texts[3] = {&chosen.x, &chosen.y, &chosen.z};
  const char* labels[3] = {"X-Component:", "Y-Component:", "Z-Component:"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 3; ++i) {
    lists_[i] = new QListWidget;
    for (const std::string& name : names) lists_[i]->addItem(QString::fromStdString(name));
    const auto found = lists_[i]->findItems(QString::fromStdString(*texts[i]), Qt::MatchExactly);
    // If the default name is not in the list, no item is made current, and Choice gives an empty
    // name until the user picks one. If the name occurs more than once, the first is taken.
    if (!found.isEmpty()) lists_[i]->setCurrentItem(found.front());
    grid->addWidget(new QLabel(labels[i]), 0, i);
    grid->addWidget(lists_[i], 1, i);
  }
  auto* note = new QLabel(
      "Select an X, Y, and  Z component, then click \"Apply\" to transform the data with the current minimum "
      "variance matrix.");
  note->setWordWrap(true);
  auto* applyButton = new QPushButton("Apply");
  connect(applyButton, &QPushButton::clicked, this, &CMinVarApply::ApplyChoice);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addWidget(applyButton);
  layout->addWidget(OkCancelButtons(*this));
}

MinVarChoice CMinVarApply::Choice() const {
  const auto text = [](const QListWidget* list) {
    // currentItem is null for an empty list or when nothing has been picked, so the check is
    // needed before reading its text.
    return list->currentItem() != nullptr ? list->currentItem()->text().toStdString() : std::string();
  };
  // The dialog offers no time field, so the last member stays empty.
  return {text(lists_[0]), text(lists_[1]), text(lists_[2]), {}};
}

void CMinVarApply::ApplyChoice() { apply_(Choice()); }

// Unlike CMinVarDlg, this keeps no record of earlier runs: OK calls apply_ even when the Apply
// button has already done so.
void CMinVarApply::accept() {
  ApplyChoice();
  QDialog::accept();
}

CMinVarView::CMinVarView(const std::string& text, QWidget* parent) : QDialog(parent), text_(ReadOnlyText(text)) {
  setWindowTitle("Minimum Variance");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(DialogButtons(*this, QDialogButtonBox::Ok));
}

}  // namespace tavlin
