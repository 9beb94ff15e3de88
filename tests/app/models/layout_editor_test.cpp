/*
 * Drives the layout editor as a user would: choose an X field and Y fields, add them as traces or
 * variables, then select, move, remove and edit the results. The fixture holds the session an
 * editor works on, and an editor is created after its session has been filled. Results are read in
 * two places: the editor's tree, whose order a move changes at once, and the session's panel list,
 * which takes over that order on a commit such as Ok, Apply or adding a panel. Refused commands
 * leave their texts in the scripted prompter.
 */
#include "app/models/layout_editor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/models/layout_test_support.h"

namespace tavlin {
namespace {

using test::LayoutFixture;
namespace text = layout_text;

// Fields: 0 TIME (5000 records), 1 BX, 2 BY, 3 BZ, 4 SHORT_TIME (300), 5 EXACT_TIME (1000),
// 6 ENERGY (a number field of 40 records).
class LayoutEditorTest : public ::testing::Test {
 protected:
  // The order of these calls fixes the field numbers that the tests pass to SelectX and
  // SetYSelection, so a new field belongs at the end. The second argument is the data type, 0 for
  // a time and 1 for a number.
  LayoutEditorTest() {
    f.AddField("TIME", 0, 5000, 1e9 + 0.5, 2.0);
    for (const char* name : {"BX", "BY", "BZ"}) f.AddField(name, 1, 5000);
    f.AddField("SHORT_TIME", 0, 300, 1e9, 1.0);
    f.AddField("EXACT_TIME", 0, 1000, 1e9, 1.0);
    f.AddField("ENERGY", 1, 40);
  }
  // Must run before AddPanelOf, which uses the editor pointer. A second call destroys the editor
  // before it, and references to that one are then invalid.
  LayoutEditor& Open() {
    editor = std::make_unique<LayoutEditor>(f.session, prompts);
    return *editor;
  }
  // Adds one panel per call: X field x against Y field y.
  void AddPanelOf(int x, int y) {
    // Callers leave the selection empty or on "New Panel"; with a trace selected the field would
    // be overlaid in that trace's panel instead.
    editor->SelectX(x);
    editor->SetYSelection({y});
    editor->AddTraces();
  }
  CTavlinPanel& PanelNo(size_t index) { return *f.session.panels.at(index); }

