#pragma once
// What the layout dialogs do, without a window: the tree of panels with their traces (and
// the "New Panel" item that stands for a panel yet to be made), Row and Column of the
// selected panel, the variables list, and the operations of the buttons. The dialogs only
// mirror this state in widgets. See docs/layout-dialog.md.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/layout_port.h"
#include "platform/prompts.h"

namespace tavlin {

namespace layout_text {
inline constexpr std::string_view kSelectX = "Select an X-Axis field and try again.";
inline constexpr std::string_view kSelectY = "Select one or more Y-Axis fields and try again.";
inline constexpr std::string_view kSelectZ = "Select one or more Z-Axis fields and try again.";
inline constexpr std::string_view kSelectPanel = "Select one panel item and try again.";
inline constexpr std::string_view kNewPanelNotDefined =
    "Selected panel is not fully defined. You can not currently edit it.";
inline constexpr std::string_view kNewPanel = "New Panel";
}  // namespace layout_text

// The sheets that the Edit buttons open. Each returns true when it ended with OK; an empty
// one is not available, and its Edit action is then disabled.
struct LayoutEditHooks {
  std::function<bool(CTavlinTrace& trace, CTavlinPanel& panel, LayoutSession& session)> editTrace;
  std::function<bool(CTavlinPanel& panel, LayoutSession& session)> editPanel;
  // Edits the list in place; `selected` is the variable to show (null for none).
  std::function<bool(std::vector<std::unique_ptr<CTavlinVariable>>& variables, CTavlinVariable* selected,
                     LayoutSession& session)>
      editVariables;
};

// An item of the panel tree: a root item (child -1) or one of its trace children.
struct TreeItem {
  int root = -1;
  int child = -1;
  bool IsNone() const { return root < 0; }
  bool IsRoot() const { return root >= 0 && child < 0; }
  bool operator==(const TreeItem&) const = default;
};

// The panel tree, Row and Column, the variables list and the buttons that both layout
// dialogs share.
class PanelTreeEditor {
 public:
  PanelTreeEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks = {});
  virtual ~PanelTreeEditor() = default;
  PanelTreeEditor(const PanelTreeEditor&) = delete;
  PanelTreeEditor& operator=(const PanelTreeEditor&) = delete;

  LayoutSession& Session() { return session_; }
  bool HasDocument() const { return session_.HasDocument(); }

  // The tree.
  int RootCount() const { return static_cast<int>(roots_.size()); }
  // The panel of a root item; null for the "New Panel" item.
  CTavlinPanel* PanelAt(int root) const;
  int ChildCount(int root) const;
  // The trace of a child item; null for a root item.
  CTavlinTrace* TraceAt(TreeItem item) const;
  std::string ItemText(TreeItem item) const;
  bool IsExpanded(int root) const;
  void SetExpanded(int root, bool expanded);
  TreeItem Selection() const { return selection_; }
  // Stores Row and Column into the panel being left, then shows those of the new one.
  void Select(TreeItem item);

  // The Row and Column edits: enabled while a panel item is selected.
  int Row() const { return row_; }
  int Column() const { return column_; }
  void SetRow(int row) { row_ = row; }
  void SetColumn(int column) { column_ = column; }
  bool RowColumnEnabled() const;
  void StoreRowColumn();

  // The panel buttons.
  void AddPanel();
  void RemoveItem();
  void MoveItemUp();
  void MoveItemDown();
  bool CanEditItem() const;
  void EditItem();

  // The variables list.
  const std::vector<std::unique_ptr<CTavlinVariable>>& Variables() const { return session_.variables; }
  int VariableSelection() const { return variableSelection_; }
  void SelectVariable(int index);
  void RemoveVariable();
  void MoveVariableUp() { MoveVariable(-1); }
  void MoveVariableDown() { MoveVariable(+1); }
  bool CanEditVariables() const { return static_cast<bool>(hooks_.editVariables); }
  void EditVariables();

  // The session's lists take the tree's order (panels, and each panel's traces).
  void Commit();
  // "Apply": commit and show the lists in the document.
  void Apply();
  // "OK": commit; the opener then takes the lists.
  void Ok();

 protected:
  Prompter& Prompts() { return prompter_; }
  // The first trace of the last panel of the list that has traces; null when none has.
  const CTavlinTrace* ReferenceTrace() const;
  // The panel the traces of "Add>" go to: the selected panel (or the selected trace's),
  // else a new panel after the last one. `made` tells which.
  CTavlinPanel* TargetPanel(bool& made);
  // A trace of `panel` against `x` gets its record window, the panel's Y label and its
  // tree item.
  void PlaceTrace(CTavlinPanel& panel, CTavlinTrace& trace, const CTavlinField& x, const CTavlinTrace* reference);
  // The X range of a time panel's first trace: its records' times, widened to whole steps.
  void SetFirstXRange(CTavlinPanel& panel) const;
  // After the traces of one "Add>": a new panel is followed by a new "New Panel" item.
  void FinishAddTraces(CTavlinPanel& panel, bool made);
  // One variable per Y field, read against the X field; then the lists are committed.
  void AddVariablesFor(const CTavlinField& x, const std::vector<const CTavlinField*>& ys);

 private:
  struct RootItem {
    CTavlinPanel* panel = nullptr;  // null: the "New Panel" item
    bool expanded = false;
  };

  int RootOf(const CTavlinPanel* panel) const;
  CTavlinPanel* SelectedPanel() const;
  void ShowRowColumnOf(TreeItem item);
  CTavlinPanel* NewPanel();
  void InsertRoot(int at, CTavlinPanel* panel);
  void RemoveNewPanelItems();
  void DeletePanel(const CTavlinPanel* panel);
  void SelectAfterRemoval(TreeItem removed);
  // Swaps the selected item with its neighbour (-1 above, +1 below) among its siblings.
  void MoveItem(int direction);
  void MoveVariable(int direction);
  void EditTrace(TreeItem item);
  void EditPanel(CTavlinPanel& panel);

  LayoutSession& session_;
  Prompter& prompter_;
  LayoutEditHooks hooks_;
  std::vector<RootItem> roots_;
  TreeItem selection_;
  int row_ = 1;
  int column_ = 1;
  int variableSelection_ = -1;
};

// The layout dialog: X fields in a single-selection list, Y fields in a multiple-selection
// list, and "Add>" that makes one trace per selected Y field against the X field.
class LayoutEditor : public PanelTreeEditor {
 public:
  LayoutEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks = {});

  // The entries of both field lists.
  const std::vector<CTavlinField*>& Fields() const { return fields_; }
  int XSelection() const { return xSelection_; }
  void SelectX(int index);
  bool IsYSelected(int index) const;
  void SetYSelected(int index, bool selected);
  void SetYSelection(const std::vector<int>& indexes);
  std::vector<int> YSelection() const;

  // "Add>".
  void AddTraces();
  // Variables "Add ".
  void AddVariables();
  // Before the spectra dialog runs on the same lists: they take this dialog's state.
  void PrepareSpectra();

 private:
  bool CheckSelections();
  std::vector<const CTavlinField*> SelectedYFields() const;
  // The Y selection becomes the entry after the last selected one.
  void WalkYSelection();

  std::vector<CTavlinField*> fields_;
  int xSelection_ = -1;
  std::vector<bool> ySelected_;
};

}  // namespace tavlin
