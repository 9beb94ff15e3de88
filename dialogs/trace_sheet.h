#pragma once
// The trace property sheet: one page per way of drawing a trace (Line, Spectra, Highlight,
// in PlotStyle order). Only the page showing when OK or Apply is pressed writes into the
// trace, and it makes the trace a trace of its own style. The sheet never undoes anything:
// RunTraceSheet keeps a copy of the trace and puts it back when the sheet is not closed
// with OK.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/property_sheet.h"
#include "platform/device_context.h"
#include "plot/draw/color_tables.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavlin {

class CTavlinField;
class CTavlinPanel;
class CTavlinThreshold;
class CTavlinTrace;
class ColorCombo;
class ColorTableSample;
class FieldCombo;

// What the trace sheet works with besides the trace.
struct TraceSheetContext {
  std::vector<CTavlinField*> fields;           // offered in the field drop-downs
  std::vector<CTavlinPanel*> panels;           // the page's panels ("Set All", "Add to All Panels")
  const ColorTableSet* colorTables = nullptr;  // of the trace's panel, for the sample
  // Runs after a successful Apply: the views show the change.
  std::function<void()> applied;
};

class TraceSheet : public PropertySheet {
  Q_OBJECT
 public:
  TraceSheet(CTavlinTrace& trace, TraceSheetContext context, QWidget* parent = nullptr, Prompter* prompter = nullptr);
  CTavlinTrace& trace() const { return *trace_; }
  const TraceSheetContext& context() const { return context_; }
  bool IsShowing(const PropertyPage* page) const;

 private:
  CTavlinTrace* trace_;
  TraceSheetContext context_;
};

// A page of the trace sheet. It commits only while it is the page showing.
class TracePage : public PropertyPage {
  Q_OBJECT
 public:
  TracePage(const QString& title, TraceSheet& sheet, int plotStyle);
  void Load() final;
  bool Commit() final;

 protected:
  TraceSheet& sheet() const { return *sheet_; }
  CTavlinTrace& trace() const { return sheet_->trace(); }
  virtual void LoadTrace(const CTavlinTrace& trace) = 0;
  // Writes the controls into the trace; false (the user told) when one is refused.
  virtual bool StoreTrace(CTavlinTrace& trace) = 0;

  // The line and symbol settings that the Line and Highlight pages share.
  struct LineSymbolControls {
    ColorCombo* lineColor = nullptr;
    QComboBox* lineStyle = nullptr;
    CSpinField* thickness = nullptr;
    QComboBox* symbolShape = nullptr;
    ColorCombo* symbolColor = nullptr;
    CSpinField* symbolSize = nullptr;
    QCheckBox* symbolFilled = nullptr;
  };
  LineSymbolControls NewLineSymbolControls();
  void ShowLineSymbol(const LineSymbolControls& controls, const CTavlinTrace& trace);
  // Checks both sizes before writing anything; false when one is refused.
  bool StoreLineSymbol(const LineSymbolControls& controls, CTavlinTrace& trace);

  FieldCombo* NewFieldCombo(const QString& noneEntry = {});
  ColorCombo* NewColorCombo();
  CSpinField* NewSizeField();
  // Names the trace's field of the axis from the drop-down; refused when it is empty.
  bool StoreRequiredField(FieldCombo* combo, int axis, CTavlinTrace& trace);
  void ShowColor(ColorCombo* combo, COLORREF color);
  COLORREF ChosenColor(ColorCombo* combo);

 private:
  TraceSheet* sheet_;
  int plotStyle_;
};

class TraceLinePage : public TracePage {
  Q_OBJECT
 public:
  explicit TraceLinePage(TraceSheet& sheet);
  FieldCombo* xCombo() const { return x_; }
  FieldCombo* yCombo() const { return y_; }
  CSpinField* thicknessField() const { return lineSymbol_.thickness; }
  QCheckBox* gapCheck() const { return gapSpan_; }
  QLineEdit* gapEdit() const { return gapTolerance_; }
  QComboBox* gapUnitCombo() const { return gapUnits_; }
  QPushButton* setAllButton() const { return setAll_; }
  ColorCombo* lineColorCombo() const { return lineSymbol_.lineColor; }

 protected:
  void LoadTrace(const CTavlinTrace& trace) override;
  bool StoreTrace(CTavlinTrace& trace) override;

 private:
  QWidget* BuildLineBox();
  QWidget* BuildPointsBox();
  QWidget* BuildBarBox();
  void RefreshGap();
  void SetAll();