  // Members are destroyed in reverse order, so the editor, declared last, goes before the session
  // and the prompter it was given.
  LayoutFixture f;
  ScriptedPrompter prompts;
  std::unique_ptr<LayoutEditor> editor;
};

TEST_F(LayoutEditorTest, OpensOnFirstXSecondYAndTheChosenPanel) {
  for (int i = 0; i < 2; ++i) f.session.panels.push_back(std::make_unique<CTavlinPanel>());
  f.session.panels[1]->ID = 2;
  f.session.panelToSelect = f.session.panels[1].get();
  f.session.variables.push_back(std::make_unique<CTavlinVariable>());
  LayoutEditor& e = Open();
  EXPECT_EQ(e.XSelection(), 0);
  EXPECT_EQ(e.YSelection(), std::vector<int>{1});
  // A tree item is a root number and a trace number, both from 0; -1 as the second number means
  // the panel itself.
  EXPECT_EQ(e.Selection(), (TreeItem{1, -1}));
  EXPECT_TRUE(e.IsExpanded(1));
  EXPECT_FALSE(e.IsExpanded(0));
  EXPECT_EQ(e.VariableSelection(), 0);
  EXPECT_EQ(e.RootCount(), 2);  // no "New Panel" item until a panel is made

  // With no fields, panels or variables there is nothing to open on: single selections are -1 and
  // the others are empty.
  LayoutFixture empty;
  LayoutEditor none(empty.session, prompts);
  EXPECT_EQ(none.XSelection(), -1);
  EXPECT_TRUE(none.YSelection().empty());
  EXPECT_TRUE(none.Selection().IsNone());
  EXPECT_EQ(none.VariableSelection(), -1);
}

TEST_F(LayoutEditorTest, ThreeYFieldsMakeOnePanelAndTheSelectionWalksOn) {
  LayoutEditor& e = Open();
  e.SetYSelection({1, 2, 3});
  e.AddTraces();
  ASSERT_EQ(f.session.panels.size(), 1u);
  const CTavlinPanel& panel = PanelNo(0);
  ASSERT_EQ(panel.Traces.size(), 3u);
  EXPECT_EQ(panel.Traces[2]->DataNameY, "BZ");
  EXPECT_EQ(panel.Traces[2]->DataNameX, "TIME");
  EXPECT_EQ((std::vector<int>{panel.ID, panel.Row, panel.Column}), (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(e.RootCount(), 2);
  // The "New Panel" item is a root without a panel, so PanelAt gives null for it and the tree has
  // one root more than the session has panels.
  EXPECT_EQ(e.PanelAt(1), nullptr);
  EXPECT_EQ(e.ItemText({1, -1}), "New Panel");
  EXPECT_EQ(e.Selection(), (TreeItem{1, -1}));
  // The Y selection moves to the field after the last one added, from 3 to 4, ready for the next
  // press.
  EXPECT_EQ(e.YSelection(), std::vector<int>{4});
  EXPECT_EQ(e.ItemText({0, -1}), "Panel 1 (1, 1)");
  EXPECT_EQ(e.ItemText({0, 0}), "BX -vs- TIME (line); drawn as a 2 point black solid line.");
  EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(LayoutEditorTest, WalkingPastTheEndStaysOnTheLastEntry) {
  LayoutEditor& e = Open();
  e.SetYSelection({5, 6});
  e.AddTraces();
  // The field after 6 would be 7, past the end of the list, so the selection stays on 6 alone.
  EXPECT_EQ(e.YSelection(), std::vector<int>{6});
}

TEST_F(LayoutEditorTest, RepeatedAddMakesOnePanelPerPressAndTheThirdCopiesTheSecond) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  // Values no new panel would have by itself, so finding them in the third panel shows that it was
  // copied from the second.
  PanelNo(1).Background = 0x123456;
  PanelNo(1).PanelThickness = 3.5;
  e.AddTraces();
  ASSERT_EQ(f.session.panels.size(), 3u);
  const CTavlinPanel& third = PanelNo(2);
  // The Y selection opens on 1 and walks one field per press, so the three presses take BX, BY and
  // BZ.
  EXPECT_EQ(third.Traces.front()->DataNameY, "BZ");
  EXPECT_EQ(third.Background, 0x123456u);
  EXPECT_EQ(third.PanelThickness, 3.5);
  EXPECT_EQ((std::vector<int>{third.ID, third.Row, third.Column}), (std::vector<int>{3, 3, 1}));
  // Only the lowest panel annotates its X axis: each new panel below takes the annotation over
  // from the one above.
  EXPECT_EQ(PanelNo(1).XAxis.AnnotationOn, 0);
  EXPECT_EQ(PanelNo(0).XAxis.AnnotationOn, 0);
  EXPECT_EQ(third.XAxis.AnnotationOn, 1);
  EXPECT_EQ(e.RootCount(), 4);
  EXPECT_EQ(e.PanelAt(3), nullptr);
}

TEST_F(LayoutEditorTest, AddWithATraceSelectedOverlaysInThatPanel) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  e.Select({0, 0});
  e.SetYSelection({3});
  e.AddTraces();
  EXPECT_EQ(f.session.panels.size(), 2u);
  ASSERT_EQ(PanelNo(0).Traces.size(), 2u);
  EXPECT_EQ(PanelNo(0).Traces[1]->DataNameY, "BZ");
  // The title is made anew from both traces. With more than one trace each name carries a prefix;
  // a single trace is named without one, as "BX[nT]".
  EXPECT_EQ(PanelNo(0).LabelTextY, "\\clBX[nT], \\crBZ[nT]");
  EXPECT_EQ(PanelNo(0).Traces[1]->TraceStyle, 1);
}

TEST_F(LayoutEditorTest, RecordWindowsFollowTheReferenceTrace) {
  struct Case {
    const char* what;
    // Only its sign counts: from 0 up the case gets an earlier panel of TIME against BX, whose
    // trace ends at referenceLast.
    int referenceX;  // -1: no earlier panel
    int referenceLast;
    int x;
    int first, last;
  };
  // A time trace ends where the reference ends, or at 1000 without one, but never past its field's
  // last record: 1000 becomes 299 for 300 records and 999 for 1000, while 700 of 5000 stays. A
  // number field ignores the limit and ends at its own last record, 39 of 40.
  const Case cases[] = {
      {"a first time trace over 5000 records", -1, 0, 0, 0, 1000},
      {"300 records after a reference ending at 1000", 0, 1000, 4, 0, 299},
      {"exactly 1000 records after a reference ending at 1000", 0, 1000, 5, 0, 999},
      {"a reference window inside the records", 0, 700, 0, 0, 700},
      {"a non-time X field takes all records", -1, 0, 6, 0, 39},
  };
  for (const Case& c : cases) {
    // Each case needs its own session, or the panel added by one case would be the reference of
    // the next.
    LayoutFixture g;
    for (const auto& field : f.session.fields) g.session.fields.push_back(field);
    if (c.referenceX >= 0) {
      auto panel = std::make_unique<CTavlinPanel>();
      CTavlinTrace* reference = panel->AddTraceByNames("TIME", "BX", "", "");
      reference->LastPoint = c.referenceLast;
      g.session.panels.push_back(std::move(panel));
    }
    LayoutEditor e(g.session, prompts);
    // With nothing selected the traces go into a new panel behind the reference, which is the one
    // read from back().
    e.Select({});
    e.SelectX(c.x);
    e.AddTraces();
    const CTavlinTrace& trace = *g.session.panels.back()->Traces.front();
    EXPECT_EQ(trace.FirstPoint, c.first) << c.what;
    EXPECT_EQ(trace.LastPoint, c.last) << c.what;
  }
}

TEST_F(LayoutEditorTest, ANonTimeXFieldAnnotatesInF2) {
  Open();
  AddPanelOf(6, 1);
  EXPECT_EQ(PanelNo(0).XAxis.AnnotateStyle, 27);
  EXPECT_EQ(PanelNo(0).Traces.front()->DataTypeX, 1);
}

TEST_F(LayoutEditorTest, ReferenceStartingPastAShortFieldStaysInsideIt) {
  auto panel = std::make_unique<CTavlinPanel>();
  CTavlinTrace* reference = panel->AddTraceByNames("TIME", "BX", "", "");
  reference->FirstPoint = 500;
  reference->LastPoint = 1500;
  f.session.panels.push_back(std::move(panel));
  LayoutEditor& e = Open();
  e.Select({});
  AddPanelOf(4, 1);
  const CTavlinTrace& trace = *PanelNo(1).Traces.front();
  // The reference runs from 500 to 1500 and the field's last record is 299. Both ends are held to
  // 299, which leaves a window of one record and not one that starts past its end.
  EXPECT_EQ(trace.FirstPoint, 299);
  EXPECT_EQ(trace.LastPoint, 299);
}

TEST_F(LayoutEditorTest, FirstXRangeOfATimePanelIsWidenedToWholeSteps) {
  f.WithDocument();
  LayoutEditor& e = Open();
  e.AddTraces();
  // Records 0..1000 at 2 s from 1e9 + 0.5: a 2000 s span, steps of 300 s (by hand).
  const CTavlinAxis& axis = PanelNo(0).XAxis;
  EXPECT_EQ(axis.Autorange, 2);
  EXPECT_DOUBLE_EQ(axis.Min, 999999900.0);
  // The times run from 1000000000.5 to 1000002000.5, and both limits go outwards to multiples of
  // 300. The half second matters: 1000002000 is such a multiple itself, and only the time just
  // past it needs the next one, 1000002300.
  EXPECT_DOUBLE_EQ(axis.Max, 1000002300.0);
}

TEST_F(LayoutEditorTest, FirstXRangeOfDegenerateFields) {
  f.WithDocument();
  f.AddField("ONE_TIME", 0, 1, 5e8 + 7.25);  // 7
  f.AddField("NO_TIME", 0, 0);               // 8
  Open();
  AddPanelOf(7, 1);
  // The reference stays good after the second panel is added, because the session holds its panels
  // by pointer.
  const CTavlinAxis& single = PanelNo(0).XAxis;
  // One time: a minute around it in steps of 10 s.
  EXPECT_DOUBLE_EQ(single.Min, 499999970.0);
  // Half a minute either side of 500000007.25 gives 499999977.25 to 500000037.25, which is then
  // rounded outwards to tens.
  EXPECT_DOUBLE_EQ(single.Max, 500000040.0);
  AddPanelOf(8, 1);
  // Nothing to read: the range is the one copied from the panel before.
  const CTavlinAxis& none = PanelNo(1).XAxis;
  // A field without records gets 0 as its last point, not -1.
  EXPECT_EQ(PanelNo(1).Traces.front()->LastPoint, 0);
  EXPECT_EQ(none.Min, single.Min);
  EXPECT_EQ(none.Max, single.Max);
}

TEST_F(LayoutEditorTest, FirstXRangeSkipsUndefinedTimesAtTheWindowsEnds) {
  f.WithDocument();
  CTavlinField* padded = f.AddField("PADDED_TIME", 0, 6, 1e9 - 60, 60.0);  // 7
  // Undefined values at both ends leave records 1 to 3, and the range must come from these alone.
  padded->Values()[0] = padded->Values()[4] = padded->Values()[5] = kUndefinedValue;
  Open();
  AddPanelOf(7, 1);
  // Defined times 1e9 .. 1e9 + 120: a 120 s span in steps of 30 s.
  EXPECT_DOUBLE_EQ(PanelNo(0).XAxis.Min, 999999990.0);
  // Outwards to multiples of 30: 1000000000 goes down to 999999990 and 1000000120 up to
  // 1000000140.
  EXPECT_DOUBLE_EQ(PanelNo(0).XAxis.Max, 1000000140.0);
}

TEST_F(LayoutEditorTest, WithoutADocumentTheXRangeIsLeftToTheDocument) {
  LayoutEditor& e = Open();
  e.AddTraces();
  // Compared with a fresh panel, so the test holds whatever the default limits are.
  const CTavlinAxis defaults = CTavlinPanel().XAxis;
  EXPECT_EQ(PanelNo(0).XAxis.Min, defaults.Min);
  EXPECT_EQ(PanelNo(0).XAxis.Max, defaults.Max);
}

TEST_F(LayoutEditorTest, MissingSelectionsRefuseWithTheirMessages) {
  LayoutEditor& e = Open();
  e.SelectX(-1);
  e.AddTraces();
  e.AddVariables();
  e.SelectX(0);
  e.SetYSelection({});
  e.AddTraces();
  e.AddVariables();
  // X is checked before Y, and both commands use the same two messages. The refusals add nothing,
  // not even the "New Panel" item.
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{std::string(text::kSelectX), std::string(text::kSelectX),
                                                       std::string(text::kSelectY), std::string(text::kSelectY)}));
  EXPECT_TRUE(f.session.panels.empty());
  EXPECT_TRUE(f.session.variables.empty());
  EXPECT_EQ(e.RootCount(), 0);
}

TEST_F(LayoutEditorTest, MovingTheSecondPanelUpExchangesRowAndColumn) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  // Makes the two panels differ in column as well as in row; otherwise the exchange of columns
  // could not be seen.
  PanelNo(1).Column = 2;
  CTavlinPanel* second = &PanelNo(1);
  e.Select({1, -1});
  e.MoveItemUp();
  EXPECT_EQ(e.Selection(), (TreeItem{0, -1}));
  EXPECT_EQ(e.PanelAt(0), second);
  // A place in the grid belongs to the place in the tree: the panel moved up takes (1, 1) and the
  // other one gets its (2, 2).
  EXPECT_EQ((std::vector<int>{second->Row, second->Column}), (std::vector<int>{1, 1}));
  EXPECT_EQ((std::vector<int>{e.PanelAt(1)->Row, e.PanelAt(1)->Column}), (std::vector<int>{2, 2}));
  EXPECT_EQ((std::vector<int>{e.Row(), e.Column()}), (std::vector<int>{1, 1}));
  e.MoveItemUp();  // already first
  EXPECT_EQ(e.PanelAt(0), second);
  e.Select({1, -1});
  e.MoveItemDown();  // the "New Panel" item below stays where it is
  EXPECT_EQ(e.PanelAt(2), nullptr);
  e.Select({2, -1});
  e.MoveItemUp();
  EXPECT_EQ(e.PanelAt(2), nullptr);
  e.Ok();
  EXPECT_EQ(f.session.panels.front().get(), second);
  e.Select({});
  e.MoveItemDown();
  // The one message comes from the move without a selection; the moves past either end and of the
  // "New Panel" item did nothing, without a word.
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{std::string(text::kSelectPanel)});
}

