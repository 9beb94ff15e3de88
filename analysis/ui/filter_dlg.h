#pragma once
// "Filter Options": the picked traces, the filter type, the method and its frequencies and
// sigma, shown or hidden as the type and method need them. Nothing is validated here.
#include <QDialog>
#include <vector>

#include "app/commands/filter_command.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace tavlin {

class Prompter;
class TracePickTree;

class CFilterDlg : public QDialog {
  Q_OBJECT
 public:
  CFilterDlg(const std::vector<CTavlinPanel*>& panels, FilterMethod method, Prompter& prompter,
             QWidget* parent = nullptr);

  FilterRequest Request() const;
  // The panels holding a picked trace, in tree order.
  std::vector<CTavlinPanel*> PickedPanels() const;

  TracePickTree* Tree() const { return tree_; }
  QButtonGroup* Types() const { return types_; }
  QButtonGroup* Methods() const { return methods_; }
  QLineEdit* FirstFrequency() const { return first_; }
  QLineEdit* SecondFrequency() const { return second_; }
  QLineEdit* Sigma() const { return sigma_; }
  QLabel* FirstLabel() const { return firstLabel_; }
  QLabel* SecondLabel() const { return secondLabel_; }
  QLabel* SigmaLabel() const { return sigmaLabel_; }

 private:
  void FollowChoices();

  TracePickTree* tree_;
  QButtonGroup* types_;
  QButtonGroup* methods_;
  QLineEdit* first_;
  QLineEdit* second_;
  QLineEdit* sigma_;
  QLabel* firstLabel_;
  QLabel* secondLabel_;
  QLabel* sigmaLabel_;
};

}  // namespace tavlin
