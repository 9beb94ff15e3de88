#pragma once
// The variables dialog's work on a list of page variables: which entry the controls show,
// writing the controls back into it before another is shown, adding variables for chosen
// fields, removing and reordering entries, and on OK handing the caller its new list. The
// caller's list changes only on OK: added variables are owned here until then, removed
// ones stay in the caller's list, so Cancel leaves no variable with two owners. On OK a
// removed variable goes to the document's undo list.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plot/tavlin_variable.h"

namespace tavlin {

class CTavlinDoc;
class CTavlinField;
class Prompter;

// The texts of the controls that edit one variable.
struct VariableFields {
  std::string name, units, field, control;
  std::string format;  // a style keyword, optionally followed by a blank and an example
  std::string color;   // a colour name
  bool includeUnits = false;
  int symbol = 0;  // "Symbol:" index
  bool operator==(const VariableFields&) const = default;
};

inline constexpr std::array<std::string_view, 4> kVariableSymbols = {"none", "degrees", "seconds", "minutes"};
// The 22 entries of "Format:": the number styles with an example, then seven time styles.
const std::vector<std::string>& VariableFormatItems();
inline constexpr std::string_view kSelectVariableToDelete = "Please select a variable to delete";
inline constexpr std::string_view kDeleteVariableCaption = "Delete Variable";

class VariableListEditor {
 public:
  // document: where removed variables are recorded for Undo (none when null).
  VariableListEditor(std::vector<std::unique_ptr<CTavlinVariable>>& variables, const CTavlinVariable* toSelect,
                     CTavlinDoc* document, Prompter& prompter);
  ~VariableListEditor();

  int count() const { return static_cast<int>(entries_.size()); }
  CTavlinVariable& entry(int index) const { return *entries_[static_cast<size_t>(index)]; }
  // The entry the controls show; -1 for none.
  int current() const { return current_; }
  // The entry to select when the dialog opens (the first when the given one is absent).
  int initialSelection() const { return initial_; }
  // The controls' texts for the current entry; all empty for none.
  VariableFields Shown() const;

  // Writes the typed fields into the current entry, then makes `index` current.
  void CommitAndShow(int index, const VariableFields& typed);
  // One new variable per field, appended and shown in turn.
  void Add(const std::vector<const CTavlinField*>& fields, const VariableFields& typed);
  // Takes the entry out; the same row stays selected (the new last row when it was last)
  // and nothing is current. Returns the row to select, -1 when nothing is left; without a
  // selection it tells the user and changes nothing.
  int Remove(int selected, const VariableFields& typed);
  // Moves the entry one row up (-1) or down (+1) and shows it; returns its row.
  int Move(int selected, int direction, const VariableFields& typed);
  // Commits the current entry and hands the caller's list the entries in their order.
  void Ok(const VariableFields& typed);

 private:
  void Commit(const VariableFields& typed);
  // The variable that followed `removed` in the caller's list and is still there after OK.
  const CTavlinVariable* SurvivingSuccessor(const CTavlinVariable* removed) const;

  std::vector<std::unique_ptr<CTavlinVariable>>& variables_;
  CTavlinDoc* document_;
  Prompter& prompter_;
  std::vector<CTavlinVariable*> entries_;
  std::vector<std::unique_ptr<CTavlinVariable>> added_;
  std::vector<const CTavlinVariable*> removed_;
  int current_ = -1;
  int initial_ = -1;
};

}  // namespace tavlin
