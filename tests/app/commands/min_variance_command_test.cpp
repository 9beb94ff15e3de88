// The minimum-variance command's engine: default components, the interval texts, the
// normal of a synthetic current sheet stored in the document, and the shown texts.
#include "app/commands/min_variance_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/time/time_lib.h"
#include "plot/tavlin_marker.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

// Matching passes over case and underscores and accepts a suffix: "b_y_gse" is taken for y. When
// no name matches, the first field becomes the time and the next ones fill x, y, z in order, so
// {"a", "b"} gives time "a", x "b" and leaves y and z empty.
TEST(MinVarCommand, DefaultComponentsByNameThenByPlace) {
  struct Case {
    std::vector<std::string> names;
    // Filled in the order x, y, z, time, so the time comes last here although it comes first in
    // the name lists.
    MinVarChoice expected;
  };
  for (const Case& c :
       {Case{{"Epoch", "BX", "b_y_gse", "Bz", "T"}, {"BX", "b_y_gse", "Bz", "T"}},
        Case{{"UT_time", "v1", "v2", "v3"}, {"v1", "v2", "v3", "UT_time"}}, Case{{"a", "b"}, {"b", "", "", "a"}}}) {
    const MinVarChoice choice = DefaultMinVarChoice(c.names, {});
    EXPECT_EQ((std::vector<std::string>{choice.x, choice.y, choice.z, choice.time}),
              (std::vector<std::string>{c.expected.x, c.expected.y, c.expected.z, c.expected.time}));
  }
  // A complete choice stays as it is.
  const MinVarChoice kept = DefaultMinVarChoice({"bx", "by", "bz", "t"}, {"by", "bz", "bx", "t"});
  EXPECT_EQ(kept.x, "by");
}

// A current sheet: a reversing component along l, a wave along m and a constant normal
// component along n = (0.36, 0.48, 0.8), in data set 1 with fields t, bx, by, bz.
struct SheetFixture : test::DocumentFixture {
  // l, m and n are orthogonal unit vectors (0.36² + 0.48² + 0.8² = 1), so a dot product of ±1 with
  // kNormal means the same direction. Changing one of them means changing the others.
  static constexpr double kNormal[3] = {0.36, 0.48, 0.8};
  SheetFixture() {
    const double l[3] = {0.8, -0.6, 0}, m[3] = {0.48, 0.64, -0.6};
    std::vector<double> t, b[3];
    for (int j = 0; j < 200; ++j) {
      t.push_back(1e9 + j);
      // bl swings from about -10 to 10 with its zero at record 100, bm has amplitude 3 and bn
      // stays at 2. The variances therefore differ clearly, largest along l and none along n,
      // which fixes the order of the eigenvectors.
      const double bl = 10 * std::tanh((j - 100) / 10.0), bm = 3 * std::sin(0.2 * j), bn = 2;
      for (int i = 0; i < 3; ++i) b[i].push_back(bl * l[i] + bm * m[i] + bn * kNormal[i]);
    }
    // Only records 20 to 180 of the 200 are plotted, which lets a test tell the plotted interval
    // from the whole series. The x component goes in as the plotted series, and the tests address
    // it as "y".
    CTavlinTrace* trace = test::AddPlottedSeries(doc, t, b[0], 20, 180);
    trace->DataTypeX = 0;
    CTavlinData& data = *doc.Data.GetData(1);
    data.AddFieldWithValues("by", "nT", 200, ToValueArray(b[1]), 0);
    data.AddFieldWithValues("bz", "nT", 200, ToValueArray(b[2]), 0);
  }
};

TEST(MinVarCommand, FindsTheNormalOfACurrentSheet) {
  SheetFixture f;
  EXPECT_TRUE(PlotsTimeSeries(f.doc.Page.Panels[0].get()));
  const auto interval = MinimumVarianceInterval(f.doc, f.doc.Page.Panels[0].get(), nullptr);
  ASSERT_TRUE(interval.has_value());
  // Without a marker the interval comes from the plotted records: record 20 has the time 1e9 + 20.
  EXPECT_EQ(interval->from, time_to_text(1e9 + 20, 12));
  const MinVarChoice choice{"y", "by", "bz", "t"};
  const auto description = CalculateMinimumVariance(f.doc, choice, *interval);
  ASSERT_TRUE(description.has_value());
  double dot = 0;
  // Elements 6 to 8 of Rotation are the third row, the normal. An eigenvector's sign is arbitrary,
  // so the check below takes the absolute value of the dot product.
  for (int i = 0; i < 3; ++i) dot += f.doc.Rotation[6 + i] * SheetFixture::kNormal[i];
  EXPECT_NEAR(std::abs(dot), 1.0, 1e-6);
  EXPECT_GE(f.doc.Rotation[2], 0);  // the third component of l is not negative
  // Elements 9 to 11 hold the eigenvalues in the order of the rows, largest first.
  EXPECT_GT(f.doc.Rotation[9], f.doc.Rotation[10]);
  EXPECT_NEAR(f.doc.Rotation[11], 0, 1e-9);  // the normal component does not vary
  // rfind with position 0 matches only at the start, so this checks the beginning of the text and
  // leaves the numbers after it open.
  EXPECT_EQ(
      description->rfind("From: " + interval->from + "\r\nTo: " + interval->to + ":\r\n\r\nEigenVectors:\r\nl: ", 0),
      0u);
  const std::string shown = MinimumVarianceText(f.doc);
  EXPECT_EQ(shown.rfind("EigenVectors:\r\nl: ", 0), 0u);
  EXPECT_NE(shown.find("\r\n\r\nEigenValues:\r\n"), std::string::npos);
  EXPECT_NE(shown.find("The row labeled 'n' is the"), std::string::npos);
}

