#pragma once
// "Fit": the picked traces, the method, the moving window and its width, the degree, and
// what to do with the result. Nothing is validated here.
#include <QDialog>
#include <vector>

#include "app/commands/fit_command.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QSpinBox;

namespace tavlin {

class Prompter;
class TracePickTree;

class CFitDlg : public QDialog {
  Q_OBJECT
 public:
  CFitDlg(const std::vector<CTavlinPanel*>& panels, FitMethod method, Prompter& prompter, QWidget* parent = nullptr);

  FitRequest Request() const;
  std::vector<CTavlinPanel*> PickedPanels() const;

  TracePickTree* Tree() const { return tree_; }
  QButtonGroup* Methods() const { return methods_; }
  QCheckBox* MovingWindow() const { return moving_; }
  QSpinBox* Window() const { return window_; }
  QLabel* WindowLabel() const { return windowLabel_; }
  QSpinBox* Degree() const { return degree_; }
  QCheckBox* ShowParameters() const { return parameters_; }
  QCheckBox* SaveCoefficients() const { return save_; }

 private:
  void FollowMethod();
  void FollowMovingWindow();

  TracePickTree* tree_;
  QButtonGroup* methods_;
  QCheckBox* moving_;
  QSpinBox* window_;
  QLabel* windowLabel_;
  QSpinBox* degree_;
  std::vector<QWidget*> degreeParts_;
  QCheckBox* addToPanel_;
  QCheckBox* parameters_;
  QCheckBox* perturbation_;
  QCheckBox* save_;
};

}  // namespace tavlin
