/*
 * Builds the correlation dialog and turns the state of its widgets into a CorrelationRequest. The
 * constructor creates the widgets and hands them to layouts, accept refuses to close without a
 * ticked field, and Request reads the widgets when it is called. TickedNames serves both, so the
 * check and the request see the same list. The widgets are the sole store of the choices, so the
 * dialog object must still exist when Request is called.
 */
#include "analysis/ui/correlation_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

// Source names beyond the fourth get no button and cannot be chosen.
constexpr int kSourceButtons = 4;

QDoubleSpinBox* NewCoefficient(double value) {
  auto* box = new QDoubleSpinBox;
  // The range must be set before the value: a new spin box starts at 0, so an earlier
  // setValue(-0.9) would be clamped to 0.
  box->setRange(-1, 1);
  box->setDecimals(3);
  box->setSingleStep(0.05);
  box->setValue(value);
  return box;
}

QLabel* Note(const char* text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Most widgets are created without a parent. They gain one, and with it an owner that deletes
// them, when they are added to a layout that belongs to the dialog or to one of its group boxes.
CCorrelationDlg::CCorrelationDlg(const std::vector<std::string>& sources, const std::vector<std::string>& candidates,
                                 Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      sources_(new QButtonGroup(this)),
      candidates_(new QTreeWidget),
      prefix_(new QLineEdit("cor-")),
      shift_(new QSpinBox),
      upper_(NewCoefficient(0.9)),
      lower_(NewCoefficient(-0.9)),
      addPanel_(new QCheckBox("Add correlation as trace to new panel.")) {
  setWindowTitle("Correlation");
  auto* sourceBox = new QGroupBox("Source Field");
  auto* sourceLayout = new QVBoxLayout(sourceBox);
  for (int i = 0; i < kSourceButtons; ++i) {
    const bool offered = i < static_cast<int>(sources.size());
    auto* button = new QRadioButton(offered ? QString::fromStdString(sources[static_cast<size_t>(i)]) : QString());
    // Unneeded buttons are created but hidden, so the group has the same ids 0 to 3 however many
    // sources are given.
    button->setVisible(offered);
    sources_->addButton(button, i);
    sourceLayout->addWidget(button);
  }
  // The first source starts as the choice, and the button group keeps the choice exclusive. With
  // no sources, nothing is checked and Request returns an empty source name.
  if (!sources.empty()) sources_->button(0)->setChecked(true);
  sourceLayout->addWidget(new QLabel("(within marker)"));

  candidates_->setHeaderHidden(true);
  for (const std::string& name : candidates) {
    // Constructing the item with the tree as its parent also adds it to the tree, which then owns
    // it.
    auto* item = new QTreeWidgetItem(candidates_, {QString::fromStdString(name)});
    // Setting a check state is what makes Qt draw a box; an item without one could not be ticked.
    item->setCheckState(0, Qt::Unchecked);
  }
  // The lower bound of 1 keeps the shift from being zero, which would not move the segment at all.
  shift_->setRange(1, 1000000);
  shift_->setValue(1);

  auto* numbers = new QFormLayout;
  numbers->addRow("New Field Prefix:", prefix_);
  numbers->addRow("Shift Region:", shift_);
  auto* thresholds = new QGroupBox("When correlation is:");
  auto* thresholdLayout = new QFormLayout(thresholds);
  thresholdLayout->addRow("Greater than or equal to:", upper_);
  thresholdLayout->addRow("Less than or equal to:", lower_);

  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sourceBox);
  layout->addWidget(new QLabel("Correlate with:"));
  layout->addWidget(candidates_);
  layout->addLayout(numbers);
  layout->addWidget(thresholds);
  layout->addWidget(addPanel_);
  layout->addWidget(
      Note("The correlation output will have the same name as the tested field with the prefix added to the name."));
  layout->addWidget(
      Note("Comparing a segment of a field with itself is auto-correction. Comparing a segment of a "
           "field with another field is cross-correlation."));
  layout->addWidget(buttons);
}

// Names come back in tree order, from top to bottom, whatever order they were ticked in.
std::vector<std::string> CCorrelationDlg::TickedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < candidates_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = candidates_->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) names.push_back(item->text(0).toStdString());
  }
  return names;
}

void CCorrelationDlg::accept() {
  if (TickedNames().empty()) {
    prompter_.Warn("Please select at least one field to determine correlation with the source field.");
    // Returning without calling the base class keeps the dialog open, with all entries intact, so
    // the user can tick a field and press OK again.
    return;
  }
  QDialog::accept();
}

CorrelationRequest CCorrelationDlg::Request() const {
  CorrelationRequest request;
  const QAbstractButton* source = sources_->checkedButton();
  // The name is read back from the button's text, so that text must remain the plain field name.
  // The same holds for the tree items read by TickedNames.
  request.source = source == nullptr ? std::string() : source->text().toStdString();
  request.others = TickedNames();
  request.prefix = prefix_->text().toStdString();
  request.shift = shift_->value();
  request.upper = upper_->value();
  request.lower = lower_->value();
  request.addPanel = addPanel_->isChecked();
  return request;
}

}  // namespace tavlin