TEST_F(LayoutEditorTest, TracesMoveWithinTheirPanel) {
  LayoutEditor& e = Open();
  e.SetYSelection({1, 2});
  e.AddTraces();
  e.Select({0, 1});
  e.MoveItemUp();
  EXPECT_EQ(e.Selection(), (TreeItem{0, 0}));
  // Unlike the order of panels, the order of traces changes in the session's panel at once,
  // without a commit.
  EXPECT_EQ(PanelNo(0).Traces[0]->DataNameY, "BY");
  e.MoveItemUp();
  EXPECT_EQ(PanelNo(0).Traces[0]->DataNameY, "BY");
}

TEST_F(LayoutEditorTest, PanelsAddGoesBelowTheSelectedPanel) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  PanelNo(0).XAxis.AnnotateStyle = 36;
  e.Select({0, 0});
  e.AddPanel();
  ASSERT_EQ(e.RootCount(), 4);
  const CTavlinPanel* added = e.PanelAt(1);
  EXPECT_EQ(e.Selection(), (TreeItem{1, -1}));
  // A selected trace stands for its panel, here in row 1. The new panel takes row 2 and the next
  // free ID, 3, so IDs follow the order of making and not the place on the page.
  EXPECT_EQ((std::vector<int>{added->ID, added->Row, added->Column}), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(added->XAxis.AnnotateStyle, 36);
  EXPECT_EQ(added->XAxis.AnnotationOn, 0);  // copied from the panel above, which no longer annotates
  EXPECT_EQ(e.PanelAt(2)->Row, 3);          // moved down a row
  EXPECT_EQ(e.ItemText({2, -1}), "Panel 2 (3, 1)");
  EXPECT_EQ(f.session.panels[1].get(), added);  // committed in tree order

  e.Select({3, -1});  // "New Panel": the panel before it is the anchor
  e.AddPanel();
  EXPECT_EQ(e.PanelAt(3)->Row, 4);
  EXPECT_EQ(e.PanelAt(4), nullptr);

  e.Select({});
  e.AddPanel();
  // With nothing selected the panel is added at the end of the tree, so the last root is a panel
  // here and not the "New Panel" item. It goes one row below the lowest, 4 + 1.
  const CTavlinPanel* last = e.PanelAt(e.RootCount() - 1);
  EXPECT_EQ((std::vector<int>{last->Row, last->Column, last->XAxis.AnnotationOn}), (std::vector<int>{5, 1, 0}));
}

