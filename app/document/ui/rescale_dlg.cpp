/*
 * Builds two small OK/Cancel questions that keep their answers differently. The rescale dialog
 * copies its ticks into flags only on OK, while the save-data dialog reads its radio buttons live.
 * A caller of Portion therefore has to check the dialog's result first.
 */
#include "app/document/ui/rescale_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

// Wrapping keeps the long sentences from stretching the dialog to the width of one line.
QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

CRescaleDlg::CRescaleDlg(QWidget* parent)
    : QDialog(parent), xBox_(new QCheckBox(tr("X-Axis"), this)), yBox_(new QCheckBox(tr("Y-Axis"), this)) {
  setWindowTitle(tr("Rescale Axis?"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WrappedLabel(tr("You can retain the current range setting for each axis or selective rescale "
                                    "each axis to match the combined data from all data sources. "),
                                 this));
  layout->addWidget(
      WrappedLabel(tr("If you would like to rescale an axis place a check next to the axis name below."), this));
  layout->addWidget(xBox_);
  layout->addWidget(yBox_);
  AddOkCancel(*this, *layout);
}

void CRescaleDlg::accept() {
  // The flags are set before the base class closes the dialog, so they are ready when exec
  // returns.
  rescaleX_ = xBox_->isChecked();
  rescaleY_ = yBox_->isChecked();
  QDialog::accept();
}

CSaveDataDlg::CSaveDataDlg(int portion, QWidget* parent) : QDialog(parent), portions_(new QButtonGroup(this)) {
  setWindowTitle(tr("Save data..."));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Which portion of the data would you like to save?"), this));
  const QString texts[] = {tr("Just those fields used in the plot."), tr("All data")};
  for (int id = 0; id < 2; ++id) {
    auto* button = new QRadioButton(texts[id], this);
    // The button id is the portion value itself, so the order of the texts must stay 0 for the
    // plot's fields, 1 for all data.
    portions_->addButton(button, id);
    layout->addWidget(button);
  }
  // Any value other than 1 selects the first button, so one is checked from the start.
  portions_->button(portion == 1 ? 1 : 0)->setChecked(true);
  AddOkCancel(*this, *layout);
}

int CSaveDataDlg::Portion() const { return portions_->checkedId() == 1 ? 1 : 0; }

}  // namespace tavlin
