/*
 * Edits a layout session's panels, traces and variables behind a tree of root items and a pair of
 * field lists. The tree borrows its panels from the session, which owns them, and a root without a
 * panel stands for "New Panel". Tree order and session order may differ until Commit brings the
 * session into line, so that has to run before the session is handed to others. Typed row and
 * column values wait in the editor until StoreRowColumn writes them to the selected panel. Adding
 * traces picks or makes a panel, sets each trace's record window and then moves the Y selection
 * on.
 */
#include "app/models/layout_editor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "data/tavlin_data.h"
#include "plot/axis_range.h"

namespace tavlin {

namespace {

constexpr int kMaxRowColumn = 32767;
// A time trace's first record window before any other trace sets it.
constexpr int kFirstWindowLastRecord = 1000;
// A time panel whose first and last records share one time shows a minute around it.
constexpr double kSingleTimeHalfSpan = 30.0;
constexpr int kNumberAnnotationStyle = 27;  // "f2"

// Record counts are 64-bit while a trace's window is held in int; too large a count stops at
// INT_MAX instead of turning into a wrong index.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// A time that can bound an axis: present, finite and not the undefined value.
bool UsableTime(double value) { return std::isfinite(value) && std::fabs(value) < 1e30; }

struct GridExtent {
  int id = 0;
  int row = 0;
  int column = 0;
};

// The maxima are taken separately and may come from different panels. With no panels all three are
// 0, so callers adding 1 start at ID 1 and row 1.
GridExtent LargestOf(const std::vector<std::unique_ptr<CTavlinPanel>>& panels) {
  GridExtent extent;
  for (const auto& panel : panels) {
    extent.id = std::max(extent.id, panel->ID);
    extent.row = std::max(extent.row, panel->Row);
    extent.column = std::max(extent.column, panel->Column);
  }
  return extent;
}

// Does no range check: the caller must have made sure that both index and index + direction exist.
template <typename T>
void SwapNeighbours(std::vector<T>& items, int index, int direction) {
  std::swap(items[static_cast<size_t>(index)], items[static_cast<size_t>(index + direction)]);
}

// The sign is tested before the cast, since -1 as size_t would become a huge number.
bool InRange(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

// ------------------------------------------------------------------ panel tree

PanelTreeEditor::PanelTreeEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks)
    : session_(session), prompter_(prompter), hooks_(std::move(hooks)) {
  for (const auto& panel : session_.panels) roots_.push_back({panel.get(), false});
  // Opens the tree at the panel the session asks for, or at the first one when that is null or not
  // found. Nothing is selected yet, so the Select below stores no row or column.
  int open = RootOf(session_.panelToSelect);
  if (open < 0 && !roots_.empty()) open = 0;
  if (open >= 0) {
    roots_[static_cast<size_t>(open)].expanded = true;
    Select({open, -1});
  }
  const auto& variables = session_.variables;
  const auto chosen = std::find_if(variables.begin(), variables.end(),
                                   [&](const auto& v) { return v.get() == session_.variableToSelect; });
  if (chosen != variables.end()) {
    variableSelection_ = static_cast<int>(chosen - variables.begin());
  } else {
    variableSelection_ = variables.empty() ? -1 : 0;
  }
}

CTavlinPanel* PanelTreeEditor::PanelAt(int root) const {
  return InRange(root, roots_.size()) ? roots_[static_cast<size_t>(root)].panel : nullptr;
}

int PanelTreeEditor::ChildCount(int root) const {
  const CTavlinPanel* panel = PanelAt(root);
  return panel ? static_cast<int>(panel->Traces.size()) : 0;
}

CTavlinTrace* PanelTreeEditor::TraceAt(TreeItem item) const {
  const CTavlinPanel* panel = PanelAt(item.root);
  if (!panel || !InRange(item.child, panel->Traces.size())) return nullptr;
  return panel->Traces[static_cast<size_t>(item.child)].get();
}

std::string PanelTreeEditor::ItemText(TreeItem item) const {
  // Tried from the most specific to the least: a trace, then its panel, then the "New Panel" text
  // for a root that has no panel.
  if (const CTavlinTrace* trace = TraceAt(item)) return trace->DescribeTrace(false, prompter_);
  if (const CTavlinPanel* panel = PanelAt(item.root)) return panel->DescribePanel();
  return std::string(layout_text::kNewPanel);
}

bool PanelTreeEditor::IsExpanded(int root) const {
  return InRange(root, roots_.size()) && roots_[static_cast<size_t>(root)].expanded;
}

void PanelTreeEditor::SetExpanded(int root, bool expanded) {
  if (InRange(root, roots_.size())) roots_[static_cast<size_t>(root)].expanded = expanded;
}

int PanelTreeEditor::RootOf(const CTavlinPanel* panel) const {
  if (!panel) return -1;
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].panel == panel) return static_cast<int>(i);
  }
  return -1;
}

