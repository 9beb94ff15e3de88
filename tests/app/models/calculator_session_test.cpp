// The calculator dialog's engine: the program list, storing and running, the name lists.
#include "app/models/calculator_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

using Fixture = test::DocFixture;

std::vector<std::string> Labels(const CalculatorSession& session) {
  std::vector<std::string> labels;
  for (const auto& entry : session.Entries()) labels.push_back(entry.label);
  return labels;
}

// Gives every field three records of 2.0, which makes a program's result easy to work out: Y=X*4
// must leave 8.0 in each record.
void AddDataSet(CTavlinDoc& doc, int number, const std::vector<std::string>& names) {
  CTavlinData* data = doc.Data.GetOrCreateData(number, 3);
  for (const std::string& name : names) {
    auto values = std::make_unique<double[]>(3);
    std::fill_n(values.get(), 3, 2.0);
    data->AddFieldWithValues(name, "", 3, std::move(values), 0);
  }
}

TEST(CalculatorSession, WithoutProgramsStoringAndRunningAskForASelection) {
  Fixture f;
  CalculatorSession session(f.doc);
  EXPECT_TRUE(session.Entries().empty());
  EXPECT_FALSE(session.Store());
  EXPECT_FALSE(session.Run());
  EXPECT_FALSE(session.Delete());
  // Each refused call adds its own message, in the order of the calls; the texts are compared
  // letter for letter.
  EXPECT_EQ(f.prompts.texts(), (std::vector<std::string>{"Select a program or create a new one, then try again.",
                                                         "Select a program or create a new one, then try again.",
                                                         "Select the item to delete, the try again."}));
  EXPECT_FALSE(f.doc.IsModified());
}

TEST(CalculatorSession, LabelsStayWhenEntriesGoAndNewEntriesCountTheList) {
  Fixture f;
  CalculatorSession session(f.doc);
  session.New();
  session.New();
  EXPECT_EQ(session.Selected(), 1);
  ASSERT_TRUE(session.Delete());
  EXPECT_EQ(Labels(session), (std::vector<std::string>{"1"}));
  // Selections count from 0: the second entry was number 1, and deleting it at the end of the list
  // selects the entry before it.
  EXPECT_EQ(session.Selected(), 0);
  session.New();
  // The new label is the length of the list after adding: one entry was left, so the next one is
  // "2" again.
  EXPECT_EQ(Labels(session), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(f.doc.ProgramItems.size(), 2u);

  Fixture g;
  for (const char* text : {"a=1", "b=2", "c=3"}) g.doc.AddProgramItem(text);
  CalculatorSession three(g.doc);
  EXPECT_EQ(three.EditText(), "a=1");
  ASSERT_TRUE(three.Delete());
  EXPECT_EQ(Labels(three), (std::vector<std::string>{"2", "3"}));
  // Deleting the first entry selects nothing, unlike deleting the last one above, and the edit
  // text empties with the selection. The labels "2" and "3" are not counted anew.
  EXPECT_EQ(three.Selected(), CalculatorSession::kNone);
  EXPECT_EQ(three.EditText(), "");
  EXPECT_EQ(g.doc.ProgramItems.front()->Program, "b=2");
  EXPECT_TRUE(g.doc.IsModified());
}

TEST(CalculatorSession, StoringMarksTheDocumentOnlyWhenTheTextChangedAndRunWritesTheField) {
  Fixture f;
  AddDataSet(f.doc, 1, {"X", "Y"});
  f.doc.AddProgramItem("Y=X*3");
  CalculatorSession session(f.doc);
  ASSERT_TRUE(session.Store());
  // Store succeeds on unchanged text but leaves the document unmodified.
  EXPECT_FALSE(f.doc.IsModified());
  session.SetEditText("Y=X*4");
  // No Store comes before this: Run itself puts the edited text into the program item, marks the
  // document and then calculates, 2.0 * 4 = 8.0.
  ASSERT_TRUE(session.Run());
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_EQ(f.doc.ProgramItems[0]->Program, "Y=X*4");
  EXPECT_EQ(f.doc.Data.FindField("Y")->Values()[2], 8.0);
}

TEST(CalculatorSession, FieldListPutsTheLastDataSetFirstAndNewFieldsAtTheEnd) {
  Fixture f;
  AddDataSet(f.doc, 1, {"TIME", "BX"});
  AddDataSet(f.doc, 2, {"2:TIME", "2:N"});
  CalculatorSession session(f.doc);
  // The sets change places but the fields inside each keep their order.
  EXPECT_EQ(session.FieldNames(), (std::vector<std::string>{"2:TIME", "2:N", "TIME", "BX"}));
  ASSERT_TRUE(session.AddField("BT", "nT"));
  // An added field goes to the end of the list, not to the front with the last data set. It also
  // gets a field in the data and an item with its units in the document.
  EXPECT_EQ(session.FieldNames().back(), "BT");
  ASSERT_NE(f.doc.Data.FindField("BT"), nullptr);
  EXPECT_EQ(f.doc.FieldItems.back()->Units, "nT");

  const std::vector<std::string> constants = CalculatorSession::ConstantNames();
  EXPECT_EQ(constants, (std::vector<std::string>{"PI", "e"}));
}

}  // namespace
}  // namespace tavlin
