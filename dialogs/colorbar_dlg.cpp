/*
 * Lets the user edit the colour bar settings of one spectra trace at a time through a shared set
 * of controls. The two combo boxes carry panel and trace pointers as item data, and current_ names
 * the trace whose values the controls hold. Moving to another trace stores the controls into
 * current_ and then loads the new one, so edits reach the traces before OK. Because of that,
 * RunColorBarDialog copies the panels before the dialog exists and restores them on any result but
 * OK.
 */
#include "dialogs/colorbar_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/sheets/panel_sheet_model.h"
#include "app/sheets/trace_sheet_model.h"
#include "dialogs/sheet_controls.h"
#include "platform/qt/dialog_buttons.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

QGroupBox* RadioBox(QWidget* owner, const QString& title, std::initializer_list<const char*> captions,
                    QButtonGroup*& group) {
  auto* box = new QGroupBox(title, owner);
  auto* layout = new QVBoxLayout(box);
  group = AddRadioGroup(box, layout, captions);
  return box;
}

// Pointers go into item data as plain void*, so that a value stored with addItem and one looked up
// with findData have the same variant type and can compare equal.
void* Data(const void* pointer) { return const_cast<void*>(pointer); }

}  // namespace

ColorBarDialog::ColorBarDialog(std::vector<CTavlinPanel*> panels, CTavlinPanel* panel, CTavlinTrace* trace,
                               Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(&prompter),
      panelCombo_(new QComboBox(this)),
      traceCombo_(new QComboBox(this)),
      min_(new QLineEdit(this)),
      max_(new QLineEdit(this)),
      style_(new QComboBox(this)),
      label_(new QLineEdit(this)),
      setAll_(new QPushButton(tr("Set All Panels"), this)),
      sample_(new ColorTableSample(this)) {
  setWindowTitle(tr("Colorbar Properties"));
  for (CTavlinPanel* each : panels) {
    // A panel without spectra traces is left out, so combo indexes can differ from positions in
    // panels; the item data, not the index, identifies the panel.
    if (!SpectraTraces(*each).empty()) panelCombo_->addItem(Qt8(each->PanelTitle()), QVariant::fromValue(Data(each)));
  }
  FillAnnotationStyles(style_, false);
  // Trace descriptions are long: the drop-down stays a readable width and elides them.
  for (QComboBox* combo : {panelCombo_, traceCombo_}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(40);
  }

  auto* layout = new QVBoxLayout(this);
  auto* choice = new QFormLayout;
  choice->addRow(tr("Panel:"), panelCombo_);
  choice->addRow(tr("Trace:"), traceCombo_);
  layout->addLayout(choice);
  auto* columns = new QHBoxLayout;
  columns->addWidget(
      RadioBox(this, tr("Color Table"), {"Rainbow", "Cool", "Hot", "Copper", "Extreme Hot-Cold", "Gray"}, tables_));
  columns->addWidget(sample_);
  auto* middle = new QVBoxLayout;
  auto* rangeBox = new QGroupBox(tr("Range"), this);
  auto* rangeForm = new QFormLayout(rangeBox);
  rangeForm->addRow(tr("Minimum:"), min_);
  rangeForm->addRow(tr("Maximum:"), max_);
  middle->addWidget(rangeBox);
  middle->addWidget(RadioBox(this, tr("Scaling"), {"Linear", "Log10"}, scaling_));
  columns->addLayout(middle);
  columns->addWidget(
      RadioBox(this, tr("Placement"), {"Top", "Bottom", "Left", "Right", "Do not show colorbar."}, placement_));
  layout->addLayout(columns);
  auto* lower = new QFormLayout;
  lower->addRow(tr("Annotation Style:"), style_);
  lower->addRow(tr("Label:"), label_);
  layout->addLayout(lower);
  auto* buttons = OkCancelButtons(*this);
  // ActionRole keeps the button from accepting or rejecting the dialog; a click just runs
  // SetAllPanels.
  buttons->addButton(setAll_, QDialogButtonBox::ActionRole);
  layout->addWidget(buttons);

  // activated fires on the user's choice only, so the setCurrentIndex and clear calls in this
  // class do not start a store or a load by themselves.
  connect(panelCombo_, &QComboBox::activated, this, &ColorBarDialog::ChoosePanel);
  connect(traceCombo_, &QComboBox::activated, this, &ColorBarDialog::ChooseTrace);
  connect(tables_, &QButtonGroup::idClicked, this, [this] { ShowSample(); });
  connect(setAll_, &QPushButton::clicked, this, [this] { SetAllPanels(); });

  // findData gives -1 for a panel that is not listed, which becomes 0, the first entry. With an
  // empty combo box the index stays -1, chosenPanel returns null and no trace is loaded.
  const int panelIndex = std::max(0, panelCombo_->findData(QVariant::fromValue(Data(panel))));
  panelCombo_->setCurrentIndex(panelIndex);
  ListTraces(chosenPanel());
  const int traceIndex = traceCombo_->findData(QVariant::fromValue(Data(trace)));
  if (traceIndex >= 0) traceCombo_->setCurrentIndex(traceIndex);
  current_ = chosenTrace();
  if (current_) LoadTrace(*current_);
}

CTavlinPanel* ColorBarDialog::chosenPanel() const {
  return panelCombo_->currentIndex() < 0 ? nullptr
                                         : static_cast<CTavlinPanel*>(panelCombo_->currentData().value<void*>());
}

CTavlinTrace* ColorBarDialog::chosenTrace() const {
  return traceCombo_->currentIndex() < 0 ? nullptr
                                         : static_cast<CTavlinTrace*>(traceCombo_->currentData().value<void*>());
}

void ColorBarDialog::ListTraces(CTavlinPanel* panel) {
  traceCombo_->clear();
  if (!panel) return;
  for (CTavlinTrace* trace : SpectraTraces(*panel)) {
    traceCombo_->addItem(Qt8(trace->DescribeTrace(false, *prompter_)), QVariant::fromValue(Data(trace)));
  }
  traceCombo_->setCurrentIndex(traceCombo_->count() > 0 ? 0 : -1);
}

void ColorBarDialog::ChoosePanel(int) {
  // Needed even though ChooseTrace stores too: if the same panel is picked again and current_ is
  // its first trace, ChooseTrace finds no change and would reload over the unsaved edits.
  if (current_) StoreInto(*current_);
  ListTraces(chosenPanel());
  ChooseTrace(traceCombo_->currentIndex());
}

void ColorBarDialog::ChooseTrace(int) {
  // The controls still hold the old trace's values here, so they must be stored before current_
  // moves on.
  if (current_ && current_ != chosenTrace()) StoreInto(*current_);
  current_ = chosenTrace();
  if (current_) LoadTrace(*current_);
}

void ColorBarDialog::LoadTrace(const CTavlinTrace& trace) {
  const ColorBarFields fields = LoadColorBar(trace, *prompter_);
  min_->setText(Qt8(fields.minText));
  max_->setText(Qt8(fields.maxText));
  CheckRadio(tables_, fields.colorTable);
  CheckRadio(scaling_, fields.scaling);
  CheckRadio(placement_, fields.placement);
  SelectAnnotationStyle(style_, fields.styleText);
  label_->setText(Qt8(fields.label));
  ShowSample();
}

void ColorBarDialog::StoreInto(CTavlinTrace& trace) {
  ColorBarFields fields;
  fields.minText = Std8(min_->text());
  fields.maxText = Std8(max_->text());
  // checkedId is -1 while no button is checked; the table then falls back to 0.
  fields.colorTable = std::max(0, tables_->checkedId());
  fields.scaling = scaling_->checkedId();
  fields.placement = placement_->checkedId();
  fields.styleText = Std8(style_->currentText());
  fields.label = Std8(label_->text());
  StoreColorBar(fields, trace, *prompter_);
}

void ColorBarDialog::SetAllPanels() {
  for (int index = 0; index < panelCombo_->count(); ++index) {
    const auto* panel = static_cast<const CTavlinPanel*>(panelCombo_->itemData(index).value<void*>());
    for (CTavlinTrace* trace : SpectraTraces(*panel)) StoreInto(*trace);
  }
  // Reads the shown trace back, so the controls show the settings as stored.
  if (current_) LoadTrace(*current_);
}

void ColorBarDialog::ShowSample() {
  const CTavlinPanel* panel = chosenPanel();
  const int id = tables_->checkedId();
  // The button id doubles as the index into the panel's own ColorTables, so ids outside 0 to
  // kColorTableCount - 1, such as -1 for no choice, give the sample no table.
  sample_->setTable(panel && id >= 0 && id < kColorTableCount ? &panel->ColorTables[static_cast<size_t>(id)] : nullptr);
}

void ColorBarDialog::accept() {
  current_ = chosenTrace();
  // The last edits exist only in the controls until this store.
  if (current_) StoreInto(*current_);
  QDialog::accept();
}

bool RunColorBarDialog(const std::vector<CTavlinPanel*>& panels, CTavlinPanel* panel, CTavlinTrace* trace,
                       Prompter& prompter, QWidget* parent) {
  const PanelBackups backups(panels);
  ColorBarDialog dialog(panels, panel, trace, prompter, parent);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (!accepted) backups.Restore();
  return accepted;
}

}  // namespace tavlin