CTavlinPanel* PanelTreeEditor::SelectedPanel() const { return PanelAt(selection_.root); }

// The order matters: row and column are stored while the old selection is still in force, and the
// new panel's values are loaded afterwards. Swapped, the old panel's typed values would land in
// the new one. A child that does not exist falls back to its panel.
void PanelTreeEditor::Select(TreeItem item) {
  if (!InRange(item.root, roots_.size())) item = {};
  if (item.child >= 0 && !TraceAt(item)) item.child = -1;
  StoreRowColumn();
  selection_ = item;
  ShowRowColumnOf(item);
}

void PanelTreeEditor::ShowRowColumnOf(TreeItem item) {
  if (const CTavlinPanel* panel = PanelAt(item.root)) {
    row_ = panel->Row;
    column_ = panel->Column;
  }
}

bool PanelTreeEditor::RowColumnEnabled() const { return selection_.IsRoot() && SelectedPanel() != nullptr; }

void PanelTreeEditor::StoreRowColumn() {
  // Row and column belong to a selected panel item; with a trace, "New Panel" or nothing selected,
  // the stored values are left alone. A typed 0 becomes 1.
  if (!RowColumnEnabled()) return;
  CTavlinPanel* panel = SelectedPanel();
  panel->Row = std::clamp(row_, 1, kMaxRowColumn);
  panel->Column = std::clamp(column_, 1, kMaxRowColumn);
}

void PanelTreeEditor::InsertRoot(int at, CTavlinPanel* panel) {
  at = std::clamp(at, 0, RootCount());
  roots_.insert(roots_.begin() + at, RootItem{panel, panel != nullptr});
  // Keeps the selection on the same item when one is inserted at or before it: with root 2
  // selected, inserting at 1 makes it 3.
  if (selection_.root >= at) ++selection_.root;
}

void PanelTreeEditor::RemoveNewPanelItems() {
  const TreeItem selected = selection_;
  // The panel is remembered by pointer because erasing items shifts the root indexes; its new
  // index is looked up afterwards. If a "New Panel" item was selected, nothing is selected in the
  // end.
  const CTavlinPanel* selectedPanel = SelectedPanel();
  std::erase_if(roots_, [](const RootItem& item) { return item.panel == nullptr; });
  selection_ = selectedPanel ? TreeItem{RootOf(selectedPanel), selected.child} : TreeItem{};
}

void PanelTreeEditor::DeletePanel(const CTavlinPanel* panel) {
  std::erase_if(session_.panels, [&](const auto& p) { return p.get() == panel; });
}

// ------------------------------------------------------------------ "Add>" pieces

const CTavlinTrace* PanelTreeEditor::ReferenceTrace() const {
  // Searches from the last panel backwards and takes the first trace of the first non-empty panel
  // it meets. Null means the layout has no traces yet.
  for (auto it = session_.panels.rbegin(); it != session_.panels.rend(); ++it) {
    if (!(*it)->Traces.empty()) return (*it)->Traces.front().get();
  }
  return nullptr;
}

CTavlinPanel* PanelTreeEditor::NewPanel() {
  const GridExtent largest = LargestOf(session_.panels);
  auto panel =
      session_.settings ? std::make_unique<CTavlinPanel>(*session_.settings) : std::make_unique<CTavlinPanel>();
  panel->ID = largest.id + 1;
  session_.panels.push_back(std::move(panel));
  return session_.panels.back().get();
}

