#pragma once
// The page property sheet "Page Properties": the page title and footer with their fonts
// (Text), the page's geometry (Layout) and the data options (Data), all editing the page's
// options; and RunPageSheet, the view's way in.
#include <QString>
#include <array>
#include <functional>
#include <string>

#include "app/ui/property_sheet.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tavlin {

class CTavlinDoc;
class CTavlinOptions;
class CTavlinView;
class ColorCombo;
class MarkupEdit;

class CTavlinPageSheet : public PropertySheet {
  Q_OBJECT
 public:
  // The pages edit the options directly; the opener keeps a copy to put back on Cancel.
  explicit CTavlinPageSheet(CTavlinOptions& options, QWidget* parent = nullptr, Prompter* prompter = nullptr);
  CTavlinOptions& options() const { return *options_; }

 private:
  CTavlinOptions* options_;
};

// A page of the sheet: it edits the sheet's options.
class PageOptionsPage : public PropertyPage {
 public:
  PageOptionsPage(const QString& title, CTavlinPageSheet& sheet) : PropertyPage(title, &sheet), sheet_(&sheet) {}

 protected:
  CTavlinOptions& options() const { return sheet_->options(); }

 private:
  CTavlinPageSheet* sheet_;
};

class CTavlinPageText : public PageOptionsPage {
  Q_OBJECT
 public:
  // The font rows: title, labels, variables, footer, markers.
  enum FontRow { TitleRow, LabelsRow, VariablesRow, FooterRow, MarkersRow };
  static constexpr int kFontRows = 5;

  explicit CTavlinPageText(CTavlinPageSheet& sheet);
  void Load() override;
  bool Commit() override;

  MarkupEdit* titleField() const { return title_; }
  QCheckBox* showTitleCheck() const { return showTitle_; }
  QLineEdit* footerEdit() const { return footer_; }
  QCheckBox* showFooterCheck() const { return showFooter_; }
  QComboBox* fontCombo(FontRow row) const { return fonts_[row]; }
  CSpinField* sizeField(FontRow row) const { return sizes_[row]; }
  QCheckBox* readabilityCheck() const { return readability_; }
  QLineEdit* markerTitleEdit() const { return markerTitle_; }
  QCheckBox* showNamesCheck() const { return showNames_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The options' face and height of each row.
  std::array<std::pair<std::string*, double*>, kFontRows> FontTargets() const;

  MarkupEdit* title_;
  QCheckBox* showTitle_;
  QLineEdit* footer_;
  QCheckBox* showFooter_;
  std::array<QComboBox*, kFontRows> fonts_{};
  std::array<CSpinField*, kFontRows> sizes_{};
  QCheckBox* readability_;
  QLineEdit* markerTitle_;
  QCheckBox* showNames_;
};

class CTavlinPageLayout : public PageOptionsPage {
  Q_OBJECT
 public:
  enum Margin { Top, Bottom, Left, Right };

  explicit CTavlinPageLayout(CTavlinPageSheet& sheet);
  void Load() override;
  bool Commit() override;

  CSpinField* spacingField() const { return spacing_; }
  CSpinField* columnsField() const { return columns_; }
  CSpinField* gutterField() const { return gutter_; }
  QCheckBox* displayGutterCheck() const { return displayGutter_; }
  QCheckBox* alternateGutterCheck() const { return alternateGutter_; }
  QCheckBox* evenPageCheck() const { return evenPage_; }
  QCheckBox* proportionalCheck() const { return proportional_; }
  QRadioButton* orientationButton(int orientation) const;
  ColorCombo* backgroundCombo() const { return background_; }
  CSpinField* marginField(Margin margin) const { return margins_[margin]; }
  QLineEdit* labelMarginEdit() const { return labelMargin_; }

 private:
  std::array<double*, 4> MarginTargets() const;

  CSpinField* spacing_;
  CSpinField* columns_;
  CSpinField* gutter_;
  QCheckBox* displayGutter_;
  QCheckBox* alternateGutter_;
  QCheckBox* evenPage_;
  QCheckBox* proportional_;
  QButtonGroup* orientation_;
  ColorCombo* background_;
  std::array<CSpinField*, 4> margins_{};
  QLineEdit* labelMargin_;
};

class CTavlinPageData : public PageOptionsPage {
  Q_OBJECT
 public:
  explicit CTavlinPageData(CTavlinPageSheet& sheet);
  void Load() override;
  bool Commit() override;

  CSpinField* overlapField() const { return overlap_; }
  QCheckBox* sameYRangeCheck() const { return sameYRange_; }
  QLineEdit* majorTicksEdit() const { return majorTicks_; }
  QLineEdit* minorTicksEdit() const { return minorTicks_; }
  QCheckBox* showVariablesCheck() const { return showVariables_; }
  QLineEdit* toleranceEdit() const { return tolerance_; }
  QComboBox* unitCombo() const { return units_; }
  QCheckBox* skipBlankCheck() const { return skipBlank_; }

 private:
  // The tick counts serve only the common Y range, the tolerance only the gap rule.
  void RefreshEnables();
  // The typed tolerance follows the unit from the one shown before.
  void ChangeUnit(const QString& unit);

  CSpinField* overlap_;
  QCheckBox* sameYRange_;
  QLineEdit* majorTicks_;
  QLineEdit* minorTicks_;
  QCheckBox* showVariables_;
  QLineEdit* tolerance_;
  QComboBox* units_;
  QCheckBox* skipBlank_;
  std::string unitShown_ = "seconds";
};

// Runs the page sheet on the document's page options. relayout sets the view's page mode
// again, lays the page out and repaints; it runs after every Apply and after the sheet
// closes, so the page is laid out again after Cancel too. On OK the document is marked
// modified; Cancel puts back every option as it was when the sheet opened. Returns whether
// OK closed the sheet.
bool RunPageSheet(CTavlinDoc& document, QWidget* parent, const std::function<void()>& relayout,
                  Prompter* prompter = nullptr);
// The view's page-options command.
bool RunPageSheet(CTavlinDoc& document, CTavlinView& view, QWidget* parent);

}  // namespace tavlin