TEST(MinVarCommand, MarkerIntervalAndUnusableDataLeaveTheRotation) {
  SheetFixture f;
  CTavlinMarker marker;
  marker.Start = 1e9 + 50;
  marker.End = 1e9 + 60;
  const auto interval = MinimumVarianceInterval(f.doc, nullptr, &marker);
  ASSERT_TRUE(interval.has_value());
  EXPECT_EQ(interval->to, time_to_text(1e9 + 60, 12));
  // The marker covers the times of records 50 to 60. Overwriting bz in records 50 to 59 leaves at
  // most record 60 usable, too little for a variance.
  std::fill_n(f.doc.Data.FindField("bz")->Values() + 50, 10, 1e99);
  EXPECT_FALSE(CalculateMinimumVariance(f.doc, {"y", "by", "bz", "t"}, *interval).has_value());
  // The failed calculation must not leave a partly filled rotation in the document.
  EXPECT_FALSE(f.doc.HasRotation());
  EXPECT_FALSE(CalculateMinimumVariance(f.doc, {"y", "by", "missing", "t"}, *interval).has_value());
  EXPECT_FALSE(MinimumVarianceInterval(f.doc, nullptr, nullptr).has_value());
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// Fields are matched by name as for the calculation. In the second case z is already chosen and
// stays, while the empty x and y take the fields after the first one, "u" and "v".
TEST(MinVarCommand, ApplyChoiceByNameThenByPlace) {
  const MinVarChoice named = DefaultApplyChoice({"t", "B_X", "by_gsm", "bz"}, {});
  EXPECT_EQ((std::vector<std::string>{named.x, named.y, named.z}), (std::vector<std::string>{"B_X", "by_gsm", "bz"}));
  const MinVarChoice placed = DefaultApplyChoice({"t", "u", "v"}, {"", "", "kept", ""});
  EXPECT_EQ((std::vector<std::string>{placed.x, placed.y, placed.z}), (std::vector<std::string>{"u", "v", "kept"}));
}

TEST(MinVarCommand, ReloadResetsTheRotationAndDropsTheApplyItems) {
  SheetFixture f;
  const auto interval = MinimumVarianceInterval(f.doc, f.doc.Page.Panels[0].get(), nullptr);
  ASSERT_TRUE(CalculateMinimumVariance(f.doc, {"y", "by", "bz", "t"}, *interval));
  f.doc.ApplyRotation("y", "by", "bz");
  ASSERT_TRUE(f.doc.HasRotation());
  // The rotation and the apply items must both exist before the reload, or the checks after it
  // would pass without anything having been reset.
  ASSERT_FALSE(f.doc.ApplyItems.empty());
  ReloadDataFiles(f.doc);  // the fixture's data set has no file: its values stay
  EXPECT_FALSE(f.doc.HasRotation());
  EXPECT_TRUE(f.doc.ApplyItems.empty());
  EXPECT_TRUE(f.prompts.texts().empty());
}

}  // namespace
}  // namespace tavlin

#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

TEST(MinVarCommand, UnapplyReadsTheFileAgainAndKeepsTheComputedFields) {
  test::DocFixture f;
  test::TempDir dir;
  ASSERT_TRUE(f.doc.OnOpenDocument(test::CopyExampleDay(dir.path()).string()));
  // Copied before the rotation is applied, because applying it changes the values of BX in the
  // document itself.
  const std::vector<double> asRead = test::ValuesOf(f.doc, "BX");
  const CTavlinPanel* panel = f.doc.Page.Panels.front().get();
  const auto interval = MinimumVarianceInterval(f.doc, panel, nullptr);
  ASSERT_TRUE(CalculateMinimumVariance(f.doc, {"BX", "BY", "BZ", "TIME"}, *interval));
  f.doc.ApplyRotation("BX", "BY", "BZ");
  // Shows that the rotation really altered BX; otherwise finding the old values after the reload
  // would prove nothing.
  ASSERT_NE(test::ValuesOf(f.doc, "BX"), asRead);
  CTavlinData& data = *f.doc.Data.Data.front();
  // This field is not in the file. It is added after the rotation and holds the values as read, so
  // the last comparison fails if the reload drops it or changes its values.
  data.AddFieldWithValues("Smoothed", "nT", data.RecordCount, ToValueArray(asRead), 1);

  ReloadDataFiles(f.doc);
  EXPECT_EQ(test::ValuesOf(f.doc, "BX"), asRead);
  EXPECT_EQ(test::ValuesOf(f.doc, "Smoothed"), asRead);
  EXPECT_FALSE(f.doc.HasRotation());
  EXPECT_TRUE(f.doc.ApplyItems.empty());
}

}  // namespace
}  // namespace tavlin
