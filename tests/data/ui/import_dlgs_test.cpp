/*
 * Works the import dialogs through their own widgets instead of running them modally: a test
 * builds a dialog, clicks or selects as a user would, and reads the outcome through accessors. The
 * data type dialog is handed the fields by move and gives them back through TakeFields() after
 * accept(), so a test keeps no pointer of its own to them. The column assignment dialog reports
 * through a ScriptedPrompter, which records message texts for comparison. Steps inside a test
 * build on each other, since selection, check marks and masks stay in the dialog between them.
 */
#include "data/ui/import_dlgs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/options.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

TEST(CDelimDlg, ChoicesDriveTheDelimiterEdit) {
  CDelimDlg dialog(DelimiterSettings{",", "/*", 2});
  EXPECT_EQ(dialog.windowTitle(), "Delimiters");
  EXPECT_EQ(dialog.Choices()->checkedId(), DelimiterEditor::kComma);
  // A preset choice locks the edit, which then only displays the preset; choosing kAny opens it
  // for typing.
  EXPECT_FALSE(dialog.DelimiterEdit()->isEnabled());
  dialog.Choices()->button(DelimiterEditor::kTab)->click();
  // The edit shows a backslash and a "t", two characters, and not a real tab.
  EXPECT_EQ(dialog.DelimiterEdit()->text(), "\\t");
  dialog.Choices()->button(DelimiterEditor::kAny)->click();
  EXPECT_TRUE(dialog.DelimiterEdit()->isEnabled());
  dialog.ResetButton()->click();
  EXPECT_EQ(dialog.Settings().delimiters, "\\s\\t,|/!@#$%^&()");
  EXPECT_EQ(dialog.Settings().headerLines, 2);
}

TEST(CDataTypeDlg, JoinCheckAndOkSetTheFields) {
  std::vector<std::unique_ptr<CTavlinField>> fields;
  for (const char* name : {"Date", "Time", "Bx"}) {
    fields.push_back(std::make_unique<CTavlinField>());
    fields.back()->Name = name;
    fields.back()->Comment = std::string(name) + " sample";
  }
  COptions options;
  CDataTypeDlg dialog(std::move(fields), options);
  EXPECT_FALSE(dialog.JoinButton()->isEnabled());
  // The dialog is not shown in this test, so isVisible() would be false for any child; isHidden()
  // still tells whether the list itself was hidden.
  EXPECT_TRUE(dialog.Tokens()->isHidden());
  dialog.List()->setCurrentRow(0);
  EXPECT_EQ(dialog.Sample()->text(), "Date sample");
  ASSERT_TRUE(dialog.JoinButton()->isEnabled());
  // Joining merges the current row with the one after it: Date, Time, Bx becomes "Date Time", Bx,
  // and the merged field later reports Span 2.
  dialog.JoinButton()->click();
  ASSERT_EQ(dialog.List()->count(), 2);
  EXPECT_EQ(dialog.List()->item(0)->text(), "Date Time");
  dialog.List()->item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(dialog.Formats()->isEnabled());
  dialog.MaskButton()->click();
  EXPECT_TRUE(dialog.MaskEdit()->isEnabled());
  EXPECT_FALSE(dialog.Formats()->isEnabled());
  // The token list shows for a choice and hides when its drop-down closes, chosen or not.
  for (const bool choose : {false, true}) {
    dialog.TokenButton()->click();
    EXPECT_FALSE(dialog.Tokens()->isHidden());
    const int year = dialog.Tokens()->findText("%year%");
    dialog.Tokens()->hidePopup();
    // Closing the drop-down from code picks nothing, so the signal of a user's choice is emitted
    // by hand. It comes after hidePopup(), and the choice must still reach the mask.
    if (choose) emit dialog.Tokens()->activated(year);
    EXPECT_TRUE(dialog.Tokens()->isHidden());
  }
  // A single "%year%" shows that the first pass, which closed the list without choosing, added
  // nothing.
  EXPECT_EQ(dialog.MaskEdit()->text(), "%year%");
  dialog.accept();
  const auto result = dialog.TakeFields();
  ASSERT_EQ(result.size(), 2u);
  // The checked row comes back as Type 0 and the unchecked Bx as Type 1; style 1 means the mask is
  // used, style 0 the format list.
  EXPECT_EQ(result[0]->Type, 0);
  EXPECT_EQ(result[0]->Span, 2);
  EXPECT_EQ(result[0]->TimeFormatStyle, 1);
  EXPECT_EQ(result[0]->TimeMask, "%year%");
  EXPECT_EQ(result[1]->Type, 1);
}

