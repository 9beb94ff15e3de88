/*
 * Shows the panel names in two lists and moves selected ones between them. LockAxisLists holds the
 * state and the widgets merely mirror it: a button passes the selected rows to Lock or Unlock,
 * then Fill rebuilds both lists. The page takes over the result in RunLockAxisDialog, once the
 * dialog is accepted.
 */
#include "dialogs/lock_axis_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/document/tavlin_doc.h"
#include "platform/qt/dialog_buttons.h"
#include "platform/qt/qt_text.h"

namespace tavlin {

CLockAxisDialog::CLockAxisDialog(LockAxisLists& lists, QWidget* parent)
    : QDialog(parent),
      lists_(lists),
      unlocked_(new QListWidget(this)),
      locked_(new QListWidget(this)),
      lock_(new QPushButton(tr("     Lock             =>"), this)),
      unlock_(new QPushButton(tr("   Unlock          <="), this)) {
  setWindowTitle(tr("Lock Y-Axis Range"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(tr("Unlocked Panels"), this), 0, 0);
  layout->addWidget(new QLabel(tr("Locked Panels"), this), 0, 2);
  layout->addWidget(unlocked_, 1, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(lock_);
  buttons->addWidget(unlock_);
  buttons->addStretch();
  layout->addLayout(buttons, 1, 1);
  layout->addWidget(locked_, 1, 2);
  auto* box = OkCancelButtons(*this);
  layout->addWidget(box, 2, 0, 1, 3);
  for (QListWidget* list : {unlocked_, locked_}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumWidth(220);
  }
  // Each button pairs the list it reads with the LockAxisLists method that takes its rows.
  connect(lock_, &QPushButton::clicked, this, [this] { Move(unlocked_, &LockAxisLists::Lock); });
  connect(unlock_, &QPushButton::clicked, this, [this] { Move(locked_, &LockAxisLists::Unlock); });
  Fill();
}

void CLockAxisDialog::Fill() {
  const auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const std::string& name : names) list->addItem(ToQString(name));
  };
  fill(unlocked_, lists_.unlocked());
  fill(locked_, lists_.locked());
}

// Row numbers serve as indexes into the names that Fill last showed, so they are valid only until
// the lists change; all are gathered before the call, and Fill must follow it.
void CLockAxisDialog::Move(QListWidget* from, void (LockAxisLists::*move)(const std::vector<int>&)) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : from->selectedItems()) rows.push_back(from->row(item));
  (lists_.*move)(rows);
  Fill();
}

bool RunLockAxisDialog(CTavlinDoc& document, QWidget* parent) {
  // Declared before the dialog, which keeps a reference to it.
  LockAxisLists lists(document.Page);
  CLockAxisDialog dialog(lists, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  lists.ApplyTo(document.Page);
  document.SetModifiedFlag();
  return true;
}

}  // namespace tavlin
