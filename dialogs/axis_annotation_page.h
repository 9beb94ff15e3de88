/*
 * Declares a page that carries annotation settings between a panel and its controls, and a dialog
 * that edits a date format as two separate lines. The page keeps the date format and the two unit
 * texts as strings beside its controls, because they outlive any single reading of the fields.
 */
#pragma once
// The annotation page of the axis sheet and the dialog that edits the two-line date format.
#include <QDialog>
#include <string>

#include "app/sheets/axis_annotation_page_model.h"
#include "dialogs/axis_sheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavlin {

class ColorCombo;

// It is given only a string, no panel or sheet, so an edited format takes effect only when the
// caller reads format() and keeps it.
class EditDateDialog : public QDialog {
  Q_OBJECT
 public:
  EditDateDialog(const std::string& format, QWidget* parent = nullptr);
  // The lines joined; what the caller takes after OK.
  std::string format() const;
  void ShowExample();

  QLineEdit* line1() const { return line1_; }
  QLineEdit* line2() const { return line2_; }
  QLineEdit* example() const { return example_; }

 private:
  QLineEdit* line1_;
  QLineEdit* line2_;
  QLineEdit* example_;
};

class AxisAnnotationPage : public AxisPage {
  Q_OBJECT
 public:
  // The unit texts the rows start with ("" when the panel has no traces).
  AxisAnnotationPage(AxisSheet& sheet, const std::string& unitText);

  QCheckBox* majorTicksCheck() const { return annotateMajor_; }
  QCheckBox* showDateCheck() const { return showDate_; }
  CSpinField* intervalField() const { return interval_; }
  QComboBox* intervalUnitCombo() const { return intervalUnit_; }
  CSpinField* firstField() const { return first_; }
  QComboBox* firstUnitCombo() const { return firstUnit_; }
  QComboBox* sideCombo() const { return side_; }
  QComboBox* styleCombo() const { return style_; }
  ColorCombo* colorCombo() const { return color_; }
  QPushButton* dateFormatButton() const { return dateFormat_; }
  const std::string& dateFormat() const { return dateFormatText_; }
  // Public because AxisSheet::AxisKindChanged calls it when the range page switches between a time
  // and a value axis.
  void Refresh();

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  bool ReadFields(AxisAnnotationFields& fields);
  void ChangeUnit(CSpinField* value, QComboBox* unit, std::string& unitText);
  void EditDateFormat();

  QCheckBox* annotateMajor_;
  QCheckBox* annotationOn_;
  QCheckBox* showDate_;
  QCheckBox* drawZero_;
  QCheckBox* annotateFirst_;
  CSpinField* interval_;
  QComboBox* intervalUnit_;
  CSpinField* first_;
  QComboBox* firstUnit_;
  ColorCombo* color_;
  QComboBox* side_;
  QComboBox* style_;
  QPushButton* dateFormat_;
  std::string intervalUnitText_, firstUnitText_, dateFormatText_;
};

}  // namespace tavlin