TEST_F(LayoutEditorTest, RemoveTakesTracesPanelsAndTheNewPanelItem) {
  LayoutEditor& e = Open();
  e.SetYSelection({1, 2});
  e.AddTraces();
  e.AddTraces();
  e.Select({0, 1});
  e.RemoveItem();
  EXPECT_EQ(PanelNo(0).Traces.size(), 1u);
  // Removing the last trace of a panel's list selects the trace before it.
  EXPECT_EQ(e.Selection(), (TreeItem{0, 0}));
  e.Select({0, -1});
  e.RemoveItem();
  EXPECT_EQ(f.session.panels.size(), 1u);
  // The panel that is left keeps its ID; removal does not number the panels again.
  EXPECT_EQ(PanelNo(0).ID, 2);
  e.Select({1, -1});
  ASSERT_EQ(e.PanelAt(1), nullptr);
  // Takes the "New Panel" entry out of the tree; the session's panels are untouched.
  e.RemoveItem();
  EXPECT_EQ(e.RootCount(), 1);
  EXPECT_EQ(f.session.panels.size(), 1u);
  e.Select({});
  e.RemoveItem();
  EXPECT_EQ(e.RootCount(), 1);
}

// The Y title made from a panel's traces follows them when one is removed; a title the
// user wrote in its place stays as written.
TEST_F(LayoutEditorTest, RemovingATraceRenamesTheYTitleMadeFromTheTraces) {
  LayoutEditor& e = Open();
  e.SetYSelection({1, 2, 3});
  e.AddTraces();
  CTavlinPanel& panel = PanelNo(0);
  ASSERT_EQ(panel.LabelTextY, "\\clBX[nT], \\crBY[nT], \\cgBZ[nT]");
  e.Select({0, 1});
  e.RemoveItem();
  // The prefix stays with its trace: BZ keeps "\\cg" although it is now the second name.
  EXPECT_EQ(panel.LabelTextY, "\\clBX[nT], \\cgBZ[nT]");
  e.Select({0, 1});
  e.RemoveItem();
  EXPECT_EQ(panel.LabelTextY, "BX[nT]");

  e.Select({1, -1});  // "New Panel"
  e.SetYSelection({1, 2});
  e.AddTraces();
  CTavlinPanel& written = PanelNo(1);
  written.LabelTextY = "|B| components";
  e.Select({1, 0});
  e.RemoveItem();
  EXPECT_EQ(written.LabelTextY, "|B| components");
}

