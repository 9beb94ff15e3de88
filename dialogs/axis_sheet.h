#pragma once
// The axis property sheet: range, ticks, annotation and label of one axis (X, Y or Z) of
// the page's panels, one panel at a time, with RunAxisSheet as the view's way in.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/sheets/axis_label_page_model.h"
#include "app/sheets/axis_tick_page_model.h"
#include "dialogs/panel_sheet.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavlin {

class CTavlinDoc;
class AxisAnnotationPage;
class AxisRangePage;
class CTavlinOptions;
class MarkupEdit;
class MarkupPreview;
struct AxisRangeFields;

class AxisSheet : public PanelSheet {
  Q_OBJECT
 public:
  // axis: 0 X, 1 Y, 2 Z.
  AxisSheet(int axis, const CTavlinOptions& options, std::vector<CTavlinPanel*> panels, CTavlinPanel* current,
            QWidget* parent = nullptr, Prompter* prompter = nullptr);
  int axis() const { return axis_; }
  const CTavlinOptions& options() const { return *options_; }

  // Whether the range page (or, before it is shown, the first trace) makes this a time axis.
  bool ShowsTimeAxis() const;
  // The annotation page follows a switch between time and value axes.
  void AxisKindChanged();

  // "X-Axis Options", "Y-Axis Options" or "Z-Axis Options".
  static QString Caption(int axis);

 private:
  // Time axes show tick intervals in seconds, value axes unconverted.
  std::array<int, 3> PresetTickUnits() const;
  // "seconds" on a time axis, "<none>" on a value axis, "" without traces.
  std::string PresetAnnotationUnit() const;

  int axis_;
  const CTavlinOptions* options_;
  AxisRangePage* range_ = nullptr;
  AxisAnnotationPage* annotation_ = nullptr;
};

// A page of the axis sheet: it edits the sheet's axis of the current panel.
class AxisPage : public PanelPage {
 public:
  AxisPage(const QString& title, AxisSheet& sheet) : PanelPage(title, sheet), axisSheet_(&sheet) {}

 protected:
  AxisSheet& axisSheet() const { return *axisSheet_; }

 private:
  AxisSheet* axisSheet_;
};

class AxisRangePage : public AxisPage {
  Q_OBJECT
 public:
  explicit AxisRangePage(AxisSheet& sheet);

  QRadioButton* modeButton(int mode) const;
  QRadioButton* scalingButton(int scaling) const;
  QLineEdit* minEdit() const { return minText_; }
  QLineEdit* maxEdit() const { return maxText_; }
  QCheckBox* timeAxisCheck() const { return isTimeAxis_; }
  QCheckBox* boundCheck() const { return boundRange_; }
  QComboBox* centerCombo() const { return center_; }
  CSpinField* spanField() const { return span_; }
  CSpinField* marginField() const { return margin_; }
  CSpinField* boundMinField() const { return boundMin_; }
  CSpinField* boundMaxField() const { return boundMax_; }
  QCheckBox* equalScalingCheck() const { return equalScaling_; }

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  void ShowFields(const AxisRangeFields& fields);
  // The controls as fields; false when a number field is refused.
  bool ReadFields(AxisRangeFields& fields);
  AxisRangeFields ShownFields() const;
  void SwitchKind();
  void RefreshEnables();

  QButtonGroup* modes_;
  QButtonGroup* scalings_;
  QLineEdit* minText_;
  QLineEdit* maxText_;
  CSpinField* span_;
  QComboBox* center_;
  QCheckBox* equalScaling_;
  CSpinField* margin_;
  QCheckBox* isTimeAxis_;
  CSpinField* boundMax_;
  CSpinField* boundMin_;
  QCheckBox* boundRange_;
  bool shownTimeAxis_ = true;
};

class AxisTickPage : public AxisPage {
  Q_OBJECT
 public:
  // units: the unit selections the rows start with.
  AxisTickPage(AxisSheet& sheet, const std::array<int, 3>& units);

  QComboBox* styleCombo() const { return style_; }
  QCheckBox* sideCheck(int side) const { return sides_[static_cast<size_t>(side)]; }
  QCheckBox* automaticCheck(TickRow row) const { return rows_[row].automatic; }
  CSpinField* valueField(TickRow row) const { return rows_[row].value; }
  QComboBox* unitCombo(TickRow row) const { return rows_[row].unit; }
  CSpinField* numberField(TickRow row) const { return numbers_[row]; }
  CSpinField* lengthField(TickRow row) const { return lengths_[row]; }
  CSpinField* thicknessField() const { return thickness_; }
  QLabel* note() const { return note_; }

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  struct RowControls {
    QCheckBox* automatic = nullptr;
    CSpinField* value = nullptr;
    QComboBox* unit = nullptr;
  };
  void ShowFields(const AxisTickFields& fields);
  bool ReadFields(AxisTickFields& fields);
  void ChangeUnit(TickRow row, int newUnit);
  void Refresh();

  QComboBox* style_;
  std::array<QCheckBox*, 2> sides_{};
  std::array<RowControls, 3> rows_{};
  std::array<CSpinField*, 2> numbers_{};
  std::array<CSpinField*, 2> lengths_{};
  CSpinField* thickness_;
  QLabel* note_;
  std::array<int, 3> units_;
};

class AxisLabelPage : public AxisPage {
  Q_OBJECT
 public:
  explicit AxisLabelPage(AxisSheet& sheet);

  MarkupEdit* textField() const { return text_; }
  QRadioButton* horizontalButton() const { return horizontal_; }
  QRadioButton* verticalButton() const { return vertical_; }
  CSpinField* marginField() const { return margin_; }
  QPushButton* defaultButton() const { return default_; }
  MarkupPreview* preview() const { return preview_; }

  // Orientation and margin only: every panel keeps its own text.
  void StoreIntoEveryPanel(CTavlinPanel& panel) override;

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  bool ReadFields(AxisLabelFields& fields);
  void UseDefaultText();

  MarkupEdit* text_;
  QRadioButton* vertical_;
  QRadioButton* horizontal_;
  CSpinField* margin_;
  QPushButton* default_;
  MarkupPreview* preview_;
};

// Runs the axis sheet of the document's page modally on the given panel (the page's first
// when null). relayout lays the page out again and repaints the view; it runs after
// every Apply and after the sheet closes. On OK the document is marked modified and the
// given panel's automatic Y label is switched off; Cancel restores every panel as it was when
// the sheet opened. Returns whether OK closed the sheet.
bool RunAxisSheet(CTavlinDoc& document, int axis, CTavlinPanel* panel, QWidget* parent,
                  const std::function<void()>& relayout = {}, Prompter* prompter = nullptr);

}  // namespace tavlin