// Returns the selected panel, also when one of its traces is selected; otherwise makes a panel
// below the existing ones and sets made, which FinishAddTraces needs.
CTavlinPanel* PanelTreeEditor::TargetPanel(bool& made) {
  made = false;
  if (CTavlinPanel* selected = SelectedPanel()) return selected;
  if (selection_.IsRoot()) {
    // The "New Panel" item gives way to the panel it stood for.
    roots_.erase(roots_.begin() + selection_.root);
    selection_ = {};
  }
  made = true;
  const GridExtent largest = LargestOf(session_.panels);
  // Taken before NewPanel appends, or it would be the new panel itself. The pointer survives
  // growth of the vector because the panels are held by unique_ptr.
  CTavlinPanel* last = session_.panels.empty() ? nullptr : session_.panels.back().get();
  CTavlinPanel* panel = NewPanel();
  if (last) {
    panel->CopyPanel(last, true, false);
    // Only the newest, lowest panel annotates its X axis.
    last->XAxis.AnnotationOn = 0;
  }
  // Set after CopyPanel so that these values stand whatever the copy brought over. With rows 1 and
  // 2 in use the new panel gets row 3, in the rightmost column in use.
  panel->ID = largest.id + 1;
  panel->Row = largest.row + 1;
  panel->Column = std::max(largest.column, 1);
  InsertRoot(RootCount(), panel);
  Select({RootCount() - 1, -1});
  return panel;
}

void PanelTreeEditor::PlaceTrace(CTavlinPanel& panel, CTavlinTrace& trace, const CTavlinField& x,
                                 const CTavlinTrace* reference) {
  trace.DataTypeX = x.Type;
  // An empty field still gives a window inside the records, never index -1.
  const int last = ClampToInt(std::max<int64_t>(x.DataPoints - 1, 0));
  if (x.Type != 0) {
    panel.XAxis.AnnotateStyle = kNumberAnnotationStyle;
    trace.FirstPoint = 0;
    trace.LastPoint = last;
  } else if (reference) {
    // Follows the reference trace's window, cut to this field's records. For a field of 500
    // records and a reference window of 200 to 900, the result is 200 to 499; a reference starting
    // at 600 would give 499 to 499.
    trace.LastPoint = std::min(last, reference->LastPoint);
    trace.FirstPoint = std::clamp(reference->FirstPoint, 0, std::max(trace.LastPoint, 0));
  } else {
    trace.FirstPoint = 0;
    trace.LastPoint = std::min(last, kFirstWindowLastRecord);
  }
  if (panel.AutoLabelY) panel.LabelTextY = panel.BuildYLabelText(true);
  SetExpanded(RootOf(&panel), true);
}

// Gives a panel its X range when its first trace is a time trace. With several traces, a numeric X
// or no data found, the axis is left alone.
void PanelTreeEditor::SetFirstXRange(CTavlinPanel& panel) const {
  if (panel.Traces.size() != 1 || !session_.data) return;
  const CTavlinTrace& trace = *panel.Traces.front();
  if (trace.DataTypeX != 0) return;
  const CTavlinData* data = session_.data->GetDataForName(trace.DataNameX);
  if (!data) return;
  // The window's first and last defined times (a field shorter than its data set is
  // padded with undefined values); none at all: the range is left as it was.
  const auto timeAt = [&](int record) { return data->GetValue(record, trace.DataNameX); };
  int first = trace.FirstPoint;
  int last = trace.LastPoint;
  while (first <= last && !UsableTime(timeAt(first))) ++first;
  while (last > first && !UsableTime(timeAt(last))) --last;
  if (first > last) return;
  double low = timeAt(first);
  double high = timeAt(last);
  // Records need not be in ascending time order, so the ends are swapped where needed. A single
  // time of 100 becomes the range 70 to 130, as an axis of zero width could not be scaled.
  if (high < low) std::swap(low, high);
  if (high == low) {
    low -= kSingleTimeHalfSpan;
    high += kSingleTimeHalfSpan;
  }
  CTavlinAxis& axis = panel.XAxis;
  axis.Autorange = 2;
  // Widens the range outwards to whole steps: with a step of 600, 1250 to 4870 becomes 1200 to
  // 5400. An unusable step would spoil the division, so the range then stays unrounded.
  const double step = CTavlinAxis::ChooseTimeStep(high - low);
  if (UsableStep(step)) {
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
  }
  axis.Min = low;
  axis.Max = high;
}

void PanelTreeEditor::FinishAddTraces(CTavlinPanel& panel, bool made) {
  SetFirstXRange(panel);
  // Traces added to an existing panel leave the selection there, so further ones join them.
  if (!made) return;
  // One "New Panel" item, always last: the next "Add>" makes another panel.
  RemoveNewPanelItems();
  InsertRoot(RootCount(), nullptr);
  Select({RootCount() - 1, -1});
}

