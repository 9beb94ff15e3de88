/*
 * Builds the filter options dialog and turns its widgets into a FilterRequest. The constructor
 * fills the trace tree and connects both radio groups to FollowChoices, which relabels and hides
 * the number fields to suit the checked type and method. Button ids double as FilterType and
 * FilterMethod values, so the label order in the constructor has to match both enums. Request
 * reads the widgets afresh on each call and hands the numbers on as unparsed text.
 */
#include "analysis/ui/filter_dlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "analysis/ui/dialog_parts.h"
#include "analysis/ui/trace_pick_tree.h"

namespace tavlin {

CFilterDlg::CFilterDlg(const std::vector<CTavlinPanel*>& panels, FilterMethod method, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent),
      tree_(new TracePickTree),
      types_(new QButtonGroup(this)),
      methods_(new QButtonGroup(this)),
      first_(new QLineEdit(".1")),
      second_(new QLineEdit(".01")),
      sigma_(new QLineEdit("3")),
      firstLabel_(new QLabel("Frequency")),
      secondLabel_(new QLabel("High Freq")),
      sigmaLabel_(new QLabel("Sigma:")) {
  setWindowTitle("Filter Options");
  tree_->Fill(panels, prompter);
  QGroupBox* typeBox = RadioGroup("Filter Type:", {"High Pass", "Low Pass", "Band Pass", "Band Stop"}, types_);
  QGroupBox* methodBox = RadioGroup("Method", {"Boxcar", "Gaussian", "Despike (Median Filter)"}, methods_);
  // Both groups need a checked button before FollowChoices or Request runs, since checkedId gives
  // -1 when none is checked.
  types_->button(0)->setChecked(true);
  methods_->button(static_cast<int>(method))->setChecked(true);
  connect(types_, &QButtonGroup::idClicked, this, [this] { FollowChoices(); });
  connect(methods_, &QButtonGroup::idClicked, this, [this] { FollowChoices(); });

  auto* numbers = new QGridLayout;
  numbers->addWidget(firstLabel_, 0, 0);
  numbers->addWidget(first_, 0, 1);
  numbers->addWidget(new QLabel("Hz"), 0, 2);
  numbers->addWidget(secondLabel_, 1, 0);
  numbers->addWidget(second_, 1, 1);
  numbers->addWidget(new QLabel("Hz"), 1, 2);
  numbers->addWidget(sigmaLabel_, 2, 0);
  numbers->addWidget(sigma_, 2, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(typeBox);
  right->addWidget(methodBox);
  right->addLayout(numbers);
  LayOutPickDialog(*this, tree_, nullptr, right);
  // setChecked does not emit idClicked, so the opening labels and visibility have to be applied by
  // this call.
  FollowChoices();
}

void CFilterDlg::FollowChoices() {
  const auto type = static_cast<FilterType>(types_->checkedId());
  const auto method = static_cast<FilterMethod>(methods_->checkedId());
  const bool band = type == FilterType::BandPass || type == FilterType::BandStop;
  const bool gaussian = method == FilterMethod::Gaussian;
  // A band type wins over the method: Band Pass with Despike shows "Low Freq", High Pass with
  // Despike shows "Window" and High Pass with Boxcar shows "Frequency".
  firstLabel_->setText(band ? "Low Freq" : method == FilterMethod::Despike ? "Window" : "Frequency");
  second_->setVisible(band);
  secondLabel_->setVisible(band);
  sigma_->setVisible(gaussian);
  sigmaLabel_->setVisible(gaussian);
}

FilterRequest CFilterDlg::Request() const {
  // Hidden fields are read too, so a Low Pass request still carries the second frequency, ".01" if
  // it was not edited.
  return {static_cast<FilterType>(types_->checkedId()), static_cast<FilterMethod>(methods_->checkedId()),
          first_->text().toStdString(), second_->text().toStdString(), sigma_->text().toStdString()};
}

std::vector<CTavlinPanel*> CFilterDlg::PickedPanels() const { return tree_->PanelsWithPicks(); }

}  // namespace tavlin
