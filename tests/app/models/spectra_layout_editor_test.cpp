/*
 * Drives the spectrogram layout editor as a user would and checks the panels, fields and messages
 * it leaves in the session. Generated fields reach the editor through the session's field list,
 * where the channels of a group form one tree item. A test selects items for X, Y and Z and then
 * adds a trace; a whole group on Y or Z is first merged into a new field, made by the session's
 * field maker, which must therefore be set beforehand. The last test leaves the editor out and
 * checks the guessed colour range on single fields.
 */
#include "app/models/spectra_layout_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/app/models/layout_test_support.h"

namespace tavlin {
namespace {

using test::LayoutFixture;
using Axis = SpectraLayoutEditor::FieldAxis;

// Fields: 0 TIME (0), 1..3 FLUX channels E1..E3 (group 4), 4 ENERGY (0), 5..6 P1..P2 (group 9).
class SpectraLayoutEditorTest : public ::testing::Test {
 protected:
  // E1 to E3 are a factor of ten apart, so a merged value tells its channel and record: 20 is E2
  // in record 1. P1 and P2 have step 0 and stay constant. ENERGY, outside both groups, stands
  // between them.
  SpectraLayoutEditorTest() {
    f.AddField("TIME", 0, 4, 1e9, 60.0);
    f.AddField("E1", 1, 4, 1.0, 1.0, 4);
    f.AddField("E2", 1, 4, 10.0, 10.0, 4);
    f.AddField("E3", 1, 4, 100.0, 100.0, 4);
    f.AddField("ENERGY", 1, 4, 5.0, 1.0);
    f.AddField("P1", 1, 4, 0.5, 0.0, 9);
    f.AddField("P2", 1, 4, 0.25, 0.0, 9);
    f.WithDocument();
    f.WithFieldMaker();
  }
  // Call this after the fields and callbacks are in place, and before Choose, which uses the
  // editor without a null check.
  SpectraLayoutEditor& Open() {
    editor = std::make_unique<SpectraLayoutEditor>(f.session, prompts);
    return *editor;
  }
  // A tree item is a pair of item index and channel index; channel -1 means the whole item, so a
  // group chosen that way stands for all its channels.
  void Choose(int x, TreeItem y, TreeItem z) {
    editor->SelectField(Axis::kX, {x, -1});
    editor->SelectField(Axis::kY, y);
    editor->SelectField(Axis::kZ, z);
  }
  std::vector<double> ValuesOf(const CTavlinField& field) {
    return std::vector<double>(field.Values(), field.Values() + field.ValueCount());
  }

  // The editor is built on the session and the prompter, so it is declared last and is destroyed
  // before them.
  LayoutFixture f;
  ScriptedPrompter prompts;
  std::unique_ptr<SpectraLayoutEditor> editor;
};

// Seven fields give four items. A group item carries its first channel as its field, while a
// single field such as TIME has no channels. A channel index one past the end, {1, 3}, yields null
// and is no error.
TEST_F(SpectraLayoutEditorTest, ConsecutiveFieldsOfAGroupAreOneItem) {
  const auto& tree = Open().FieldTree();
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].field->Name, "TIME");
  EXPECT_TRUE(tree[0].channels.empty());
  EXPECT_EQ(tree[1].field->Name, "E1");
  ASSERT_EQ(tree[1].channels.size(), 3u);
  EXPECT_EQ(tree[1].channels[0]->Name, "E1");
  EXPECT_EQ(tree[1].channels[2]->Name, "E3");
  EXPECT_EQ(tree[2].field->Name, "ENERGY");
  EXPECT_EQ(tree[3].channels.size(), 2u);
  EXPECT_EQ(editor->FieldAt({1, 2})->Name, "E3");
  EXPECT_EQ(editor->FieldAt({1, 3}), nullptr);
}

// Values are stored record by record: record 0 gives 1, 10, 100, then record 1 gives 2, 20, 200.
// The new field is named after the first channel and appended to the tree, so existing indices
// keep their meaning, and the Z selection moves to it.
TEST_F(SpectraLayoutEditorTest, AGroupOnZMergesEachChannelOnceIntoANewField) {
  SpectraLayoutEditor& e = Open();
  Choose(0, {2, -1}, {1, -1});
  e.AddTrace();
  EXPECT_EQ(f.made, std::vector<std::string>{"E1_merged"});
  CTavlinField* merged = f.Data().FindField("E1_merged");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->DataElements, 3);
  EXPECT_EQ(merged->DataPoints, 4);
  EXPECT_EQ(ValuesOf(*merged), (std::vector<double>{1, 10, 100, 2, 20, 200, 3, 30, 300, 4, 40, 400}));
  ASSERT_EQ(e.FieldTree().size(), 5u);
  EXPECT_EQ(e.FieldTree().back().field, merged);
  EXPECT_EQ(e.FieldSelection(Axis::kZ), (TreeItem{4, -1}));
  EXPECT_EQ(f.session.fields.back(), merged);
  EXPECT_EQ(f.session.panels.at(0)->Traces.at(0)->DataNameZ, "E1_merged");
}