void PanelTreeEditor::AddVariablesFor(const CTavlinField& x, const std::vector<const CTavlinField*>& ys) {
  for (const CTavlinField* y : ys) {
    auto variable = std::make_unique<CTavlinVariable>();
    variable->Field = y->Name;
    variable->Control = x.Name;
    variable->Name = y->Name;
    variable->Units = y->Units;
    session_.variables.push_back(std::move(variable));
    // Moves along with each addition, so the last variable added ends up selected.
    variableSelection_ = static_cast<int>(session_.variables.size()) - 1;
  }
  Commit();
}

// ------------------------------------------------------------------ panel buttons

void PanelTreeEditor::AddPanel() {
  int anchorRoot = selection_.root;
  if (anchorRoot >= 0 && !PanelAt(anchorRoot)) --anchorRoot;  // the item before "New Panel"
  CTavlinPanel* anchor = PanelAt(anchorRoot);
  const GridExtent largest = LargestOf(session_.panels);
  CTavlinPanel* panel = NewPanel();
  if (anchor) {
    panel->XAxis.CopyAxis(&anchor->XAxis, true);
    anchor->XAxis.AnnotationOn = 0;
    panel->Row = anchor->Row + 1;
    panel->Column = anchor->Column;
    // Makes room below the anchor by moving the column's later panels down one row. With the
    // anchor at row 2, the new panel takes row 3 and those at rows 3 and 4 go to 4 and 5.
    for (const auto& other : session_.panels) {
      if (other.get() != panel && other->Column == panel->Column && other->Row >= panel->Row) ++other->Row;
    }
  } else {
    panel->XAxis.AnnotationOn = 0;
    panel->Row = largest.row + 1;
    panel->Column = std::max(largest.column, 1);
  }
  const int at = anchor ? anchorRoot + 1 : RootCount();
  InsertRoot(at, panel);
  Select({at, -1});
  Commit();
}

void PanelTreeEditor::RemoveItem() {
  const TreeItem removed = selection_;
  if (removed.IsNone()) return;
  if (CTavlinPanel* panel = PanelAt(removed.root); panel && removed.child >= 0) {
    // A Y title made from the traces names what is left; one the user wrote stays.
    const bool automaticTitle = panel->AutoLabelY && panel->LabelTextY == panel->BuildYLabelText(true);
    panel->Traces.erase(panel->Traces.begin() + removed.child);
    if (automaticTitle) panel->LabelTextY = panel->BuildYLabelText(true);
  } else {
    DeletePanel(panel);
    roots_.erase(roots_.begin() + removed.root);
  }
  // Cleared before selecting again: Select stores row and column into the old selection, and that
  // index may now belong to the next panel, which would take over the removed one's place.
  selection_ = {};
  SelectAfterRemoval(removed);
  Commit();
}

// Stays at the same position or moves to the new last item when the end was removed. Removing a
// panel's last trace selects the panel itself.
void PanelTreeEditor::SelectAfterRemoval(TreeItem removed) {
  if (removed.child >= 0) {
    const int children = ChildCount(removed.root);
    Select({removed.root, children > 0 ? std::min(removed.child, children - 1) : -1});
  } else if (!roots_.empty()) {
    Select({std::min(removed.root, RootCount() - 1), -1});
  }
}

void PanelTreeEditor::MoveItem(int direction) {
  if (selection_.IsNone()) {
    prompter_.Warn(layout_text::kSelectPanel);
    return;
  }
  if (selection_.child >= 0) {
    auto& traces = SelectedPanel()->Traces;
    if (!InRange(selection_.child + direction, traces.size())) return;
    SwapNeighbours(traces, selection_.child, direction);
    selection_.child += direction;
    return;
  }
  const int other = selection_.root + direction;
  // "New Panel" stays where it is, and nothing passes it.
  if (!SelectedPanel() || !PanelAt(other)) return;
  // Typed values are stored first so that they take part in the swap. The two panels then trade
  // grid places: moving a panel down from row 1 past one at row 2 leaves it at row 2 and its
  // neighbour at row 1.
  StoreRowColumn();
  CTavlinPanel& moved = *SelectedPanel();
  CTavlinPanel& neighbour = *PanelAt(other);
  std::swap(moved.Row, neighbour.Row);
  std::swap(moved.Column, neighbour.Column);
  SwapNeighbours(roots_, selection_.root, direction);
  selection_.root = other;
  // Loads the swapped values, or the next StoreRowColumn would write the old place back.
  ShowRowColumnOf(selection_);
}

