#include "data/ui/import_dlgs.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "data/options.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

TEST(CDelimDlg, ChoicesDriveTheDelimiterEdit) {
  CDelimDlg dialog(DelimiterSettings{",", "/*", 2});
  EXPECT_EQ(dialog.windowTitle(), "Delimiters");
  EXPECT_EQ(dialog.Choices()->checkedId(), DelimiterEditor::kComma);
  EXPECT_FALSE(dialog.DelimiterEdit()->isEnabled());
  dialog.Choices()->button(DelimiterEditor::kTab)->click();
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
  EXPECT_TRUE(dialog.Tokens()->isHidden());
  dialog.List()->setCurrentRow(0);
  EXPECT_EQ(dialog.Sample()->text(), "Date sample");
  ASSERT_TRUE(dialog.JoinButton()->isEnabled());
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
    if (choose) emit dialog.Tokens()->activated(year);
    EXPECT_TRUE(dialog.Tokens()->isHidden());
  }
  EXPECT_EQ(dialog.MaskEdit()->text(), "%year%");
  dialog.accept();
  const auto result = dialog.TakeFields();
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]->Type, 0);
  EXPECT_EQ(result[0]->Span, 2);
  EXPECT_EQ(result[0]->TimeFormatStyle, 1);
  EXPECT_EQ(result[0]->TimeMask, "%year%");
  EXPECT_EQ(result[1]->Type, 1);
}

TEST(CAssignFieldDlg, ClickingAnEntryAssignsTheSelectedColumn) {
  ScriptedPrompter prompter;
  CAssignFieldDlg dialog({"Bx", "By"}, {"Bx", "BY"}, prompter);
  EXPECT_EQ(dialog.AssignmentList()->item(1)->text(), "By-->");
  dialog.accept();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Not all column names assigned"});
  dialog.Available()->setCurrentRow(1);
  dialog.AssignmentList()->setCurrentRow(1);
  emit dialog.AssignmentList()->itemClicked(dialog.AssignmentList()->item(1));
  EXPECT_EQ(dialog.AssignmentList()->item(1)->text(), "By-->BY");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Assignments(), (std::vector<std::string>{"Bx-->Bx", "By-->BY"}));
}

}  // namespace
}  // namespace tavlin
