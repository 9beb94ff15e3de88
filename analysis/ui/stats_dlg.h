#pragma once
// "Statistics": one row per trace (the first trace in the last row) with its points, mean,
// standard deviation, extremes and description.
#include <QDialog>
#include <vector>

#include "app/commands/trace_commands.h"

class QTreeWidget;

namespace tavlin {

class CStatsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CStatsDlg(const std::vector<StatisticsRow>& rows, QWidget* parent = nullptr);
  QTreeWidget* List() const { return list_; }

 private:
  QTreeWidget* list_;
};

}  // namespace tavlin
