#pragma once
// "Lock Y-Axis Range": two aligned lists, one line per panel of the page, the panel's name
// standing in "Locked Panels" or in "Unlocked Panels"; and RunLockAxisDialog, the view's
// way in.
#include <QDialog>

#include "app/sheets/lock_axis_model.h"

class QListWidget;
class QPushButton;

namespace tavlin {

class CTavlinDoc;

class CLockAxisDialog : public QDialog {
  Q_OBJECT
 public:
  CLockAxisDialog(LockAxisLists& lists, QWidget* parent = nullptr);

  QListWidget* unlockedList() const { return unlocked_; }
  QListWidget* lockedList() const { return locked_; }
  QPushButton* lockButton() const { return lock_; }
  QPushButton* unlockButton() const { return unlock_; }

 private:
  void Move(QListWidget* from, void (LockAxisLists::*move)(const std::vector<int>&));
  void Fill();

  LockAxisLists& lists_;
  QListWidget* unlocked_;
  QListWidget* locked_;
  QPushButton* lock_;
  QPushButton* unlock_;
};

// Runs the dialog on the document's page; unless it is cancelled every panel's Y range
// lock follows the lists and the document is marked modified. Returns whether it was kept.
bool RunLockAxisDialog(CTavlinDoc& document, QWidget* parent);

}  // namespace tavlin