// Back on a field the controls show its sample, time check, style and mask with the
// default format; the format it keeps is the one shown when it was last left.
TEST(CDataTypeDlg, GoingBackToAFieldShowsItsSettingsWithTheDefaultFormat) {
  std::vector<std::unique_ptr<CTavlinField>> fields;
  for (const char* name : {"Epoch", "Time"}) {
    fields.push_back(std::make_unique<CTavlinField>());
    fields.back()->Name = name;
    fields.back()->Comment = std::string(name) + " sample";
  }
  COptions options;  // default sample "758979930.234", code 16
  CDataTypeDlg dialog(std::move(fields), options);
  dialog.show();  // the list takes the focus, which makes a row current but shows no field
  dialog.activateWindow();
  // Under a window manager the activation, and so the focus, comes a little later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.List()->hasFocus(); }, 5000));
  EXPECT_TRUE(dialog.Sample()->text().isEmpty());
  EXPECT_FALSE(dialog.MaskButton()->isChecked());
  dialog.List()->setCurrentRow(0);
  dialog.List()->item(0)->setCheckState(Qt::Checked);
  // Index 28 does not survive: the return to row 0 shows 16, and leaving that row again stores 16,
  // which the result then holds.
  dialog.Formats()->setCurrentIndex(28);
  dialog.List()->setCurrentRow(1);
  dialog.List()->item(1)->setCheckState(Qt::Checked);
  dialog.MaskButton()->click();
  dialog.MaskEdit()->setText("%year%-%doy%");

  dialog.List()->setCurrentRow(0);
  EXPECT_EQ(dialog.Sample()->text(), "Epoch sample");
  EXPECT_EQ(dialog.List()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(dialog.Formats()->currentIndex(), 16);
  EXPECT_TRUE(dialog.Formats()->isEnabled());
  EXPECT_FALSE(dialog.MaskButton()->isChecked());
  EXPECT_TRUE(dialog.MaskEdit()->text().isEmpty());
  dialog.List()->setCurrentRow(1);
  EXPECT_EQ(dialog.Sample()->text(), "Time sample");
  EXPECT_TRUE(dialog.MaskButton()->isChecked());
  EXPECT_EQ(dialog.MaskEdit()->text(), "%year%-%doy%");
  EXPECT_TRUE(dialog.MaskEdit()->isEnabled());
  EXPECT_EQ(dialog.Formats()->currentIndex(), 16);
  dialog.accept();
  const auto result = dialog.TakeFields();
  EXPECT_EQ(result[0]->TimeFormat, 16);
  EXPECT_EQ(result[0]->TimeFormatStyle, 0);
  EXPECT_EQ(result[1]->TimeFormatStyle, 1);
  EXPECT_EQ(result[1]->TimeMask, "%year%-%doy%");
}

TEST(CAssignFieldDlg, ClickingAnEntryAssignsTheSelectedColumn) {
  ScriptedPrompter prompter;
  CAssignFieldDlg dialog({"Bx", "By"}, {"Bx", "BY"}, prompter);
  // "Bx" is paired at construction because the names are equal; "By" and "BY" differ in case, so
  // that entry starts with nothing after the arrow.
  EXPECT_EQ(dialog.AssignmentList()->item(1)->text(), "By-->");
  dialog.accept();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Not all column names assigned"});
  dialog.Available()->setCurrentRow(1);
  dialog.AssignmentList()->setCurrentRow(1);
  // Setting the current row does not emit itemClicked, so the click that makes the assignment is
  // sent by hand; the column selected in Available() must be set first.
  emit dialog.AssignmentList()->itemClicked(dialog.AssignmentList()->item(1));
  EXPECT_EQ(dialog.AssignmentList()->item(1)->text(), "By-->BY");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Assignments(), (std::vector<std::string>{"Bx-->Bx", "By-->BY"}));
}

}  // namespace
}  // namespace tavlin