TEST_F(LayoutEditorTest, EditRefusesTheNewPanelAndIsOffWithoutASheet) {
  LayoutEditor& e = Open();
  e.AddTraces();
  EXPECT_TRUE(e.CanEditItem());  // "New Panel": its message
  e.EditItem();
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{std::string(text::kNewPanelNotDefined)});
  e.Select({0, -1});
  // This editor was opened without edit hooks, so panels, traces and variables have no sheet to
  // open. "New Panel" stays editable all the same, because its command only gives a message.
  EXPECT_FALSE(e.CanEditItem());
  e.Select({0, 0});
  EXPECT_FALSE(e.CanEditItem());
  EXPECT_FALSE(e.CanEditVariables());
}

TEST_F(LayoutEditorTest, CancelledSheetsLeaveTheTraceAndPanelAsTheyWere) {
  // Both hooks change what they are given before they answer, so an answer of false shows whether
  // the editor keeps such changes out of the session. They hold answer by reference, and setting
  // it to true later turns the same panel edit into an accepted one.
  LayoutEditHooks hooks;
  bool answer = false;
  hooks.editTrace = [&](CTavlinTrace& trace, CTavlinPanel&, LayoutSession&) {
    trace.LineThickness = 9;
    return answer;
  };
  hooks.editPanel = [&](CTavlinPanel& panel, LayoutSession&) {
    panel.Row = 7;
    panel.Traces.clear();
    return answer;
  };
  f.AddField("unused", 1, 1);
  LayoutEditor e(f.session, prompts, hooks);
  e.AddTraces();
  e.Select({0, 0});
  ASSERT_TRUE(e.CanEditItem());
  e.EditItem();
  EXPECT_EQ(PanelNo(0).Traces[0]->LineThickness, 2.0);
  e.Select({0, -1});
  e.EditItem();
  EXPECT_EQ(PanelNo(0).Row, 1);
  EXPECT_EQ(PanelNo(0).Traces.size(), 1u);
  answer = true;
  e.EditItem();
  EXPECT_EQ(PanelNo(0).Row, 7);
  EXPECT_EQ(e.Row(), 7);
}

