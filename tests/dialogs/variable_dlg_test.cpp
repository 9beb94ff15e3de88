/*
 * Checks the variable dialog on a document with two fields and two variables, both as a plain
 * object and through its blocking run function. The dialog edits one variable at a time: moving to
 * another entry stores the typed text and margins first, and the list order becomes the variable
 * order. Cancel has to undo such stored edits, while OK leaves one undo step in the document.
 */
#include "dialogs/variable_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/ui/property_sheet.h"
#include "dialogs/color_combo.h"
#include "platform/prompts.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

// A document with the fields "time" and "bx" (nT) and the variables "a" and "b".
struct VariableDialog : testing::Test {
  // The field values are all zero, since these tests read only names and units.
  VariableDialog() {
    document.Data.AddField("time", "s", 2, std::make_unique<double[]>(2), 0);
    document.Data.AddField("bx", "nT", 2, std::make_unique<double[]>(2), 0);
    for (const char* name : {"a", "b"}) {
      auto variable = std::make_unique<CTavlinVariable>();
      variable->Name = name;
      document.Page.Variables.push_back(std::move(variable));
    }
  }
  std::vector<std::string> PageNames() const {
    std::vector<std::string> names;
    for (const auto& variable : document.Page.Variables) names.push_back(variable->Name);
    return names;
  }

  // The order of these members matters: each is built from the ones above it, and destruction runs
  // in reverse, so the document goes before its host.
  ScriptedPrompter prompter;
  COptions settings;
  HeadlessDocumentHost host{DataServices(prompter, settings)};
  CTavlinDoc document{host};
};

TEST_F(VariableDialog, OpensOnTheChosenEntryWithTheDocumentsFieldsAndMargin) {
  // Set before the dialog is built, because the margin field is filled from the document at that
  // point.
  document.Page.Options.VarMargin = 12;
  CVariableDlg dialog(document.Page.Variables, document.Page.Variables[1].get(), &document, prompter);
  EXPECT_EQ(dialog.windowTitle(), "Variable");
  EXPECT_EQ(dialog.variableList()->currentRow(), 1);
  EXPECT_EQ(dialog.textEdit()->text(), "b");
  EXPECT_EQ(dialog.formatCombo()->currentText(), "f2");
  EXPECT_EQ(dialog.formatCombo()->count(), 22);
  EXPECT_EQ(dialog.fieldCombo()->count(), 2);
  EXPECT_EQ(dialog.controlCombo()->itemText(1), "bx");
  EXPECT_EQ(dialog.labelMarginField()->text(), "12");
  EXPECT_EQ(dialog.lineOffsetField()->text(), "0");
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(VariableDialog, WithoutADocumentTheMarginsAreClosed) {
  // With no document there is nowhere to store margins and no field to offer. The variables come
  // in on their own, so the dialog still opens.
  CVariableDlg dialog(document.Page.Variables, nullptr, nullptr, prompter);
  EXPECT_FALSE(dialog.labelMarginField()->isEnabled());
  EXPECT_FALSE(dialog.lineOffsetField()->isEnabled());
  EXPECT_EQ(dialog.fieldCombo()->count(), 0);
}

TEST_F(VariableDialog, AddShowsTheNewVariableAndRemoveOfTheLastSelectsTheNewLast) {
  CVariableDlg dialog(document.Page.Variables, nullptr, &document, prompter);
  dialog.AddFields({document.Data.FindField("bx")});
  EXPECT_EQ(dialog.variableList()->count(), 3);
  EXPECT_EQ(dialog.variableList()->currentRow(), 2);
  EXPECT_EQ(dialog.unitsEdit()->text(), "nT");
  // The removed entry was the last, at row 2, so the selection moves to the new last row instead
  // of past the end.
  dialog.removeButton()->click();
  EXPECT_EQ(dialog.variableList()->count(), 2);
  EXPECT_EQ(dialog.variableList()->currentRow(), 1);
  // clearSelection drops the highlight but leaves the current row in place. Remove must therefore
  // look at the selection; going by the current row it would delete b without asking.
  dialog.variableList()->clearSelection();
  dialog.removeButton()->click();
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Please select a variable to delete"}));
  EXPECT_EQ(dialog.variableList()->count(), 2);
}

TEST_F(VariableDialog, UpOnTheFirstKeepsWhatWasTyped) {
  CVariableDlg dialog(document.Page.Variables, nullptr, &document, prompter);
  dialog.textEdit()->setText("typed");
  // Up cannot move the first entry, and it must not reload the fields either, or the unsaved text
  // would be lost. Down then stores the text and moves the entry to row 1.
  dialog.upButton()->click();
  EXPECT_EQ(dialog.textEdit()->text(), "typed");
  dialog.downButton()->click();
  EXPECT_EQ(dialog.variableList()->currentRow(), 1);
  dialog.accept();
  EXPECT_EQ(PageNames(), (std::vector<std::string>{"b", "typed"}));
}

TEST_F(VariableDialog, ViewRunKeepsEditsOnOkAndNothingOnCancel) {
  document.Page.Options.VarMargin = 30;
  test::WhenModalShown<CVariableDlg>([](CVariableDlg& dialog) {
    dialog.textEdit()->setText("changed");
    dialog.labelMarginField()->setText("5");
    dialog.variableList()->setCurrentRow(1);  // commits "changed" and the margin
    dialog.removeButton()->click();
    dialog.reject();
  });
  std::vector<std::unique_ptr<CTavlinVariable>> copies;
  // The run works on copies while the margins belong to the document itself, so Cancel has two
  // places to restore: the list handed in and VarMargin.
  for (const auto& variable : document.Page.Variables) copies.push_back(std::make_unique<CTavlinVariable>(*variable));
  EXPECT_FALSE(RunVariableDialog(copies, nullptr, &document, nullptr, &prompter));
  // The removed copy is back, the stored margin of 5 has returned to 30, and no undo step was
  // recorded.
  EXPECT_EQ(copies.size(), 2u);
  EXPECT_EQ(document.Page.Options.VarMargin, 30);
  EXPECT_TRUE(document.EditItems.empty());

  test::WhenModalShown<CVariableDlg>([](CVariableDlg& dialog) {
    dialog.removeButton()->click();  // "a"
    dialog.textEdit()->setText("b, edited");
    dialog.accept();
  });
  EXPECT_TRUE(RunVariableDialog(document.Page.Variables, nullptr, &document, nullptr, &prompter));
  EXPECT_EQ(PageNames(), (std::vector<std::string>{"b, edited"}));
  ASSERT_EQ(document.EditItems.size(), 1u);
  document.Undo();
  // Undo brings the removed variable back to its old place, while the text edit of the other one
  // stays.
  EXPECT_EQ(PageNames(), (std::vector<std::string>{"a", "b, edited"}));
}

}  // namespace
}  // namespace tavlin
