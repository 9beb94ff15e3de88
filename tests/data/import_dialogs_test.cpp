#include "data/import_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/options.h"
#include "data/tavlin_data.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

TEST(DelimiterEditor, ChoiceFollowsTheTextAndChoicesStoreEscapes) {
  struct Case {
    const char* text;
    int choice;
  };
  for (const Case& c : {Case{",", DelimiterEditor::kComma}, Case{"\\t", DelimiterEditor::kTab},
                        Case{"\\s", DelimiterEditor::kSpace}, Case{"|", DelimiterEditor::kBar},
                        Case{";", DelimiterEditor::kSemicolon}, Case{"\\s\\t,|/!@#$%^&()", DelimiterEditor::kAny},
                        Case{"\t", DelimiterEditor::kAny}, Case{"", DelimiterEditor::kAny}}) {
    const DelimiterEditor editor(DelimiterSettings{c.text, "/*", 0});
    EXPECT_EQ(editor.Choice(), c.choice) << c.text;
    EXPECT_EQ(editor.DelimiterEditable(), c.choice == DelimiterEditor::kAny) << c.text;
  }
  DelimiterEditor editor(DelimiterSettings{"abc", "#", 70000});
  EXPECT_EQ(editor.Settings().headerLines, 32767);
  editor.Choose(DelimiterEditor::kTab);
  EXPECT_EQ(editor.Settings().delimiters, "\\t");  // two characters, not a tab
  editor.SetDelimiters("ignored while a single delimiter is chosen");
  EXPECT_EQ(editor.Settings().delimiters, "\\t");
  editor.Choose(DelimiterEditor::kAny);
  EXPECT_EQ(editor.Settings().delimiters, "\\t");  // kept, now editable
  editor.Reset();
  EXPECT_EQ(editor.Settings().delimiters, "\\s\\t,|/!@#$%^&()");
  EXPECT_EQ(editor.Choice(), DelimiterEditor::kAny);
  editor.SetHeaderLines(-3);
  EXPECT_EQ(editor.Settings().headerLines, 0);
}

std::vector<std::unique_ptr<CTavlinField>> Fields(const std::vector<std::pair<std::string, std::string>>& named) {
  std::vector<std::unique_ptr<CTavlinField>> fields;
  for (const auto& [name, sample] : named) {
    auto field = std::make_unique<CTavlinField>();
    field->Name = name;
    field->Comment = sample;
    fields.push_back(std::move(field));
  }
  return fields;
}

TEST(DataTypeEditor, JoinsDateWithTimeAndOnlyCheckedFieldsBecomeTimes) {
  COptions options;
  DataTypeEditor editor(Fields({{"Date", "2001-01-05"}, {"Time", "12:30:05"}, {"Bx", "1.5"}}), options);
  EXPECT_EQ(editor.Selected(), -1);
  EXPECT_EQ(editor.Style(), -1);
  EXPECT_FALSE(editor.JoinEnabled());
  editor.Select(0);
  EXPECT_EQ(editor.Sample(), "2001-01-05");
  EXPECT_EQ(editor.FormatIndex(), 16);  // the default sample "758979930.234"
  editor.JoinWithNext();
  ASSERT_EQ(editor.Count(), 2u);
  EXPECT_EQ(editor.Field(0).Name, "Date Time");
  EXPECT_EQ(editor.Field(0).Comment, "2001-01-05 12:30:05");
  EXPECT_EQ(editor.Field(0).Span, 2);
  EXPECT_EQ(editor.Selected(), 0);
  editor.SetChecked(0, true);
  editor.SetStyle(DataTypeEditor::kMask);
  EXPECT_TRUE(editor.MaskEnabled());
  EXPECT_FALSE(editor.FormatListEnabled());
  editor.SetMask("%year%-%month%-%day% ");
  editor.AppendToken("%hour%");
  editor.Select(1);
  EXPECT_FALSE(editor.JoinEnabled());  // the last entry
  editor.SetFormatIndex(14);           // chosen, but the box stays unchecked
  editor.Accept();
  auto fields = editor.TakeFields();
  EXPECT_EQ(fields[0]->Type, 0);
  EXPECT_EQ(fields[0]->TimeFormatStyle, 1);
  EXPECT_EQ(fields[0]->TimeMask, "%year%-%month%-%day% %hour%");
  EXPECT_EQ(fields[1]->Type, 1);
  EXPECT_EQ(fields[1]->TimeFormat, 14);
}

// Coming back to a field shows its sample, mask, style and time check, but the settings'
// default format again: the format a field keeps is the one chosen when it was last left.
TEST(DataTypeEditor, GoingBackToAFieldShowsTheDefaultFormatAndItsOwnMask) {
  COptions options;
  options.TimeFormatStyle = "1989-01-19T11:45:30.234Z";
  DataTypeEditor editor(Fields({{"A", "x"}, {"B", "y"}}), options);
  editor.Select(0);
  editor.SetChecked(0, true);
  EXPECT_EQ(editor.FormatIndex(), 14);
  editor.SetFormatIndex(28);
  editor.Select(1);
  EXPECT_EQ(editor.Sample(), "y");
  EXPECT_EQ(editor.FormatIndex(), 14);
  editor.SetStyle(DataTypeEditor::kMask);
  editor.SetMask("%year% %doy%");
  editor.Select(0);
  EXPECT_EQ(editor.Field(0).TimeFormat, 28);  // stored when it was left
  EXPECT_EQ(editor.Sample(), "x");
  EXPECT_EQ(editor.FormatIndex(), 14);
  EXPECT_EQ(editor.Style(), DataTypeEditor::kFixed);
  EXPECT_TRUE(editor.Checked(0));
  EXPECT_TRUE(editor.FormatListEnabled());
  editor.Select(1);
  EXPECT_EQ(editor.Field(0).TimeFormat, 14);  // left again showing the default
  EXPECT_EQ(editor.FormatIndex(), 14);
  EXPECT_EQ(editor.Style(), DataTypeEditor::kMask);
  EXPECT_EQ(editor.Mask(), "%year% %doy%");
  EXPECT_FALSE(editor.MaskEnabled());  // B is not checked as a time

  // A default that no sample equals: the first entry at the start, no entry for a field
  // shown, and a field left with no entry keeps the format it had.
  options.TimeFormatStyle = "not a sample";
  DataTypeEditor other(Fields({{"A", "x"}}), options);
  EXPECT_EQ(other.FormatIndex(), 0);
  other.Select(0);
  EXPECT_EQ(other.FormatIndex(), -1);
  other.Select(-1);
  EXPECT_EQ(other.TakeFields()[0]->TimeFormat, CTavlinField().TimeFormat);
}

TEST(AssignFieldEditor, StartsWithExactMatchesAndRefusesOkUntilAllAreAssigned) {
  AssignFieldEditor editor({"Bx", "By", "Time"}, {"TIME", "Bx", "By2"});
  EXPECT_EQ(editor.Entries(), (std::vector<std::string>{"Bx-->Bx", "By-->", "Time-->"}));
  ScriptedPrompter prompter;
  std::vector<std::string> expected{"Bx", "By", "Time"};
  EXPECT_FALSE(editor.Accept(prompter, expected));
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Not all column names assigned"});
  editor.Assign(1, 2);
  editor.Assign(2, 0);
  editor.Assign(0, 9);  // no such column: unchanged
  ASSERT_TRUE(editor.Accept(prompter, expected));
  EXPECT_EQ(expected, (std::vector<std::string>{"Bx-->Bx", "By-->By2", "Time-->TIME"}));
}

}  // namespace
}  // namespace tavlin