TEST_F(LayoutEditorTest, RowAndColumnAreStoredWhenThePanelIsLeft) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  e.Select({0, 0});
  // A selected trace shows the row and column of its panel, but they can be changed only with the
  // panel itself selected.
  EXPECT_FALSE(e.RowColumnEnabled());
  EXPECT_EQ(e.Row(), 1);
  e.Select({1, -1});
  EXPECT_TRUE(e.RowColumnEnabled());
  e.SetRow(4);
  e.SetColumn(0);  // below the spin range
  // Selecting another item is what stores the typed values in the panel being left; the column 0
  // is raised to 1 on the way.
  e.Select({0, -1});
  EXPECT_EQ((std::vector<int>{PanelNo(1).Row, PanelNo(1).Column}), (std::vector<int>{4, 1}));
  EXPECT_EQ((std::vector<int>{e.Row(), e.Column()}), (std::vector<int>{1, 1}));
  e.SetRow(9);
  // Ok stores the pending row too, without a change of selection.
  e.Ok();
  EXPECT_EQ(PanelNo(0).Row, 9);
}

TEST_F(LayoutEditorTest, VariablesAddRemoveAndMove) {
  LayoutEditor& e = Open();
  e.SelectX(0);
  e.SetYSelection({1, 3});
  e.AddVariables();
  ASSERT_EQ(f.session.variables.size(), 2u);
  const CTavlinVariable& bz = *f.session.variables[1];
  // The Y field gives the variable its field, name and units; the X field becomes its control.
  EXPECT_EQ((std::vector<std::string>{bz.Field, bz.Control, bz.Name, bz.Units}),
            (std::vector<std::string>{"BZ", "TIME", "BZ", "nT"}));
  EXPECT_EQ(e.YSelection(), std::vector<int>{4});
  EXPECT_EQ(e.VariableSelection(), 1);
  e.MoveVariableUp();
  EXPECT_EQ(f.session.variables[0]->Name, "BZ");
  EXPECT_EQ(e.VariableSelection(), 0);
  e.MoveVariableUp();
  EXPECT_EQ(e.VariableSelection(), 0);
  e.SelectVariable(1);
  e.RemoveVariable();
  EXPECT_EQ(e.VariableSelection(), 0);
  e.RemoveVariable();
  EXPECT_EQ(e.VariableSelection(), -1);
  EXPECT_TRUE(f.session.variables.empty());
  e.RemoveVariable();
  e.MoveVariableDown();
  // The last two commands meet an empty list and are refused with the same message as a missing Y
  // selection.
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>(2, std::string(text::kSelectY))));
}

