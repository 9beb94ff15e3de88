/*
 * Builds the hodogram options dialog from an existing HodogramRequest and reads the edited values
 * back into a new one. Field names pass through DefaultHodogramNames before they reach the combos.
 * The constructor and Request both walk combos_ through a four-entry array in the order time, X,
 * Y, Z, and that shared order is what ties each combo to its name.
 */
#include "analysis/ui/hodogram_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "analysis/ui/dialog_parts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CHodoOptsDlg::CHodoOptsDlg(const std::vector<std::string>& names, const HodogramRequest& request,
                           const std::string& caption, QWidget* parent)
    : QDialog(parent),
      from_(new QLineEdit(QString::fromStdString(request.from))),
      to_(new QLineEdit(QString::fromStdString(request.to))),
      subtract_(new QCheckBox("Subtract average of data.")) {
  setWindowTitle(caption.empty() ? QString("Hodogram Options") : QString::fromStdString(caption));
  const HodogramNames chosen = DefaultHodogramNames(names, request.names);
  const std::string* texts[4] = {&chosen.time, &chosen.x, &chosen.y, &chosen.z};
  auto* form = new QFormLayout;
  const char* labels[4] = {"Time:", "X:", "Y:", "Z:"};
  for (int i = 0; i < 4; ++i) {
    // The combo stays editable, so a chosen name that is not in the list is still shown.
    combos_[i] = NamesCombo(names, *texts[i]);
    form->addRow(labels[i], combos_[i]);
  }
  form->addRow("From:", from_);
  form->addRow("To:", to_);
  subtract_->setChecked(request.subtractAverage);
  auto* note = new QLabel(
      "\"Magnitude\" is the length of the (X, Y) vector; \"Area\" is the area it sweeps, summed over the span.");
  note->setWordWrap(true);
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(subtract_);
  layout->addWidget(note);
  layout->addWidget(buttons);
  from_->setMinimumWidth(260);
}

HodogramRequest CHodoOptsDlg::Request() const {
  HodogramRequest request;
  // These pointers let the loop write straight into the request; a different order from the
  // constructor's would swap fields without any error.
  std::string* names[4] = {&request.names.time, &request.names.x, &request.names.y, &request.names.z};
  // Typed text is returned as it stands, whether or not the list holds it.
  for (int i = 0; i < 4; ++i) *names[i] = combos_[i]->currentText().toStdString();
  request.from = from_->text().toStdString();
  request.to = to_->text().toStdString();
  request.subtractAverage = subtract_->isChecked();
  return request;
}

}  // namespace tavlin