void PanelTreeEditor::MoveItemUp() { MoveItem(-1); }
void PanelTreeEditor::MoveItemDown() { MoveItem(+1); }

bool PanelTreeEditor::CanEditItem() const {
  if (selection_.IsNone()) return false;
  if (selection_.child >= 0) return static_cast<bool>(hooks_.editTrace);
  // "New Panel" counts as editable without a hook, because EditItem answers it with a message.
  return SelectedPanel() ? static_cast<bool>(hooks_.editPanel) : true;
}

void PanelTreeEditor::EditItem() {
  if (selection_.IsNone()) return;
  // The hooks receive the session, so its panels are put into tree order first.
  Commit();
  if (selection_.child >= 0) {
    EditTrace(selection_);
  } else if (CTavlinPanel* panel = SelectedPanel()) {
    EditPanel(*panel);
  } else {
    prompter_.Warn(layout_text::kNewPanelNotDefined);
  }
}

void PanelTreeEditor::EditTrace(TreeItem item) {
  if (!hooks_.editTrace) return;
  // The item must name an existing trace; EditItem ensures this by checking the child of a
  // selection that Select has validated.
  CTavlinTrace& trace = *TraceAt(item);
  CTavlinTrace backup;
  // The hook works directly on the trace, so a copy is kept to undo its changes when it returns
  // false.
  backup.CopyTrace(&trace);
  if (!hooks_.editTrace(trace, *PanelAt(item.root), session_)) trace.CopyTrace(&backup);
  selection_ = item;
}

void PanelTreeEditor::EditPanel(CTavlinPanel& panel) {
  if (!hooks_.editPanel) return;
  CTavlinPanel backup;
  backup.CopyPanel(&panel, false, true);
  if (!hooks_.editPanel(panel, session_)) panel.CopyPanel(&backup, false, true);
  // The sheet may have changed the panel's row or column; without reloading them the next store
  // would overwrite the result.
  ShowRowColumnOf(selection_);
}

// ------------------------------------------------------------------ variables

void PanelTreeEditor::SelectVariable(int index) {
  variableSelection_ = InRange(index, session_.variables.size()) ? index : -1;
}

void PanelTreeEditor::RemoveVariable() {
  if (variableSelection_ < 0) {
    prompter_.Warn(layout_text::kSelectY);
    return;
  }
  auto& variables = session_.variables;
  variables.erase(variables.begin() + variableSelection_);
  // Keeps the position, or takes the new last variable; once the list is empty this gives -1.
  variableSelection_ = std::min(variableSelection_, static_cast<int>(variables.size()) - 1);
  Commit();
}

void PanelTreeEditor::MoveVariable(int direction) {
  if (variableSelection_ < 0) {
    prompter_.Warn(layout_text::kSelectY);
    return;
  }
  if (!InRange(variableSelection_ + direction, session_.variables.size())) return;
  SwapNeighbours(session_.variables, variableSelection_, direction);
  variableSelection_ += direction;
}

void PanelTreeEditor::EditVariables() {
  Commit();
  if (!hooks_.editVariables) return;
  auto& variables = session_.variables;
  std::vector<std::unique_ptr<CTavlinVariable>> backups;
  for (const auto& variable : variables) {
    backups.push_back(std::make_unique<CTavlinVariable>());
    backups.back()->CopyVariable(variable.get());
  }
  CTavlinVariable* selected =
      variableSelection_ >= 0 ? variables[static_cast<size_t>(variableSelection_)].get() : nullptr;
  // A refused edit swaps in the whole list of copies, which also undoes additions, removals and
  // moves. Pointers to the earlier variables, the selected one included, are no longer valid then.
  if (!hooks_.editVariables(variables, selected, session_)) variables = std::move(backups);
  variableSelection_ = std::min(variableSelection_, static_cast<int>(variables.size()) - 1);
}

// ------------------------------------------------------------------ commit

void PanelTreeEditor::Commit() {
  // Moves the panels over in tree order, skipping "New Panel" items. A panel that no root refers
  // to is destroyed with the old list, so a new panel has to get its root before this runs.
  std::vector<std::unique_ptr<CTavlinPanel>> ordered;
  for (const RootItem& item : roots_) {
    if (!item.panel) continue;
    const auto owned = std::find_if(session_.panels.begin(), session_.panels.end(),
                                    [&](const auto& p) { return p.get() == item.panel; });
    if (owned != session_.panels.end()) ordered.push_back(std::move(*owned));
  }
  session_.panels = std::move(ordered);
}

