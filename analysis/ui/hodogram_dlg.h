#pragma once
// "Hodogram Options": the time and the three component fields, the span and whether the
// components lose their average.
#include <QDialog>
#include <string>
#include <vector>

#include "app/commands/hodogram_command.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tavlin {

class CHodoOptsDlg : public QDialog {
  Q_OBJECT
 public:
  // The combos list the names and start from the request's names (chosen again from the
  // list when one is empty); a non-empty caption replaces the title.
  CHodoOptsDlg(const std::vector<std::string>& names, const HodogramRequest& request, const std::string& caption = {},
               QWidget* parent = nullptr);

  HodogramRequest Request() const;

  QComboBox* Combo(int index) const { return combos_[index]; }  // time, X, Y, Z
  QLineEdit* From() const { return from_; }
  QLineEdit* To() const { return to_; }
  QCheckBox* SubtractAverage() const { return subtract_; }

 private:
  QComboBox* combos_[4];
  QLineEdit* from_;
  QLineEdit* to_;
  QCheckBox* subtract_;
};

}  // namespace tavlin
