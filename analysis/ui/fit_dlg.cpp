/*
 * Builds the fit options dialog and copies its widgets into a FitRequest. The controls follow the
 * choices in two steps: FollowMethod sets what depends on the method alone and then calls
 * FollowMovingWindow, which sets what depends on the moving-window box or on both. A method click
 * therefore refreshes everything, while toggling the box runs only the second step. The method's
 * button id serves as the FitMethod value and as an index into the window labels.
 */
#include "analysis/ui/fit_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "analysis/ui/dialog_parts.h"
#include "analysis/ui/trace_pick_tree.h"

namespace tavlin {

CFitDlg::CFitDlg(const std::vector<CTavlinPanel*>& panels, FitMethod method, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      tree_(new TracePickTree),
      methods_(new QButtonGroup(this)),
      moving_(new QCheckBox("Fit data with a moving window")),
      window_(NewSpin(0, 0x7fffffff, 60)),
      windowLabel_(new QLabel("Average over")),
      degree_(NewSpin(0, 10, 3)),
      addToPanel_(new QCheckBox("Add results to existing panel.")),
      parameters_(new QCheckBox("Show parameters of fit.")),
      perturbation_(new QCheckBox("Display Perturbation. ")),
      save_(new QCheckBox("Save coefficients of fit to file")) {
  setWindowTitle("Fit");
  tree_->Fill(panels, prompter);
  QGroupBox* methodBox = RadioGroup("Method", {"Running Average", "Polynomial", "Taper", "Gaussian"}, methods_);
  methods_->button(static_cast<int>(method))->setChecked(true);
  moving_->setChecked(true);
  addToPanel_->setChecked(true);
  connect(methods_, &QButtonGroup::idClicked, this, [this] { FollowMethod(); });
  connect(moving_, &QCheckBox::toggled, this, [this] { FollowMovingWindow(); });

  auto* numbers = new QGridLayout;
  numbers->addWidget(windowLabel_, 0, 0);
  numbers->addWidget(window_, 0, 1);
  numbers->addWidget(new QLabel("points"), 0, 2);
  auto* degreeLabel = new QLabel("Degree of fit:");
  auto* maximumLabel = new QLabel("(maximum: 10)");
  numbers->addWidget(degreeLabel, 1, 0);
  numbers->addWidget(degree_, 1, 1);
  numbers->addWidget(maximumLabel, 1, 2);
  // Kept together so that FollowMethod can show or hide the whole degree row; the two labels have
  // no members of their own.
  degreeParts_ = {degreeLabel, degree_, maximumLabel};

  auto* right = new QVBoxLayout;
  right->addWidget(methodBox);
  right->addWidget(moving_);
  right->addLayout(numbers);
  for (QCheckBox* box : {addToPanel_, parameters_, perturbation_, save_}) right->addWidget(box);
  right->addStretch();
  LayOutPickDialog(*this, tree_, nullptr, right);
  // setChecked does not emit idClicked, and moving_ was checked before its signal was connected,
  // so the opening state is applied here.
  FollowMethod();
}

void CFitDlg::FollowMethod() {
  // Indexed by button id, so the entries keep the order of the method labels: id 2, "Taper", gives
  // "Taper ends by". There is no entry for -1, so a method has to be checked before this runs.
  static const char* const kWindowLabels[] = {"Average over", "Window", "Taper ends by", "Window"};
  const int method = methods_->checkedId();
  const bool degree =
      method == static_cast<int>(FitMethod::Polynomial) || method == static_cast<int>(FitMethod::Gaussian);
  windowLabel_->setText(kWindowLabels[method]);
  for (QWidget* part : degreeParts_) part->setVisible(degree);
  FollowMovingWindow();
}

void CFitDlg::FollowMovingWindow() {
  const bool moving = moving_->isChecked();
  const int method = methods_->checkedId();
  const bool parametersAllowed =
      method == static_cast<int>(FitMethod::Polynomial) || method == static_cast<int>(FitMethod::Gaussian);
  window_->setEnabled(moving);
  save_->setEnabled(moving);
  // The parameters box needs Polynomial or Gaussian and no moving window, while saving
  // coefficients needs the moving window, so the two are not enabled together. Polynomial with
  // moving_ off enables parameters_; Running Average leaves it disabled either way.
  parameters_->setEnabled(parametersAllowed && !moving);
}

FitRequest CFitDlg::Request() const {
  FitRequest request;
  request.method = static_cast<FitMethod>(methods_->checkedId());
  request.movingWindow = moving_->isChecked();
  request.window = window_->value();
  request.degree = degree_->value();
  request.addToPanel = addToPanel_->isChecked();
  // Disabling a box does not clear its check mark, so this reports the mark even while
  // FollowMovingWindow has the box disabled. The same holds for save_ below.
  request.showParameters = parameters_->isChecked();
  request.perturbation = perturbation_->isChecked();
  request.saveCoefficients = save_->isChecked();
  return request;
}

std::vector<CTavlinPanel*> CFitDlg::PickedPanels() const { return tree_->PanelsWithPicks(); }

}  // namespace tavlin