void PanelTreeEditor::Apply() {
  // Commit leaves the roots and the selection as they are, so the row and column still reach the
  // selected panel afterwards.
  Commit();
  StoreRowColumn();
  if (session_.apply) session_.apply(session_);
}

void PanelTreeEditor::Ok() {
  Commit();
  StoreRowColumn();
}

// ------------------------------------------------------------------ layout dialog

LayoutEditor::LayoutEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks)
    : PanelTreeEditor(session, prompter, std::move(hooks)) {
  // Null fields are dropped, so selection indexes refer to fields_ and can differ from positions
  // in the session's list. X starts on the first field and Y on the second, if there is one.
  for (CTavlinField* field : session.fields) {
    if (field) fields_.push_back(field);
  }
  ySelected_.assign(fields_.size(), false);
  if (!fields_.empty()) xSelection_ = 0;
  if (fields_.size() > 1) ySelected_[1] = true;
}

void LayoutEditor::SelectX(int index) { xSelection_ = InRange(index, fields_.size()) ? index : -1; }

bool LayoutEditor::IsYSelected(int index) const {
  return InRange(index, ySelected_.size()) && ySelected_[static_cast<size_t>(index)];
}

void LayoutEditor::SetYSelected(int index, bool selected) {
  if (InRange(index, ySelected_.size())) ySelected_[static_cast<size_t>(index)] = selected;
}

void LayoutEditor::SetYSelection(const std::vector<int>& indexes) {
  // Clears the old choice first; indexes outside the list are then ignored by SetYSelected.
  ySelected_.assign(fields_.size(), false);
  for (const int index : indexes) SetYSelected(index, true);
}

std::vector<int> LayoutEditor::YSelection() const {
  std::vector<int> indexes;
  for (size_t i = 0; i < ySelected_.size(); ++i) {
    if (ySelected_[i]) indexes.push_back(static_cast<int>(i));
  }
  return indexes;
}

std::vector<const CTavlinField*> LayoutEditor::SelectedYFields() const {
  std::vector<const CTavlinField*> ys;
  for (const int index : YSelection()) ys.push_back(fields_[static_cast<size_t>(index)]);
  return ys;
}

bool LayoutEditor::CheckSelections() {
  if (xSelection_ < 0) {
    Prompts().Warn(layout_text::kSelectX);
    return false;
  }
  if (YSelection().empty()) {
    Prompts().Warn(layout_text::kSelectY);
    return false;
  }
  return true;
}

void LayoutEditor::WalkYSelection() {
  const std::vector<int> selected = YSelection();
  if (selected.empty()) return;
  // Steps past the last selected field and stops at the end of the list: with 2 and 5 selected out
  // of ten, 6 is next, and 9 stays at 9.
  const int next = std::min(selected.back() + 1, static_cast<int>(fields_.size()) - 1);
  SetYSelection({next});
}

void LayoutEditor::AddTraces() {
  if (!CheckSelections()) return;
  const CTavlinField& x = *fields_[static_cast<size_t>(xSelection_)];
  // Found before the loop adds traces, so that all new traces follow the same older window and not
  // one another's.
  const CTavlinTrace* reference = ReferenceTrace();
  bool made = false;
  CTavlinPanel* panel = TargetPanel(made);
  for (const CTavlinField* y : SelectedYFields()) {
    CTavlinTrace* trace = panel->AddTraceByFields(&x, y, nullptr, nullptr);
    PlaceTrace(*panel, *trace, x, reference);
  }
  FinishAddTraces(*panel, made);
  WalkYSelection();
}

void LayoutEditor::AddVariables() {
  if (!CheckSelections()) return;
  // Collected before WalkYSelection replaces the selection, or the next field would be added
  // instead of the chosen ones.
  const std::vector<const CTavlinField*> ys = SelectedYFields();
  WalkYSelection();
  AddVariablesFor(*fields_[static_cast<size_t>(xSelection_)], ys);
}

void LayoutEditor::PrepareSpectra() {
  // Saves pending edits and the tree order, then records the selection as pointers, which stay
  // meaningful where indexes could shift. "New Panel" or no selection is recorded as null.
  StoreRowColumn();
  Commit();
  Session().panelToSelect = PanelAt(Selection().root);
  const int variable = VariableSelection();
  Session().variableToSelect = variable >= 0 ? Variables()[static_cast<size_t>(variable)].get() : nullptr;
}

}  // namespace tavlin
