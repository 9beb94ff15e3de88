#pragma once
// The colour bar dialog: colour table, range, scaling, placement, annotation and label of
// the spectra traces of the page, one trace at a time, with "Set All Panels" to give every
// spectra trace the same settings.
#include <QDialog>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavlin {

class CTavlinPanel;
class CTavlinTrace;
class ColorTableSample;
class Prompter;

class ColorBarDialog : public QDialog {
  Q_OBJECT
 public:
  // panels: the page's panels; panel and trace: the colour bar clicked (a spectra trace of
  // that panel). The trace shown first is the current one, so its edits are kept when the
  // user switches to another trace.
  ColorBarDialog(std::vector<CTavlinPanel*> panels, CTavlinPanel* panel, CTavlinTrace* trace, Prompter& prompter,
                 QWidget* parent = nullptr);

  QComboBox* panelCombo() const { return panelCombo_; }
  QComboBox* traceCombo() const { return traceCombo_; }
  QLineEdit* minEdit() const { return min_; }
  QLineEdit* maxEdit() const { return max_; }
  QButtonGroup* tableGroup() const { return tables_; }
  QButtonGroup* scalingGroup() const { return scaling_; }
  QButtonGroup* placementGroup() const { return placement_; }
  QComboBox* styleCombo() const { return style_; }
  QLineEdit* labelEdit() const { return label_; }
  QPushButton* setAllButton() const { return setAll_; }
  CTavlinTrace* currentTrace() const { return current_; }

 public slots:
  void accept() override;

 private:
  void ChoosePanel(int index);
  void ChooseTrace(int index);
  void ListTraces(CTavlinPanel* panel);
  void LoadTrace(const CTavlinTrace& trace);
  void StoreInto(CTavlinTrace& trace);
  void SetAllPanels();
  void ShowSample();
  CTavlinPanel* chosenPanel() const;
  CTavlinTrace* chosenTrace() const;

  Prompter* prompter_;
  CTavlinTrace* current_ = nullptr;
  QComboBox* panelCombo_;
  QComboBox* traceCombo_;
  QButtonGroup* tables_;
  QLineEdit* min_;
  QLineEdit* max_;
  QButtonGroup* scaling_;
  QButtonGroup* placement_;
  QComboBox* style_;
  QLineEdit* label_;
  QPushButton* setAll_;
  ColorTableSample* sample_;
};

// Runs the dialog modally over the page's panels. Every panel is copied first and put back
// when the dialog is cancelled. Returns whether OK closed it.
bool RunColorBarDialog(const std::vector<CTavlinPanel*>& panels, CTavlinPanel* panel, CTavlinTrace* trace,
                       Prompter& prompter, QWidget* parent = nullptr);

}  // namespace tavlin
