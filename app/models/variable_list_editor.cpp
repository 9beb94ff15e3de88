/*
 * Edits a list of variables through a row of pointers, entries_, that can be reordered and
 * shortened while the caller's list keeps its order and its owners. Typed texts reach a variable
 * through Commit, which the other operations call before they change the current entry. Field
 * edits therefore go straight into the caller's variables, whereas additions, removals and the new
 * order wait for Ok. Ok then moves ownership from the caller's list and added_ into a new list and
 * passes removed variables to the document's undo items.
 */
#include "app/models/variable_list_editor.h"

#include <algorithm>
#include <utility>

#include "app/document/tavlin_doc.h"
#include "plot/annotation.h"
#include "plot/draw/named_colors.h"

namespace tavlin {

// The list is built on the first call and kept, so the returned reference stays valid for later
// callers.
const std::vector<std::string>& VariableFormatItems() {
  static const std::vector<std::string> items = [] {
    std::vector<std::string> all = AnnotationStyleComboItems(false);
    for (const char* time : {"h:m", "h:m:s", "date", "date:h:m", "date:h:m:s", "mo:day", "mo:day:h:m"}) {
      all.emplace_back(time);
    }
    return all;
  }();
  return items;
}

// A null or unknown toSelect gives row 0, an empty list leaves -1. Only initial_ is set: current_
// stays -1 until the first CommitAndShow, whose commit therefore writes nothing.
VariableListEditor::VariableListEditor(std::vector<std::unique_ptr<CTavlinVariable>>& variables,
                                       const CTavlinVariable* toSelect, CTavlinDoc* document, Prompter& prompter)
    : variables_(variables), document_(document), prompter_(prompter) {
  for (const auto& variable : variables_) entries_.push_back(variable.get());
  const auto found = std::find(entries_.begin(), entries_.end(), toSelect);
  if (!entries_.empty()) initial_ = found == entries_.end() ? 0 : static_cast<int>(found - entries_.begin());
}

VariableListEditor::~VariableListEditor() = default;

VariableFields VariableListEditor::Shown() const {
  if (current_ < 0) return {};
  const CTavlinVariable& variable = entry(current_);
  VariableFields fields;
  fields.name = variable.Name;
  fields.units = variable.Units;
  fields.field = variable.Field;
  fields.control = variable.Control;
  fields.format = AnnotationStyleKeyword(variable.Format, prompter_);
  fields.color = ColorName(variable.Color, prompter_);
  fields.includeUnits = variable.IncludeUnits != 0;
  fields.symbol = variable.Symbol;
  return fields;
}

void VariableListEditor::Commit(const VariableFields& typed) {
  if (current_ < 0) return;
  CTavlinVariable& variable = entry(current_);
  variable.Name = typed.name;
  variable.Control = typed.control;
  variable.Units = typed.units;
  variable.IncludeUnits = typed.includeUnits ? 1 : 0;
  variable.Field = typed.field;
  variable.Symbol = typed.symbol;
  variable.Format = ParseAnnotationStyle(typed.format, prompter_);
  variable.Color = ColorFromName(typed.color, prompter_);
}

// The commit has to come first, since it writes to the entry current_ still names. An index out of
// range leaves nothing current.
void VariableListEditor::CommitAndShow(int index, const VariableFields& typed) {
  Commit(typed);
  current_ = index >= 0 && index < count() ? index : -1;
}

// For fields A and B, the typed texts go into the entry that was current, and A's own values are
// then written back into A when B is shown. Using the typed texts again would overwrite A with the
// old entry's values.
void VariableListEditor::Add(const std::vector<const CTavlinField*>& fields, const VariableFields& typed) {
  bool first = true;
  for (const CTavlinField* field : fields) {
    // The controls show the typed entry at first, then each new variable in turn.
    const VariableFields shown = first ? typed : Shown();
    first = false;
    auto variable = std::make_unique<CTavlinVariable>();
    variable->Field = field->Name;
    variable->Name = field->Name;
    variable->Units = field->Units;
    entries_.push_back(variable.get());
    added_.push_back(std::move(variable));
    CommitAndShow(count() - 1, shown);
  }
}

// Of three entries, removing row 2 returns 1; removing the only entry returns -1. The commit must
// run before the erase, because the erase shifts the rows and current_ could then name another
// variable.
int VariableListEditor::Remove(int selected, const VariableFields& typed) {
  if (selected < 0 || selected >= count()) {
    prompter_.Inform(kSelectVariableToDelete);
    return selected;
  }
  Commit(typed);
  removed_.push_back(entries_[static_cast<size_t>(selected)]);
  entries_.erase(entries_.begin() + selected);
  current_ = -1;
  return std::min(selected, count() - 1);
}

// A move past either end returns the row unchanged and commits nothing. After the swap current_
// follows the variable to its new row, so the next commit still reaches it.
int VariableListEditor::Move(int selected, int direction, const VariableFields& typed) {
  const int target = selected + direction;
  if (selected < 0 || selected >= count() || target < 0 || target >= count()) return selected;
  CommitAndShow(selected, typed);
  std::swap(entries_[static_cast<size_t>(selected)], entries_[static_cast<size_t>(target)]);
  current_ = target;
  return target;
}

// Searches the caller's list in its old order. With A, B, C, D and both B and C removed, the
// successor of each is D; the result is null when no later variable is kept.
const CTavlinVariable* VariableListEditor::SurvivingSuccessor(const CTavlinVariable* removed) const {
  auto at = std::find_if(variables_.begin(), variables_.end(), [&](const auto& each) { return each.get() == removed; });
  if (at == variables_.end()) return nullptr;
  for (++at; at != variables_.end(); ++at) {
    if (std::find(entries_.begin(), entries_.end(), at->get()) != entries_.end()) return at->get();
  }
  return nullptr;
}

void VariableListEditor::Ok(const VariableFields& typed) {
  Commit(typed);
  std::vector<std::unique_ptr<CTavlinVariable>> result;
  // Moves the owner of a variable out of a list and closes the gap, or returns null when the list
  // does not hold it.
  const auto take = [](std::vector<std::unique_ptr<CTavlinVariable>>& from, const CTavlinVariable* variable) {
    auto at = std::find_if(from.begin(), from.end(), [&](const auto& each) { return each.get() == variable; });
    std::unique_ptr<CTavlinVariable> owned = at == from.end() ? nullptr : std::move(*at);
    if (at != from.end()) from.erase(at);
    return owned;
  };
  std::vector<std::pair<std::unique_ptr<CTavlinVariable>, const CTavlinVariable*>> removed;
  // The successor is looked up before take, which erases the variable's place in the list. A
  // variable added and removed in the same session is not in variables_, so it gets no undo item
  // and stays in added_ until the editor is destroyed.
  for (const CTavlinVariable* variable : removed_) {
    const CTavlinVariable* next = SurvivingSuccessor(variable);
    if (auto owned = take(variables_, variable)) removed.emplace_back(std::move(owned), next);
  }
  for (CTavlinVariable* variable : entries_) {
    auto owned = take(variables_, variable);
    result.push_back(owned ? std::move(owned) : take(added_, variable));
  }
  // Moving the owners leaves the variables at their addresses, so the next pointers collected
  // above still hold.
  variables_ = std::move(result);
  // Without a document the removed variables are destroyed on return, as the local list owns them.
  if (!document_) return;
  for (auto& [variable, next] : removed) {
    CEditItem* item = document_->AddEditItem(kEditDeleteVariable, kDeleteVariableCaption, "");
    item->SetRemovedItem(std::move(variable));
    item->SetNextItem(next);
  }
}

}  // namespace tavlin
