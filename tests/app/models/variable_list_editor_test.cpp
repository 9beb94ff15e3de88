/*
 * Checks the editor behind the variables dialog, without a dialog: a test passes the row to act on
 * together with the fields typed for the entry shown so far, and the editor stores those before it
 * acts. Typed fields go straight into the page's variable objects, whereas additions, removals and
 * a new order reach the page's list only with Ok. Ok also records the removals with the document
 * for undo. An editor destroyed without Ok leaves the list as it was.
 */
#include "app/models/variable_list_editor.h"

#include <gtest/gtest.h>

#include "plot/annotation.h"
#include "plot/draw/named_colors.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

// The page's variables "a", "b", "c", edited as the view edits them: through the editor,
// straight on the page's list.
struct VariableEditing : testing::Test, test::DocFixture {
  VariableEditing() {
    for (const char* name : {"a", "b", "c"}) {
      auto variable = std::make_unique<CTavlinVariable>();
      variable->Name = name;
      variable->Field = name;
      doc.Page.Variables.push_back(std::move(variable));
    }
  }
  // A borrowed pointer into the page's list, with no range check. The index means the list as it
  // now stands, so the same index can give another variable after Ok or Undo.
  CTavlinVariable* At(size_t index) const { return doc.Page.Variables[index].get(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& variable : doc.Page.Variables) names.push_back(variable->Name);
    return names;
  }
  auto& list() { return doc.Page.Variables; }
};

TEST_F(VariableEditing, OpensOnTheGivenVariableOrTheFirst) {
  EXPECT_EQ(VariableListEditor(list(), At(1), &doc, prompts).initialSelection(), 1);
  // The variable is looked up by identity: one that is not in the list falls back to row 0, and an
  // empty list gives -1.
  const CTavlinVariable stranger;
  EXPECT_EQ(VariableListEditor(list(), &stranger, &doc, prompts).initialSelection(), 0);
  std::vector<std::unique_ptr<CTavlinVariable>> none;
  EXPECT_EQ(VariableListEditor(none, nullptr, &doc, prompts).initialSelection(), -1);
}

TEST_F(VariableEditing, OkCommitsTheShownEntryWithoutSelectingAnother) {
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  // No entry is shown yet, so the empty fields have nowhere to go and blank nothing.
  editor.CommitAndShow(1, {});
  VariableFields typed = editor.Shown();
  EXPECT_EQ(typed.format, "f2");
  typed.name = "B field";
  typed.format = "d (1234)";  // a keyword with its example
  typed.color = "red";
  typed.symbol = 1;
  typed.includeUnits = true;
  editor.Ok(typed);
  EXPECT_EQ(At(1)->Name, "B field");
  EXPECT_EQ(At(1)->Format, ParseAnnotationStyle("d", prompts));
  EXPECT_EQ(At(1)->Color, ColorFromName("red", prompts));
  EXPECT_EQ(At(1)->Symbol, 1);
  EXPECT_EQ(At(1)->IncludeUnits, 1);
  // No question was asked: both the colour name and the format keyword were recognised.
  EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(VariableEditing, FormatWithExampleStoresTheKeywordsStyle) {
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.CommitAndShow(0, {});
  VariableFields typed = editor.Shown();
  typed.format = "f2 (12.34)";
  // A new variable already shows as "f2". Clearing the stored format proves that the 27 below
  // comes from the commit, which happens when row 1 is shown and needs no Ok.
  At(0)->Format = 0;
  editor.CommitAndShow(1, typed);
  EXPECT_EQ(At(0)->Format, 27);
  EXPECT_EQ(VariableFormatItems().size(), 22u);
}

TEST_F(VariableEditing, UpOnTheFirstAndDownOnTheLastDoNothing) {
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.CommitAndShow(0, {});
  // Move returns the row where the entry ends up, so at either end it gives back the row it was
  // given.
  EXPECT_EQ(editor.Move(0, -1, editor.Shown()), 0);
  editor.CommitAndShow(2, editor.Shown());
  EXPECT_EQ(editor.Move(2, +1, editor.Shown()), 2);
  EXPECT_EQ(editor.Move(2, -1, editor.Shown()), 1);
  EXPECT_EQ(editor.current(), 1);
  editor.Ok(editor.Shown());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(VariableEditing, RemovingTheLastEntrySelectsTheNewLast) {
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.CommitAndShow(2, {});
  // Returns the row to select next: with row 2 of 0 to 2 gone, that is row 1. Nothing is shown
  // until the caller shows it, hence current() is -1 and a following commit has no target.
  EXPECT_EQ(editor.Remove(2, editor.Shown()), 1);
  EXPECT_EQ(editor.current(), -1);
  EXPECT_EQ(editor.count(), 2);
  EXPECT_EQ(editor.Remove(-1, {}), -1);
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Please select a variable to delete"}));
  EXPECT_EQ(editor.count(), 2);
}

TEST_F(VariableEditing, CancelLeavesTheCallersListWhole) {
  const CTavlinField field;
  {
    VariableListEditor editor(list(), nullptr, &doc, prompts);
    editor.CommitAndShow(0, {});
    editor.Remove(0, editor.Shown());
    editor.Add({&field}, {});
    // destroyed without OK, as on Cancel
  }
  // The removed "a" is still there, so Remove must not destroy the variable before Ok.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(doc.EditItems.empty());
}

TEST_F(VariableEditing, AddedFieldsComeLastEachShownInTurn) {
  CTavlinField bx, by;
  bx.Name = "bx";
  bx.Units = "nT";
  by.Name = "by";
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.CommitAndShow(0, {});
  VariableFields typed = editor.Shown();
  typed.units = "typed for a";
  // The typed units belong to "a", the entry shown until now, and are stored there before the new
  // entries are shown. Two fields after three variables take rows 3 and 4, and the last one stays
  // shown.
  editor.Add({&bx, &by}, typed);
  EXPECT_EQ(editor.current(), 4);
  EXPECT_EQ(editor.entry(3).Units, "nT");
  editor.Ok(editor.Shown());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "bx", "by"}));
  EXPECT_EQ(At(0)->Units, "typed for a");
  EXPECT_EQ(At(3)->Field, "bx");
}

TEST_F(VariableEditing, OkRecordsEachRemovalForUndo) {
  // Kept to check identity later: the undo record holds on to the removed object itself, not a
  // copy.
  const CTavlinVariable* b = At(1);
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.CommitAndShow(1, {});
  editor.Remove(1, editor.Shown());
  editor.Ok({});
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  ASSERT_EQ(doc.EditItems.size(), 1u);
  EXPECT_EQ(doc.EditItems[0]->Kind, 9);
  EXPECT_EQ(doc.EditItems[0]->Description, "Delete Variable");
  // The record remembers the variable that followed the removed one, here "c", now at index 1.
  // Undo inserts before it.
  EXPECT_EQ(doc.EditItems[0]->NextItem(), At(1));
  doc.Undo();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(At(1), b);  // the same object back
}

TEST_F(VariableEditing, UndoOfARemovalWhoseSuccessorWentTooAppends) {
  VariableListEditor editor(list(), nullptr, &doc, prompts);
  editor.Remove(1, {});
  editor.Remove(1, {});  // "c", now in row 1
  editor.Ok({});
  ASSERT_EQ(doc.EditItems.size(), 2u);
  // "b" was followed by "c", which has gone as well, so there is no place to remember. Undo works
  // backwards: "c" returns first, then "b" goes to the end, giving a, c, b.
  EXPECT_EQ(doc.EditItems[0]->NextItem(), nullptr);
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
}

}  // namespace
}  // namespace tavlin