TEST_F(LayoutEditorTest, CancelledVariablesDialogRestoresTheList) {
  LayoutEditHooks hooks;
  hooks.editVariables = [](std::vector<std::unique_ptr<CTavlinVariable>>& list, CTavlinVariable* selected,
                           LayoutSession&) {
    EXPECT_EQ(selected, list[0].get());
    // The hook works on the list it is given and then cancels, so the one variable must be back
    // afterwards.
    list.clear();
    return false;
  };
  LayoutEditor e(f.session, prompts, hooks);
  e.AddVariables();
  e.SelectVariable(0);
  e.EditVariables();
  ASSERT_EQ(f.session.variables.size(), 1u);
  EXPECT_EQ(f.session.variables[0]->Name, "BX");
}

TEST_F(LayoutEditorTest, ApplyCommitsThenShowsAndOkKeepsTreeOrder) {
  f.WithDocument();
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddTraces();
  e.Select({1, -1});
  e.MoveItemUp();
  const CTavlinPanel* first = e.PanelAt(0);
  EXPECT_NE(f.session.panels.front().get(), first);  // moving does not commit
  e.Apply();
  EXPECT_EQ(f.applied, 1);
  EXPECT_EQ(f.session.panels.front().get(), first);
}

TEST_F(LayoutEditorTest, PrepareSpectraHandsOverTheSelection) {
  LayoutEditor& e = Open();
  e.AddTraces();
  e.AddVariables();
  e.Select({0, 0});
  e.PrepareSpectra();
  // A selected trace is handed over as its panel. An editor opened on this session later starts
  // from the same panelToSelect.
  EXPECT_EQ(f.session.panelToSelect, f.session.panels[0].get());
  EXPECT_EQ(f.session.variableToSelect, f.session.variables[0].get());
}

}  // namespace
}  // namespace tavlin
