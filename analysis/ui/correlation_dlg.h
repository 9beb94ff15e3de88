#pragma once
// "Correlation": the source field (one of up to four), the fields to correlate it with
// (ticked in a tree), the new fields' prefix, the shift step, the two thresholds and whether
// a panel shows each result. OK needs at least one ticked field.
#include <QDialog>
#include <string>
#include <vector>

#include "app/commands/correlation_command.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace tavlin {

class Prompter;

class CCorrelationDlg : public QDialog {
  Q_OBJECT
 public:
  CCorrelationDlg(const std::vector<std::string>& sources, const std::vector<std::string>& candidates,
                  Prompter& prompter, QWidget* parent = nullptr);

  CorrelationRequest Request() const;
  void accept() override;

  QButtonGroup* Sources() const { return sources_; }
  QTreeWidget* Candidates() const { return candidates_; }
  QLineEdit* Prefix() const { return prefix_; }
  QSpinBox* Shift() const { return shift_; }
  QDoubleSpinBox* Upper() const { return upper_; }
  QDoubleSpinBox* Lower() const { return lower_; }
  QCheckBox* AddPanel() const { return addPanel_; }

 private:
  std::vector<std::string> TickedNames() const;

  Prompter& prompter_;
  QButtonGroup* sources_;
  QTreeWidget* candidates_;
  QLineEdit* prefix_;
  QSpinBox* shift_;
  QDoubleSpinBox* upper_;
  QDoubleSpinBox* lower_;
  QCheckBox* addPanel_;
};

}  // namespace tavlin
