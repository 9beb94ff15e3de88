#pragma once
// "Variable": edits the page's variable table entry by entry (text, units, symbol, format,
// field, control field, colour), adds variables for fields chosen with the field chooser,
// removes and reorders them, and sets the table's label margin; and RunVariableDialog, the
// view's way in.
#include <QDialog>
#include <memory>
#include <vector>

#include "app/models/variable_list_editor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tavlin {

class CSpinField;
class CTavlinDoc;
class CTavlinField;
class CTavlinView;
class ColorCombo;

class CVariableDlg : public QDialog {
  Q_OBJECT
 public:
  // document: the fields offered and the label margin edited; without one both margin
  // fields are disabled and the field lists stay empty.
  CVariableDlg(std::vector<std::unique_ptr<CTavlinVariable>>& variables, const CTavlinVariable* toSelect,
               CTavlinDoc* document, Prompter& prompter, QWidget* parent = nullptr);
  ~CVariableDlg() override;

  QListWidget* variableList() const { return list_; }
  QLineEdit* textEdit() const { return name_; }
  QLineEdit* unitsEdit() const { return units_; }
  QCheckBox* includeUnitsCheck() const { return includeUnits_; }
  QComboBox* symbolCombo() const { return symbol_; }
  QComboBox* formatCombo() const { return format_; }
  QComboBox* fieldCombo() const { return field_; }
  QComboBox* controlCombo() const { return control_; }
  ColorCombo* colorCombo() const { return color_; }
  CSpinField* labelMarginField() const { return margin_; }
  CSpinField* lineOffsetField() const { return offset_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* removeButton() const { return remove_; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

  // Adds one variable per field, as the field chooser's OK does.
  void AddFields(const std::vector<const CTavlinField*>& fields);

 public slots:
  void accept() override;

 private:
  VariableFields Typed() const;
  void Show(const VariableFields& fields);
  // Writes the controls into the shown entry and shows the entry of the row.
  void CommitAndShow(int row);
  void FillList(int selectRow);
  void WriteLabelMargin();
  void ChooseFields();
  void Remove();
  void MoveSelected(int direction);
  QLayout* MakeEntryFields();

  VariableListEditor editor_;
  CTavlinDoc* document_;
  QListWidget* list_;
  QLineEdit* name_;
  QLineEdit* units_;
  QCheckBox* includeUnits_;
  QComboBox* symbol_;
  QComboBox* format_;
  QComboBox* field_;
  QComboBox* control_;
  ColorCombo* color_;
  CSpinField* margin_;
  CSpinField* offset_;
  QPushButton* add_;
  QPushButton* remove_;
  QToolButton* up_;
  QToolButton* down_;
};

// Runs the dialog on copies of the document's variables; OK puts the edited list in the
// page, marks the document modified and updates the panels, Cancel leaves the variables
// and the label margin as they were. The view lays the page out again either way.
bool RunVariableDialog(CTavlinDoc& document, CTavlinView& view, QWidget* parent);
// The same on any list of variables edited in place (the layout dialog's own copies);
// true on OK.
bool RunVariableDialog(std::vector<std::unique_ptr<CTavlinVariable>>& variables, const CTavlinVariable* toSelect,
                       CTavlinDoc* document, QWidget* parent, Prompter* prompter = nullptr);

}  // namespace tavlin
