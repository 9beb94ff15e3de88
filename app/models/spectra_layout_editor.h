#pragma once
// What the spectra layout dialog does, without a window: three trees of the same fields
// for X (time), Y (channel axis) and Z (colour-coded value), where a run of fields of one
// multi-channel group is one item with the channels as children; "Add>" makes one spectra
// trace, merging a chosen group into one field first. The panel tree, Row and Column and
// the variables are those of the layout dialog. See docs/layout-dialog.md.
#include <string>
#include <vector>

#include "app/models/layout_editor.h"
#include "data/derived_fields.h"

namespace tavlin {

// The colour range of a spectra trace guessed from a field's values: the range that holds
// all but the outer 2% at either end, on a grid of thirds of a decade. False (and the
// range untouched) when the field holds no value that counts.
bool GuessColorRange(const CTavlinField& field, double& minimum, double& maximum);

// An item of the field trees: a field, or a multi-channel group named after its first
// field, with every field of the group (the first included) as its children.
using FieldTreeEntry = FieldRun;

class SpectraLayoutEditor : public PanelTreeEditor {
 public:
  enum FieldAxis { kX = 0, kY = 1, kZ = 2 };

  SpectraLayoutEditor(LayoutSession& session, Prompter& prompter, LayoutEditHooks hooks = {});

  // The items of each of the three trees (the same in all three).
  const std::vector<FieldTreeEntry>& FieldTree() const { return tree_; }
  CTavlinField* FieldAt(TreeItem item) const;
  TreeItem FieldSelection(FieldAxis axis) const { return fieldSelection_[axis]; }
  void SelectField(FieldAxis axis, TreeItem item);

  // "Add>": one spectra trace, its colours covering every value of its Z field.
  void AddTrace();
  // Variables "Add ": one variable for the selected Y field, read against the X field.
  void AddVariables();

 private:
  bool CheckSelections();
  // Merges the group selected in the tree of `axis` into a new field, appended to the trees
  // and selected there; null when the document made no field.
  CTavlinField* MergeGroup(FieldAxis axis);
  // The selected field of the tree, merged first when it is a group.
  CTavlinField* ChosenField(FieldAxis axis);

  std::vector<FieldTreeEntry> tree_;
  TreeItem fieldSelection_[3];
};

}  // namespace tavlin
