#pragma once
// The layout dialog: the X and Y field lists, "Add>", the tree of panels and traces with
// its buttons, Row and Column, and the variables. The state and every operation are the
// engine's LayoutEditor (app/models/layout_editor.h); the widgets only show it.
#include <QDialog>
#include <QWidget>
#include <memory>
#include <string_view>

#include "app/models/layout_editor.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlin {

// The panel tree with its buttons, Row and Column, and the variables list with its
// buttons: the widgets that both layout dialogs share.
class LayoutPanelsBox : public QWidget {
  Q_OBJECT
 public:
  explicit LayoutPanelsBox(PanelTreeEditor& editor, QWidget* parent = nullptr);
  // Shows the editor's state again after an operation.
  void Refresh();

  QTreeWidget* Tree() const { return tree_; }
  QPushButton* AddPanelButton() const { return addPanel_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* EditButton() const { return edit_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  QSpinBox* RowSpin() const { return row_; }
  QSpinBox* ColumnSpin() const { return column_; }
  QListWidget* VariablesList() const { return variables_; }
  QPushButton* AddVariableButton() const { return addVariable_; }
  QPushButton* RemoveVariableButton() const { return removeVariable_; }
  QPushButton* EditVariablesButton() const { return editVariables_; }
  QToolButton* VariableUpButton() const { return variableUp_; }
  QToolButton* VariableDownButton() const { return variableDown_; }

 private:
  QWidget* MakePanelsGroup();
  QWidget* MakeVariablesGroup();
  void Run(void (PanelTreeEditor::*operation)());
  void FillTree();
  void ShowTreeState();
  void ShowRowColumn();
  void FillVariables();
  void TreeSelectionChanged();

  PanelTreeEditor& editor_;
  bool showing_ = false;  // the widgets are being set from the editor
  QTreeWidget* tree_;
  QPushButton* addPanel_;
  QPushButton* remove_;
  QPushButton* edit_;
  QToolButton* up_;
  QToolButton* down_;
  QSpinBox* row_;
  QSpinBox* column_;
  QListWidget* variables_;
  QPushButton* addVariable_;
  QPushButton* removeVariable_;
  QPushButton* editVariables_;
  QToolButton* variableUp_;
  QToolButton* variableDown_;
};

class CLayoutDlg : public QDialog {
  Q_OBJECT
 public:
  CLayoutDlg(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks = {}, QWidget* parent = nullptr);
  ~CLayoutDlg() override;

  LayoutEditor& Editor() { return *editor_; }
  LayoutPanelsBox* Panels() const { return panels_; }
  QListWidget* XList() const { return xList_; }
  QListWidget* YList() const { return yList_; }
  QPushButton* AddTracesButton() const { return addTraces_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* SpectraButton() const { return spectra_; }

  void accept() override;

 private:
  QWidget* MakeFieldLists();
  void ShowFieldSelections();
  void AddTraces();
  void AddVariables();
  void Apply();
  void RunSpectra();

  Prompter& prompter_;
  LayoutEditHooks hooks_;
  std::unique_ptr<LayoutEditor> editor_;
  bool showing_ = false;
  QListWidget* xList_;
  QListWidget* yList_;
  QPushButton* addTraces_;
  LayoutPanelsBox* panels_;
  QPushButton* apply_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* spectra_;
};

// The tree item an item of a QTreeWidget stands for, and items made for one.
TreeItem TreeItemOf(const QTreeWidgetItem* item);
QTreeWidgetItem* MakeTreeItem(QTreeWidget* tree, TreeItem item, std::string_view text);
QTreeWidgetItem* MakeTreeItem(QTreeWidgetItem* parent, TreeItem item, std::string_view text);
// Instruction texts and button rows the two dialogs share.
QLabel* MakeInstruction(const char* text, QWidget* parent);
// The button row at the foot of a layout dialog; "Spectra" only when `spectra` is given.
QWidget* MakeDialogButtons(QWidget* parent, QPushButton*& apply, QPushButton*& ok, QPushButton*& cancel,
                           QPushButton** spectra);

}  // namespace tavlin