  FieldCombo *x_, *y_;
  QCheckBox* showLine_;
  LineSymbolControls lineSymbol_;
  QCheckBox* mirror_;
  QCheckBox* showSymbol_;
  FieldCombo* colorBy_;
  QButtonGroup* plotPoints_;
  CSpinField* every_;
  QCheckBox* gapSpan_;
  QLineEdit* gapTolerance_;
  QComboBox* gapUnits_;
  QCheckBox* barShow_;
  FieldCombo *barPositive_, *barNegative_;
  QCheckBox *positiveRelative_, *negativeRelative_;
  QComboBox* barShape_;
  CSpinField* barSize_;
  QCheckBox* barFilled_;
  ColorCombo* barColor_;
  CSpinField* barThickness_;
  QPushButton* setAll_;
};

class TraceSpectraPage : public TracePage {
  Q_OBJECT
 public:
  explicit TraceSpectraPage(TraceSheet& sheet);
  FieldCombo* zCombo() const { return z_; }
  QCheckBox* xIndexCheck() const { return xIndex_; }
  QLineEdit* minEdit() const { return min_; }
  QLineEdit* maxEdit() const { return max_; }
  QPushButton* guessButton() const { return guess_; }
  QButtonGroup* tableGroup() const { return tables_; }
  ColorTableSample* sample() const { return sample_; }

 protected:
  void LoadTrace(const CTavlinTrace& trace) override;
  bool StoreTrace(CTavlinTrace& trace) override;

 private:
  void Guess();
  void RefreshEnables();
  void ShowSample();

  FieldCombo *x_, *y_, *z_;
  QCheckBox *xIndex_, *yIndex_;
  QButtonGroup* tables_;
  QLineEdit *min_, *max_;
  QPushButton* guess_;
  QButtonGroup* scaling_;
  QButtonGroup* placement_;
  QComboBox* annotation_;
  QCheckBox* rangeLimit_;
  QLineEdit *rangeMin_, *rangeMax_;
  ColorTableSample* sample_;
};

class TraceHighlightPage : public TracePage {
  Q_OBJECT
 public:
  explicit TraceHighlightPage(TraceSheet& sheet);
  ~TraceHighlightPage() override;
  FieldCombo* xCombo() const { return x_; }
  FieldCombo* yCombo() const { return y_; }
  QButtonGroup* whenGroup() const { return whenY_; }
  QLineEdit* everyEdit() const { return markEvery_; }
  QComboBox* formatCombo() const { return format_; }
  QListWidget* thresholdList() const { return thresholds_; }
  QComboBox* relationCombo() const { return relation_; }
  QLineEdit* thresholdValueEdit() const { return thresholdValue_; }
  QPushButton* addThresholdButton() const { return addThreshold_; }
  QPushButton* deleteThresholdButton() const { return deleteThreshold_; }
  QPushButton* upButton() const { return up_; }
  QPushButton* downButton() const { return down_; }
  QPushButton* addToAllButton() const { return addToAll_; }

 protected:
  void LoadTrace(const CTavlinTrace& trace) override;
  bool StoreTrace(CTavlinTrace& trace) override;

 private:
  QWidget* BuildMarkBox();
  QWidget* BuildThresholdBox();
  void RefreshFormats();
  void RefreshEnables();
  // The relation, value and colour edits go into the selected threshold.
  void KeepThresholdEdits();
  void ShowThreshold(int row);
  void ListThresholds(int selected);
  void AddThreshold();
  void DeleteThreshold();
  void MoveThreshold(int step);
  void AddToAllPanels();

  FieldCombo *x_, *y_;
  QCheckBox* markLine_;
  LineSymbolControls lineSymbol_;
  QCheckBox* markSymbol_;
  QButtonGroup* placeOn_;
  QButtonGroup* whenY_;
  QLineEdit *markValue_, *markEvery_;
  QCheckBox* labelWith_;
  QButtonGroup* labelAxis_;
  QComboBox* format_;
  QCheckBox* setBackground_;
  QListWidget* thresholds_;
  QComboBox* relation_;
  QLineEdit* thresholdValue_;
  ColorCombo* thresholdColor_;
  QPushButton *addThreshold_, *deleteThreshold_, *up_, *down_, *addToAll_;
  // The page edits its own copies of the trace's thresholds; the trace gets them back only
  // when the page is stored, so a deleted threshold never leaves the trace half-changed.
  std::vector<std::unique_ptr<CTavlinThreshold>> edited_;
  int shownThreshold_ = -1;
};

// Runs the sheet on the trace, opened on the page of its drawing style. When the sheet is
// not closed with OK the trace is put back as it was. Returns whether OK closed it.
bool RunTraceSheet(CTavlinTrace& trace, TraceSheetContext context, QWidget* parent, Prompter* prompter = nullptr);

}  // namespace tavlin
