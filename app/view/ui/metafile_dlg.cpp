/*
 * Builds the whole options form in the constructor; afterwards the getters only read its widgets
 * back. No answer is stored elsewhere, so they report the widgets' state at the moment of the
 * call, accepted or not. The ids in the button group are the base device numbers, so the number
 * passed in and the one returned share one scale.
 */
#include "app/view/ui/metafile_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CMetaFileDlg::CMetaFileDlg(int baseDevice, bool groupPoints, const QString& printerName, QWidget* parent)
    : QDialog(parent), devices_(new QButtonGroup(this)), group_(new QCheckBox) {
  setWindowTitle(tr("Metafile Options..."));
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(tr("Create a metafile based on"));
  auto* boxLayout = new QVBoxLayout(box);
  const QString texts[] = {tr("&Current Display (Recommended)"), tr("&Default Printer"), tr("&Select a Printer")};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QRadioButton(texts[i]);
    // The id is the loop index, so the order of the texts fixes which device number each button
    // stands for.
    devices_->addButton(button, i);
    boxLayout->addWidget(button);
    if (i == 1) boxLayout->addWidget(new QLabel(printerName.isEmpty() ? tr("(Unknown)") : "(" + printerName + ")"));
  }
  // A number outside 0 to 2, such as 3 or -1, checks button 0, so the dialog opens with a choice
  // made.
  if (QAbstractButton* chosen = devices_->button(baseDevice >= 0 && baseDevice <= 2 ? baseDevice : 0)) {
    chosen->setChecked(true);
  }
  layout->addWidget(box);
  auto* fidelity = new QLabel(
      tr("A printer as the base device can give a higher fidelity, but needs more memory to render. Clipping is "
         "not supported in metafiles: traces may extend outside their panels and opaque markers are not opaque."));
  fidelity->setWordWrap(true);
  layout->addWidget(fidelity);
  group_->setText(tr("Place all points in a trace in a single group."));
  group_->setChecked(groupPoints);
  layout->addWidget(group_);
  auto* grouping = new QLabel(tr("Grouping all points eases editing, but may slow display updates."));
  grouping->setWordWrap(true);
  layout->addWidget(grouping);
  auto* buttons = OkCancelButtons(*this);
  layout->addWidget(buttons);
}

// checkedId() is -1 when no button is checked; the maximum turns that into 0.
int CMetaFileDlg::BaseDevice() const { return std::max(devices_->checkedId(), 0); }

bool CMetaFileDlg::GroupPoints() const { return group_->isChecked(); }

}  // namespace tavlin
