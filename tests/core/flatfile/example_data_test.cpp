// The sample day in examples/data, which ./run.sh opens: the flatfile reads whole and
// holds exactly the values of the CSV written beside it.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "core/flatfile/flatfile.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// 2008-03-15 00:00:00 in seconds from 1966 (Python's datetime).
constexpr double kDayStart = 1331769600.0;

// The whole text has to be one number: from_chars skips no leading blanks and reports where it
// stopped, so an empty field, a sign it does not accept or a trailing character fails the check.
// The failure does not end the test, and the value parsed so far is still returned.
double Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// One CSV row: "2008-03-15Thh:mm:ss.000Z,bx,by,bz" as seconds from 1966 and three values.
std::vector<double> CsvRow(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  EXPECT_EQ(fields.size(), 4u) << line;
  EXPECT_TRUE(fields[0].starts_with("2008-03-15T") && fields[0].ends_with(".000Z")) << line;
  // The 11 characters of "2008-03-15T" come before the clock, and the 8 after them are hh:mm:ss.
  // 01:02:03 gives 3600 + 120 + 3, or 3723 s after kDayStart.
  const std::string_view clock = std::string_view(fields[0]).substr(11, 8);
  std::vector<double> row{kDayStart + Number(clock.substr(0, 2)) * 3600 + Number(clock.substr(3, 2)) * 60 +
                          Number(clock.substr(6, 2))};
  for (size_t k = 1; k < fields.size(); ++k) row.push_back(Number(fields[k]));
  return row;
}

TEST(ExampleData, MagnetometerDayFlatfileHoldsTheValuesOfItsCsv) {
  const std::filesystem::path folder = test::SourcePath("examples/data");
  FlatFilePtr file = flatfile_open_any((folder / "mag_day").string(), "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->format, FlatFileFormat::kCardHeader);
  const char* names[] = {"TIME", "BX", "BY", "BZ"};
  ASSERT_EQ(file->ncols(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(flatfile_column_name(file.get(), k), names[k]);
    EXPECT_EQ(flatfile_column_type(file.get(), k), k == 0 ? 'T' : 'D');
    EXPECT_EQ(flatfile_column_units(file.get(), k), k == 0 ? "s" : "nT");
  }
  // A day at 1 s less a gap of 45 minutes.
  EXPECT_EQ(flatfile_row_count(file.get()), 86400 - 45 * 60);

  std::ifstream csv(folder / "mag_day.csv", std::ios::binary);
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  EXPECT_EQ(line, "Time,Bx,By,Bz");
  int64_t rows = 0, missing = 0, gaps = 0;
  // One second before midnight, so that a first row at 00:00:00 is not counted as a gap.
  double previous_time = kDayStart - 1;
  while (std::getline(csv, line)) {
    const std::vector<double> expected = CsvRow(line);
    ASSERT_TRUE(flatfile_read_record(file.get())) << "the CSV has more rows, from " << line;
    // The comparison is exact, with no tolerance. ASSERT stops at the first differing row, where
    // EXPECT could report thousands.
    for (size_t k = 0; k < 4; ++k) ASSERT_EQ(flatfile_get_value(file.get(), k), expected[k]) << line;
    for (size_t k = 1; k < 4; ++k) missing += flatfile_is_missing(file.get(), k);
    // A jump counts once however long it is, so the 45 missing minutes must lie in one piece to
    // leave gaps at 1.
    if (expected[0] != previous_time + 1) ++gaps;
    previous_time = expected[0];
    ++rows;
  }
  // The loop follows the CSV, so only this extra read can show records left over in the flatfile.
  EXPECT_FALSE(flatfile_read_record(file.get())) << "the flatfile has more rows than the CSV";
  EXPECT_EQ(rows, flatfile_row_count(file.get()));
  EXPECT_EQ(gaps, 1);
  EXPECT_GT(missing, 0) << "some fill values";
  EXPECT_EQ(previous_time, kDayStart + 86399);
}

}  // namespace
}  // namespace tavlin