// Each channel repeats one value over four records, so eight values shrink to two, 0.5 and 0.25.
// As the Y field of a spectrogram the result gets Type 2.
TEST_F(SpectraLayoutEditorTest, AGroupOnYMergesIntoOneListValuePerChannel) {
  SpectraLayoutEditor& e = Open();
  Choose(0, {3, -1}, {2, -1});
  e.AddTrace();
  const CTavlinField* merged = f.Data().FindField("P1_merged");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->ValueLayout, kValueList);
  EXPECT_EQ(ValuesOf(*merged), (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(merged->Type, 2);
}

// A merged field takes the units its channels share, so that the Y title of the
// spectrogram names them; channels of mixed units give a field of plain numbers.
TEST(SpectraLayoutMerge, TakesTheUnitsTheChannelsShare) {
  struct Case {
    std::vector<std::string> channelUnits;
    std::string merged;
  };
  const Case cases[] = {
      {{"keV", "keV", "keV"}, "keV"},
      {{"eV", "keV", "eV"}, "Number"},
      {{"", "", ""}, "Number"},
      {{"eV"}, "eV"},
  };
  for (const Case& c : cases) {
    test::LayoutFixture f;
    f.AddField("TIME", 0, 4, 1e9, 60.0);
    for (size_t i = 0; i < c.channelUnits.size(); ++i) {
      // The channels share group 4 and form one tree item however many there are, so FLUX is item
      // 2 in each case. A single channel with a group still counts as one and is merged.
      f.AddField("E" + std::to_string(i), 1, 4, 10.0 * static_cast<double>(i + 1), 1.0, 4, c.channelUnits[i]);
    }
    f.AddField("FLUX", 1, 4, 1.0, 1.0, 0, "counts");
    f.WithDocument();
    f.WithFieldMaker();
    ScriptedPrompter prompts;
    SpectraLayoutEditor e(f.session, prompts);
    e.SelectField(Axis::kX, {0, -1});
    e.SelectField(Axis::kY, {1, -1});
    e.SelectField(Axis::kZ, {2, -1});
    e.AddTrace();
    const CTavlinField* merged = f.Data().FindField("E0_merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Units, c.merged);
    ASSERT_EQ(f.session.panels.size(), 1u);
    // The Y label is built from the merged field's units, so empty or mixed units appear there as
    // "Number" too.
    EXPECT_EQ(f.session.panels[0]->LabelTextY, "E0_merged[" + c.merged + "]");
  }
}

// Choosing one channel of a group plots that channel directly: no field is made, and the Z name is
// E2.
TEST_F(SpectraLayoutEditorTest, ATraceOnAnEmptyPageIsALogSpectrogramInRainbow) {
  SpectraLayoutEditor& e = Open();
  Choose(0, {2, -1}, {1, 1});  // Z: the single channel E2
  e.AddTrace();
  ASSERT_EQ(f.session.panels.size(), 1u);
  const CTavlinPanel& panel = *f.session.panels[0];
  ASSERT_EQ(panel.Traces.size(), 1u);
  const CTavlinTrace& trace = *panel.Traces[0];
  EXPECT_EQ((std::vector<int>{trace.PlotStyle, trace.DataTypeX, trace.DataTypeY, trace.DataTypeZ, trace.ColorTableID}),
            (std::vector<int>{1, 0, 2, 1, 0}));
  EXPECT_EQ((std::vector<std::string>{trace.DataNameX, trace.DataNameY, trace.DataNameZ}),
            (std::vector<std::string>{"TIME", "ENERGY", "E2"}));
  EXPECT_EQ((std::vector<int>{panel.YAxis.Scaling, panel.ZAxis.Scaling}), (std::vector<int>{1, 1}));
  EXPECT_EQ(trace.FirstPoint, 0);
  EXPECT_EQ(trace.LastPoint, 3);
  // E2 holds 10, 20, 30, 40: all of them within the colours, on a linear scale.
  EXPECT_EQ((std::vector<double>{trace.MinVal, trace.MaxVal}), (std::vector<double>{10, 40}));
  EXPECT_EQ(trace.DataScale, 0);
  EXPECT_EQ(trace.ColorBarPlace, 3);
  // Adding the trace also changes the shared data: ENERGY becomes Type 2 because it serves as Y,
  // while E2 keeps Type 1. The Y selection then falls back to item 0.
  EXPECT_EQ(f.session.fields[4]->Type, 2);
  EXPECT_EQ(f.session.fields[2]->Type, 1);
  EXPECT_EQ(e.FieldSelection(Axis::kY), (TreeItem{0, -1}));
  EXPECT_TRUE(f.made.empty());
  // A time panel with one trace gets its first X range (records 0 to 3: 180 s, steps of 15 s).
  EXPECT_DOUBLE_EQ(panel.XAxis.Min, 999999990.0);
  // The range is widened outwards to multiples of 15 s: the first time, 1000000000, goes down by
  // 10 and the last, 1000000180, goes up by 5.
  EXPECT_DOUBLE_EQ(panel.XAxis.Max, 1000000185.0);
}

// The colours of a new trace hold every value of its Z field; values of two decades and
// more that are not negative are coloured on a logarithmic scale, whose range starts at
// the smallest positive value (zero has no colour there) but no more than 12 decades down.
TEST(SpectraLayoutColours, CoverEveryValueShown) {
  struct Case {
    const char* what;
    std::vector<double> z;
    int dataScale;
    double minimum, maximum;
  };
  // 50 / 0.5 is exactly 100 and already gives the logarithmic scale. A single value is widened by
  // 1 on both sides, 0.5 to -0.5 and 1.5. With a maximum of 1000, twelve decades down is 1e-9,
  // which replaces 1e-300. The undefined 1e99 is left out, so 461373 is the maximum.
  const Case cases[] = {
      {"within a decade", {10, 20, 30, 40}, 0, 10, 40},
      {"fluxes with a zero and an undefined value", {0, 2, 461373, 1e99}, 1, 2, 461373},
      {"a ratio of 100", {0.5, 50, 1, 2}, 1, 0.5, 50},
      {"negative values", {-1, 0.5, 1, 0.2}, 0, -1, 1},
      {"one value", {0.5, 0.5, 0.5, 0.5}, 0, -0.5, 1.5},
      {"a tiny positive value", {1e-300, 1, 1e3, 0}, 1, 1e-9, 1e3},
  };
  for (const Case& c : cases) {
    LayoutFixture f;
    f.AddField("TIME", 0, 4, 1e9, 60.0);
    f.AddField("ENERGY", 1, 4, 5.0, 1.0);
    CTavlinField* z = f.AddField("FLUX", 1, 4);
    // The values must be in place before the trace is added, as the colours are derived then. The
    // field holds four values, so a case must not list more.
    std::copy(c.z.begin(), c.z.end(), z->Values());
    f.WithDocument();
    ScriptedPrompter prompts;
    SpectraLayoutEditor editor(f.session, prompts);
    editor.SelectField(Axis::kX, {0, -1});
    editor.SelectField(Axis::kY, {1, -1});
    editor.SelectField(Axis::kZ, {2, -1});
    editor.AddTrace();
    ASSERT_EQ(f.session.panels.size(), 1u) << c.what;
    const CTavlinTrace& trace = *f.session.panels[0]->Traces.at(0);
    EXPECT_EQ(trace.DataScale, c.dataScale) << c.what;
    EXPECT_DOUBLE_EQ(trace.MinVal, c.minimum) << c.what;
    EXPECT_DOUBLE_EQ(trace.MaxVal, c.maximum) << c.what;
    EXPECT_EQ(trace.ColorBarPlace, 3) << c.what;
  }
}

// Y has to be chosen again because adding a trace resets it, whereas Z stays on the merged field.
// Two panels give three roots, and the last root has no panel behind it.
TEST_F(SpectraLayoutEditorTest, PressingTwiceMakesTwoPanels) {
  SpectraLayoutEditor& e = Open();
  Choose(0, {2, -1}, {1, -1});
  e.AddTrace();
  e.SelectField(Axis::kY, {2, -1});
  e.AddTrace();  // Z is now the merged field itself: no second merge
  ASSERT_EQ(f.session.panels.size(), 2u);
  EXPECT_EQ(f.session.panels[0]->Traces.size(), 1u);
  EXPECT_EQ(f.session.panels[1]->Traces.size(), 1u);
  EXPECT_EQ(f.made.size(), 1u);
  EXPECT_EQ(e.RootCount(), 3);
  EXPECT_EQ(e.PanelAt(2), nullptr);
}

// Z goes back to the original group, which asks for a merge again. The field maker returns the
// existing field for a known name, so the merge must refill it: the tree stays at five items and
// the field at three elements, not six.
TEST_F(SpectraLayoutEditorTest, MergingAGroupAgainReusesItsField) {
  SpectraLayoutEditor& e = Open();
  Choose(0, {2, -1}, {1, -1});
  e.AddTrace();
  Choose(0, {2, -1}, {1, -1});
  e.AddTrace();
  EXPECT_EQ(e.FieldTree().size(), 5u);
  EXPECT_EQ(f.Data().FindField("E1_merged")->DataElements, 3);
}

// Each press has one more selection than the one before and reports the first that is missing, in
// the order X, Y, Z, with one message per press.
TEST_F(SpectraLayoutEditorTest, EachMissingSelectionHasItsMessage) {
  SpectraLayoutEditor& e = Open();
  e.AddTrace();
  e.SelectField(Axis::kX, {0, -1});
  e.AddTrace();
  e.SelectField(Axis::kY, {2, -1});
  e.AddTrace();
  EXPECT_EQ(prompts.texts(),
            (std::vector<std::string>{std::string(layout_text::kSelectX), std::string(layout_text::kSelectY),
                                      std::string(layout_text::kSelectZ)}));
  EXPECT_TRUE(f.session.panels.empty());
}

// The first call has no selection and brings up the message. The second succeeds although Z is
// empty, since a variable needs just a field and its control.
TEST_F(SpectraLayoutEditorTest, VariablesTakeTheYFieldAgainstX) {
  SpectraLayoutEditor& e = Open();
  e.AddVariables();
  Choose(0, {2, -1}, {});
  e.AddVariables();
  ASSERT_EQ(f.session.variables.size(), 1u);
  EXPECT_EQ(f.session.variables[0]->Field, "ENERGY");
  EXPECT_EQ(f.session.variables[0]->Control, "TIME");
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{std::string(layout_text::kSelectX)});
}

// The field takes over the buffer, and its size is read from the vector, which is still intact. An
// empty vector gives a field with no points, as the "no values" case needs.
CTavlinField FieldOf(std::vector<double> values) {
  CTavlinField field;
  auto buffer = std::make_unique<double[]>(values.size());
  std::copy(values.begin(), values.end(), buffer.get());
  field.AdoptValues(std::move(buffer), static_cast<int64_t>(values.size()));
  field.DataPoints = static_cast<int64_t>(values.size());
  return field;
}

// The ramp's lower limit leaves out 1 to 21, about two percent of its values. The fill values put
// in front must not shift that result, so both cases expect the same range. A single value gives 7
// to 7 here, without the widening that a new trace applies.
TEST(GuessColorRange, KeepsAllButTheOuterTwoPercent) {
  std::vector<double> ramp;
  for (int i = 1; i <= 1000; ++i) ramp.push_back(i);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> withFill = {nan, 1e99, -6.2774385622041925e66};
  withFill.insert(withFill.end(), ramp.begin(), ramp.end());
  struct Case {
    const char* what;
    std::vector<double> values;
    bool found;
    double minimum, maximum;
  };
  const Case cases[] = {
      // 1000 / r^5 = 21.5443 (r = 2.154434690032); 1000 itself falls into no bin.
      {"1 to 1000", ramp, true, 21.5443469, 1000.0},
      {"fill, undefined and NaN values are left out", withFill, true, 21.5443469, 1000.0},
      {"one value", {7.0}, true, 7.0, 7.0},
      {"no values", {}, false, -1.0, -1.0},
      {"only undefined values", {1e99, nan}, false, -1.0, -1.0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that a failed guess leaves both outputs as they were.
    double minimum = -1.0, maximum = -1.0;
    EXPECT_EQ(GuessColorRange(FieldOf(c.values), minimum, maximum), c.found) << c.what;
    // The expected minimum is rounded to seven decimals, so it needs a wider tolerance than the
    // maximum.
    EXPECT_NEAR(minimum, c.minimum, 1e-6) << c.what;
    EXPECT_NEAR(maximum, c.maximum, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace tavlin
