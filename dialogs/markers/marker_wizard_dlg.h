/*
 * Holds the widgets of the wizard and exposes some of them to callers. Request reads the widgets
 * when called, so the dialog must still exist then; accept guards what OK lets through.
 */
#pragma once
// "Marker Wizard": the conditions under which markers are set over a field's records,
// with their look (see RunMarkerWizard for what is made of them).
#include <QDialog>
#include <string>
#include <vector>

#include "app/models/marker_wizard.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace tavlin {

class Prompter;

class CMarkerWizard : public QDialog {
  Q_OBJECT
 public:
  CMarkerWizard(const std::vector<std::string>& fieldNames, Prompter& prompter, QWidget* parent = nullptr);

  MarkerWizardRequest Request() const;

  QComboBox* XFieldBox() const { return xField_; }
  QComboBox* YFieldBox() const { return yField_; }
  QComboBox* SecondFieldBox() const { return secondField_; }
  QCheckBox* AndBox() const { return useSecond_; }
  QLabel* AxisLabel() const { return axisLabel_; }

  void accept() override;

 private:
  QComboBox* FieldBox(const std::vector<std::string>& names);
  // withInitial true starts the box on the first relation, false on a blank item.
  QComboBox* RelationBox(bool withInitial);
  QDoubleSpinBox* ValueBox();
  void FollowAndBox(bool checked);

  // Kept by reference, so the prompter must outlive the dialog.
  Prompter& prompter_;
  // The widgets are initialised in the order declared here, by builders that need the QDialog base
  // ready.
  QComboBox* xField_;
  QComboBox* yField_;
  QComboBox* relation_;
  QDoubleSpinBox* level_;
  QCheckBox* useSecond_;
  QComboBox* secondField_;
  QComboBox* secondRelation_;
  QDoubleSpinBox* secondLevel_;
  QComboBox* regionColor_;
  QLineEdit* label_;
  QComboBox* lineStyle_;
  QComboBox* lineColor_;
  QDoubleSpinBox* minimumSpan_;
  QCheckBox* allPanels_;
  QLabel* axisLabel_;
};

}  // namespace tavlin
