/*
 * Offers a list of panels and reports the selected ones by page position, along with the title
 * choice.
 */
#include "dialogs/markers/marker_copy_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/qt/dialog_buttons.h"

namespace tavlin {

CCopyMarkerDialog::CCopyMarkerDialog(const std::vector<std::pair<QString, int>>& panels, QWidget* parent)
    : QDialog(parent),
      list_(new QListWidget(this)),
      title_(new QCheckBox(tr("Copy marker title to each panel."), this)) {
  setWindowTitle(tr("Copy Marker"));
  // Each click toggles one entry, without Ctrl or Shift.
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  for (const auto& [name, position] : panels) {
    auto* item = new QListWidgetItem(name, list_);
    // The row cannot stand for the position, because the caller may leave panels out: with panel 1
    // of 0, 1 and 2 omitted, rows 0 and 1 carry positions 0 and 2.
    item->setData(Qt::UserRole, position);
  }
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Panels:"), this));
  layout->addWidget(list_);
  layout->addWidget(title_);
  layout->addWidget(buttons);
}

std::vector<int> CCopyMarkerDialog::ChosenPanels() const {
  std::vector<int> chosen;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) chosen.push_back(list_->item(row)->data(Qt::UserRole).toInt());
  }
  return chosen;
}

bool CCopyMarkerDialog::CopyTitle() const { return title_->isChecked(); }

}  // namespace tavlin
