// Opening and reading flatfiles of every form: card headers with epochs, column tables
// with and without their .HED and .ABS, virtual and merged flatfiles, PDS labels, files
// named in either case, and the failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/flatfile/flatfile.h"
#include "tests/core/flatfile/flatfile_test_support.h"

namespace tavlin {
namespace {

using test::Card;
using test::ColumnCard;
using test::DesLine;
using test::Doubles;
using test::WriteFileBytes;

// Time values of Python's datetime: seconds from 1966-01-01 to the instant.
constexpr double k1990 = 757382400.0;           // 1990-01-01 00:00:00
// The instant an EPOCH = J2000 card counts from, 32 s before the noon that J columns count from.
// The two must not be merged into one constant.
constexpr double k2000Minus32s = 1072958368.0;  // 2000-01-01 11:59:28
constexpr double kJ2000 = 1072958400.0;         // 2000-01-01 12:00:00

// A column table of one T and one D column in `dir`, with .HED and .ABS unless told not.
std::string WriteColumnTable(const test::TempDir& dir, const std::string& name, const std::string& data,
                             bool with_hed = true, bool with_abs = true) {
  // Both columns take 8 bytes, so a record is 16 bytes and the doubles in `data` are pairs of time
  // and value. An odd number of doubles leaves a partial record at the end.
  const std::string base = (dir / name).string();
  WriteFileBytes(base + ".DES", DesLine("time", "T", "s", 'T', 8) + DesLine("value", "V", "nT", 'D', 8));
  WriteFileBytes(base + ".DAT", data);
  if (with_hed) WriteFileBytes(base + ".HED", "header line\n");
  if (with_abs) WriteFileBytes(base + ".ABS", "");
  return base;
}

// Key cards are given as bare text and go through Card here, while column cards must come ready
// from ColumnCard. An empty key card is allowed, which the epoch test uses for a header without an
// EPOCH.
std::string CardHeaderText(const std::vector<std::string>& key_cards, const std::vector<std::string>& column_cards) {
  std::string text;
  for (const auto& card : key_cards) text += Card(card);
  text += Card("# NAME      UNITS     SOURCE                    TYPE  LOC");
  for (const auto& card : column_cards) text += card;
  return text + Card("END");
}

TEST(FlatFileOpen, RejectsBadModesAndWritingAList) {
  test::TempDir dir;
  const std::string base = WriteColumnTable(dir, "a", Doubles({1, 2}));
  // The mode has to match exactly: a capital letter, a trailing blank or a second letter is
  // refused by both ways of opening.
  for (const char* mode : {"rw", "x", "", "R", "r "}) {
    EXPECT_FALSE(flatfile_open(base, mode, 1)) << mode;
    EXPECT_FALSE(flatfile_open_any(base, mode)) << mode;
  }
  // The last argument picks the form, 1 for a column table and 2 for a card header; 3 names none.
  // A list of names can be opened for reading only, so "w" and "u" fail even though the file
  // itself exists.
  EXPECT_FALSE(flatfile_open(base, "r", 3));
  EXPECT_FALSE(flatfile_open_any(base + "," + base, "w"));
  EXPECT_FALSE(flatfile_open_any(base + "," + base, "u"));
  EXPECT_FALSE(flatfile_open_any((dir / "none").string(), "r"));
  EXPECT_FALSE(flatfile_open_any("", "r"));
}

TEST(FlatFileOpen, FailsWithoutItsDataFile) {
  test::TempDir dir;
  const std::string table = WriteColumnTable(dir, "table", "");
  // The table is written whole and then loses its .DAT, while the card header below never gets a
  // .ffd. The headers are good in both, so the missing data is the reason for each failure.
  std::filesystem::remove(table + ".DAT");
  const std::string card = (dir / "card").string();
  WriteFileBytes(card + ".ffh", CardHeaderText({"NCOLS = 1"}, {ColumnCard(1, "X", "", "", 'D')}));
  for (const std::string& base : {table, card}) {
    EXPECT_FALSE(flatfile_open_any(base, "r")) << base;
    EXPECT_FALSE(flatfile_open_any(base, "u")) << base;
    EXPECT_FALSE(flatfile_exists(base)) << base;
  }
  EXPECT_FALSE(flatfile_open(table, "r", 1));
  EXPECT_FALSE(flatfile_open(card, "r", 2));
  EXPECT_FALSE(flatfile_open(card, "r", 1)) << "another form's header is not read";
}

TEST(FlatFileOpen, ColumnTableWithoutHedOrAbsOpensOnlyThroughOpenAny) {
  test::TempDir dir;
  // Each table lacks just one of its two side files, so the test shows that either loss alone
  // stops flatfile_open with form 1. flatfile_open_any needs only the .DES and .DAT, and the two
  // doubles make one record of 16 bytes.
  const std::string no_hed = WriteColumnTable(dir, "nohed", Doubles({1, 2}), false, true);
  const std::string no_abs = WriteColumnTable(dir, "noabs", Doubles({3, 4}), true, false);
  for (const std::string& base : {no_hed, no_abs}) {
    EXPECT_FALSE(flatfile_open(base, "r", 1)) << base;
    FlatFilePtr file = flatfile_open_any(base, "r");
    ASSERT_TRUE(file) << base;
    EXPECT_EQ(file->ncols(), 2u);
    EXPECT_EQ(flatfile_row_count(file.get()), 1);
    EXPECT_EQ(flatfile_column_name(file.get(), 1), "V");
  }
}

TEST(FlatFileOpen, FindsFilesNamedInEitherCase) {
  test::TempDir dir;
  const std::string lower = (dir / "lower").string();
  WriteFileBytes(lower + ".des", DesLine("", "X", "", 'D', 8));
  WriteFileBytes(lower + ".dat", Doubles({5}));
  WriteFileBytes(lower + ".hed", "\n");
  WriteFileBytes(lower + ".abs", "");
  const std::string upper = (dir / "upper").string();
  WriteFileBytes(upper + ".FFH", CardHeaderText({"NCOLS = 1"}, {ColumnCard(1, "X", "", "", 'D')}));
  WriteFileBytes(upper + ".FFD", Doubles({6}));
  const std::string mixed = (dir / "Mixed").string();
  // Neither name matches "Mixed" in its case, and the header and the data differ from each other
  // too. The search must therefore ignore case in the whole file name, not only in the extension,
  // and do so separately for each file.
  WriteFileBytes((dir / "mIXED.Ffh").string(), CardHeaderText({"NCOLS = 1"}, {ColumnCard(1, "X", "", "", 'D')}));
  WriteFileBytes((dir / "MIXED.fFD").string(), Doubles({7}));
  struct Case {
    std::string base;
    FlatFileFormat format;
    double value;
  };
  for (const Case& c : {Case{lower, FlatFileFormat::kColumnTable, 5}, Case{upper, FlatFileFormat::kCardHeader, 6},
                        Case{mixed, FlatFileFormat::kCardHeader, 7}}) {
    FlatFilePtr file = flatfile_open_any(c.base, "r");
    ASSERT_TRUE(file) << c.base;
    EXPECT_EQ(file->format, c.format);
    ASSERT_TRUE(flatfile_read_record(file.get()));
    EXPECT_EQ(flatfile_get_value(file.get(), 0), c.value);
  }
}

TEST(FlatFileOpen, BackslashesInTheNameAreFolderSeparators) {
  test::TempDir dir;
  const std::string base = WriteColumnTable(dir, "slash", Doubles({1, 2}));
  std::string windows = base;
  // Every separator is turned, the folders' as well as the last, so the open succeeds only if the
  // whole path is turned back.
  std::replace(windows.begin(), windows.end(), '/', '\\');
  EXPECT_TRUE(flatfile_open_any(windows, "r"));
}

TEST(FlatFileRead, PartialLastRecordIsNotCounted) {
  test::TempDir dir;
  // Four doubles and 5 stray bytes make 37 bytes, which hold two records of 16. The row count and
  // the reading must both leave out the rest, or a third record would be made up from 5 bytes.
  const std::string base = WriteColumnTable(dir, "partial", Doubles({1, 2, 3, 4}) + "12345");
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(flatfile_row_count(file.get()), 2);
  EXPECT_EQ(test::ReadAllValues(file.get()), (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
}

TEST(FlatFileRead, EpochCardShiftsTimeColumnsButNotTheirText) {
  test::TempDir dir;
  struct Case {
    const char* epoch_card;
    double time_value;
  };
  // The same two files are rewritten for each case. Year 0000 shifts nothing, just like a header
  // without the card.
  for (const Case& c :
       {Case{"EPOCH = Y1990", k1990}, Case{"EPOCH = J2000", k2000Minus32s}, Case{"EPOCH = Y0000", 0}, Case{"", 0}}) {
    const std::string base = (dir / "epoch").string();
    WriteFileBytes(base + ".ffh", CardHeaderText({"NCOLS = 2", c.epoch_card}, {ColumnCard(1, "T", "s", "time", 'D'),
                                                                               ColumnCard(2, "V", "", "", 'D')}));
    WriteFileBytes(base + ".ffd", Doubles({0.0, 0.0}));
    FlatFilePtr file = flatfile_open_any(base, "r");
    ASSERT_TRUE(file) << c.epoch_card;
    EXPECT_EQ(flatfile_column_type(file.get(), 0), 'T');
    ASSERT_TRUE(flatfile_read_record(file.get()));
    EXPECT_EQ(flatfile_get_value(file.get(), 0), c.time_value) << c.epoch_card;
    // The text getter shows the number as stored, before the epoch is added: with EPOCH = Y1990
    // the value is 757382400 while the text stays 0.000000.
    EXPECT_EQ(flatfile_get_text(file.get(), 0), "0.000000");
    EXPECT_EQ(flatfile_get_value(file.get(), 1), 0.0) << "only time columns shift";
  }
}

TEST(FlatFileRead, J2000ColumnsAlwaysCountFromNoonOfJanuaryFirst2000) {
  test::TempDir dir;
  const std::string base = (dir / "j").string();
  // A column table has no EPOCH card, so the shift here comes from the type J alone. A stored 0
  // becomes 1072958400 in the J column, while the 5 in the T column beside it stays 5.
  WriteFileBytes(base + ".DES", DesLine("", "J", "s", 'J', 8) + DesLine("", "T", "s", 'T', 8));
  WriteFileBytes(base + ".DAT", Doubles({0.0, 5.0}));
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 0), kJ2000);
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 5.0);
  EXPECT_EQ(flatfile_is_missing(file.get(), 0), 0);
}

TEST(FlatFileRead, FillValuesCountAsMissing) {
  test::TempDir dir;
  // No record is written: the setters fill the record buffer and flatfile_is_missing looks at that
  // same buffer, so the limits can be tried without a file to read back.
  FlatFilePtr file = flatfile_open((dir / "fill").string(), "w", 1);
  ASSERT_TRUE(file);
  for (char type : {'D', 'I', 'R', 'A'}) flatfile_add_column(file.get(), "", std::string(1, type), "", type, 4, 0);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    size_t column;
    double value;
    const char* text;
    int missing;
  };
  for (const Case& c :
       {Case{0, 1e32, nullptr, 1}, Case{0, 9.99e31, nullptr, 0}, Case{0, inf, nullptr, 1}, Case{0, -inf, nullptr, 1},
        Case{0, -1e33, nullptr, 0}, Case{1, 2.147483e9, nullptr, 1}, Case{1, 2147482999, nullptr, 0},
        Case{2, 1e32, nullptr, 1}, Case{2, 9e31, nullptr, 0}, Case{3, 0, "?", 1}, Case{3, 0, "?  x", 0},
        Case{3, 0, " ?", 0}, Case{3, 0, "??", 0}, Case{3, 0, "", 0}}) {
    if (c.text) {
      ASSERT_TRUE(flatfile_set_text(file.get(), c.column, c.text));
    } else {
      ASSERT_TRUE(flatfile_set_value(file.get(), c.column, c.value));
    }
    EXPECT_EQ(flatfile_is_missing(file.get(), c.column), c.missing)
        << c.column << " " << c.value << " " << (c.text ? c.text : "");
  }
  // Index 4 is one past the last of the four columns. The getters answer it, and a null file, with
  // a neutral result instead of failing: -1, 0 or no text. A 0 from flatfile_get_value therefore
  // does not tell a bad index from a stored zero.
  EXPECT_EQ(flatfile_is_missing(file.get(), 4), -1);
  EXPECT_EQ(flatfile_is_missing(nullptr, 0), -1);
  EXPECT_EQ(flatfile_get_value(file.get(), 4), 0);
  EXPECT_FALSE(flatfile_get_text(file.get(), 4));
  EXPECT_FALSE(flatfile_column_name(file.get(), 4));
  EXPECT_FALSE(flatfile_column_units(nullptr, 0));
  EXPECT_EQ(flatfile_column_type(file.get(), 4), 0);
}

TEST(FlatFileRead, TextColumnValueStopsAtTheColumnEnd) {
  test::TempDir dir;
  const std::string base = (dir / "text").string();
  WriteFileBytes(base + ".DES", DesLine("", "A", "", 'A', 4) + DesLine("", "B", "", 'A', 4));
  // The two columns touch, and the digits of B fill its 4 bytes up to the end of the 8-byte
  // record. No blank or zero byte ends the number, so the conversion has to stop by the column's
  // size.
  WriteFileBytes(base + ".DAT", std::string("12  3456"));
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 0), 12);
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 3456);
}

// Two members listed with Windows line ends, one in another case, a blank line and a
// member that does not exist; the first ends in a partial record.
std::string WriteVirtual(const test::TempDir& dir) {
  const std::string base = (dir / "virt").string();
  WriteFileBytes(base + ".DES", DesLine("", "T", "s", 'T', 8) + DesLine("", "V", "", 'D', 8));
  // This mark in the .HED makes the table virtual: the .DES still describes the records, but the
  // .DAT holds a list of base names instead of data. The members here have only a .DAT and take
  // their layout from this .DES.
  WriteFileBytes(base + ".HED", "TYPE=WTSU/KSRL-VIRTUAL-FF-1.0\r\n");
  WriteFileBytes(base + ".ABS", "");
  WriteFileBytes((dir / "one.DAT").string(), Doubles({1, 10, 2, 20}) + "partial");
  WriteFileBytes((dir / "two.dat").string(), Doubles({3, 30, 4, 40, 5, 50}));
  WriteFileBytes(base + ".DAT", (dir / "one").string() + "\r\n\r\n" + (dir / "missing").string() + "\r\n" +
                                    (dir / "TWO").string() + "\r\n");
  return base;
}

TEST(FlatFileVirtual, CountsAndReadsEveryMemberInListOrder) {
  test::TempDir dir;
  FlatFilePtr file = flatfile_open_any(WriteVirtual(dir), "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FlatFileKind::kVirtual);
  // The first member gives 2 records, its 7 stray bytes being dropped, and the second gives 3. The
  // blank line and the missing member add nothing and do not fail the open.
  EXPECT_EQ(flatfile_row_count(file.get()), 5);
  EXPECT_EQ(test::ReadAllValues(file.get()),
            (std::vector<std::vector<double>>{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}));
  EXPECT_EQ(file->current_record, 5);
  // Record numbers start at 0 and run through all members, so 3 is the second record of the second
  // member. The seek to 0 afterwards has to go back to the member already read through.
  ASSERT_TRUE(flatfile_seek(file.get(), 3));
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 40);
  ASSERT_TRUE(flatfile_seek(file.get(), 0));
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 10);
  EXPECT_FALSE(flatfile_seek(file.get(), 6));
  EXPECT_FALSE(flatfile_write_record(file.get()));

  // Five records are asked for from number 1, but only four are left, so the last place keeps its
  // -1. The list has one pointer for two columns: columns past its end are not delivered.
  ASSERT_TRUE(flatfile_seek(file.get(), 1));
  std::vector<double> times(5, -1);
  const std::vector<double*> columns = {times.data()};
  EXPECT_EQ(flatfile_read_values(file.get(), 5, columns, 1e99), 4);
  EXPECT_EQ(times, (std::vector<double>{2, 3, 4, 5, -1})) << "the partial record is no part of the run";
}

TEST(FlatFileVirtual, MembersListedWithoutFolderAreFoundBesideTheList) {
  test::TempDir dir;
  const std::string base = WriteVirtual(dir);
  // The names carry no folder, so they are looked for in the folder of the virtual flatfile and
  // not in the working directory. The last one also has no line end.
  WriteFileBytes(base + ".DAT", "one\ntwo");
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(flatfile_row_count(file.get()), 5);
}

TEST(FlatFileVirtual, NoUsableMemberFailsTheOpen) {
  test::TempDir dir;
  const std::string base = WriteVirtual(dir);
  // A virtual flatfile may lose some members but not all of them; with none left the open fails
  // instead of giving an empty file.
  WriteFileBytes(base + ".DAT", "\n" + (dir / "missing").string() + "\n");
  EXPECT_FALSE(flatfile_open_any(base, "r"));
}

TEST(FlatFileMerged, SkipsMembersOfAnotherLayoutAndReadsOnAcrossTheRest) {
  test::TempDir dir;
  // The first name sets the layout that the later ones are measured against: T and V, both of 8
  // bytes.
  const std::string first = WriteColumnTable(dir, "first", Doubles({1, 10, 2, 20}));
  const std::string wider = (dir / "wider").string();
  WriteFileBytes(wider + ".DES",
                 DesLine("", "T", "s", 'T', 8) + DesLine("", "V", "", 'D', 8) + DesLine("", "W", "", 'D', 8));
  WriteFileBytes(wider + ".DAT", Doubles({7, 7, 7}));
  const std::string renamed = (dir / "renamed").string();
  WriteFileBytes(renamed + ".DES", DesLine("", "T", "s", 'T', 8) + DesLine("", "X", "", 'D', 8));
  WriteFileBytes(renamed + ".DAT", Doubles({8, 8}));
  // Another form with the same layout counts: names, sizes and types are what matter.
  const std::string card = (dir / "card").string();
  // Its units and sources are empty where those of the first file are not, and still it counts as
  // the same layout.
  WriteFileBytes(card + ".ffh",
                 CardHeaderText({"NCOLS = 2"}, {ColumnCard(1, "T", "", "", 'T'), ColumnCard(2, "V", "", "", 'D')}));
  WriteFileBytes(card + ".ffd", Doubles({3, 30}));
  // The blanks around the commas must be trimmed for the names to be found. Of the five, the
  // wider, the missing and the renamed one are left out without failing the open, so 2 + 1 records
  // remain.
  const std::string names =
      first + " , " + wider + "," + (dir / "missing").string() + "," + renamed + ",  " + card + " ";
  FlatFilePtr file = flatfile_open_any(names, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FlatFileKind::kMerged);
  EXPECT_EQ(flatfile_row_count(file.get()), 3);
  EXPECT_EQ(test::ReadAllValues(file.get()), (std::vector<std::vector<double>>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_FALSE(flatfile_read_record(file.get()));
}

TEST(FlatFileMerged, SameLayoutComparesNamesSizesTypesAndOnlyWhenAskedSortFlags) {
  struct Column {
    const char* name;
    char type;
    int size;
    int sort;
  };
  // Builds the columns in memory only, with no file behind them. Sources and units are alike
  // throughout, so a difference between two layouts can come only from the four fields of Column.
  auto layout = [](std::initializer_list<Column> columns) {
    auto file = std::make_unique<FlatFile>();
    for (const Column& c : columns)
      flatfile_add_column(file.get(), "any source", c.name, "any", c.type, c.size, c.sort);
    return file;
  };
  // The size 0 of T is replaced by the size of its type, which is why a D of size 0 differs from
  // it in type only. The text size 5 is rounded up to 8, so it equals 8 but not 12.
  const auto base = layout({{"T", 'T', 0, 1}, {"L", 'A', 5, 0}});
  struct Case {
    FlatFilePtr other;
    bool same, same_with_sort;
    const char* why;
  };
  Case cases[] = {
      {layout({{"T", 'T', 0, 1}, {"L", 'A', 8, 0}}), true, true, "text sizes round to the same 8"},
      {layout({{"T", 'T', 0, 0}, {"L", 'A', 5, 0}}), true, false, "another sort flag"},
      {layout({{"T", 'T', 0, 1}, {"M", 'A', 5, 0}}), false, false, "another name"},
      {layout({{"T", 'T', 0, 1}, {"L", 'A', 12, 0}}), false, false, "another size"},
      {layout({{"T", 'D', 0, 1}, {"L", 'A', 5, 0}}), false, false, "another type of the same size"},
      {layout({{"T", 'T', 0, 1}}), false, false, "fewer columns"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flatfile_same_layout(*base, *c.other, false), c.same) << c.why;
    EXPECT_EQ(flatfile_same_layout(*base, *c.other, true), c.same_with_sort) << c.why;
  }
}

TEST(FlatFileMerged, AVirtualFirstNameContributesAllItsMembers) {
  test::TempDir dir;
  const std::string last = WriteColumnTable(dir, "last", Doubles({6, 60}));
  // The virtual file's five records come first and the plain one's follows, so {6, 60} is row 5.
  // The kind is merged, although the first name alone would open as virtual.
  FlatFilePtr file = flatfile_open_any(WriteVirtual(dir) + "," + last, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FlatFileKind::kMerged);
  EXPECT_EQ(flatfile_row_count(file.get()), 6);
  const auto rows = test::ReadAllValues(file.get());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5], (std::vector<double>{6, 60}));
}

TEST(FlatFileRead, BulkReadMatchesTheRecordGettersAcrossMembers) {
  test::TempDir dir;
  // The 1e32 is a fill value. The bulk read must replace it by its last argument, here 1e99, while
  // the record getters would return it as stored.
  const std::string first = WriteColumnTable(dir, "first", Doubles({1, 10, 2, 1e32}));
  const std::string second = WriteColumnTable(dir, "second", Doubles({3, 30, 4, 40, 5, 50}));
  FlatFilePtr file = flatfile_open_any(first + "," + second, "r");
  ASSERT_TRUE(file);
  std::vector<double> times(6, -1), values(6, -1);
  const std::vector<double*> columns = {times.data(), values.data()};
  // One record is taken singly first, so the bulk read has to go on from record 1: it takes the
  // last record of the first file and two of the second in one call.
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_read_values(file.get(), 3, columns, 1e99), 3);
  EXPECT_EQ(times, (std::vector<double>{2, 3, 4, -1, -1, -1}));
  EXPECT_EQ(values, (std::vector<double>{1e99, 30, 40, -1, -1, -1}));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 40) << "the buffer holds the last record read";
  EXPECT_EQ(file->current_record, 4);
  // A count this large must be cut to the one record left before it is multiplied by a record
  // size, which would overflow. The outputs are filled from their start again on each call, so the
  // record lands in times[0].
  EXPECT_EQ(flatfile_read_values(file.get(), std::numeric_limits<int64_t>::max(), columns, 1e99), 1);
  EXPECT_EQ(times[0], 5);
  EXPECT_EQ(flatfile_read_values(file.get(), 10, columns, 1e99), 0);
}

// Every column type, fill values and odd values in every column, and a record count that
// leaves a tail after each group of four records.
std::string WriteEveryType(const test::TempDir& dir, int records) {
  const std::string base = (dir / "types").string();
  FlatFilePtr file = flatfile_open(base, "w", 1);
  const char types[] = {'T', 'D', 'D', 'D', 'I', 'R', 'A', 'J', 'D', 'X'};
  for (char type : types) flatfile_add_column(file.get(), "", std::string(1, type) + "col", "", type, 6, 0);
  flatfile_write_columns(file.get());
  // Values on both sides of the fill limit, both infinities, a NaN, a negative zero and a large
  // negative number: the ones on which a fast bulk conversion could most easily part from the
  // getters.
  const double odd[] = {1e32, -HUGE_VAL, HUGE_VAL, std::nan(""), -0.0, 9.99e31, -1e300};
  for (int r = 0; r < records; ++r) {
    for (size_t k = 0; k < file->ncols(); ++k) {
      // Spreads the cases over records and columns: 0 to 6 pick an odd value, 7 to 9 a plain one
      // and 10 the fill value. Since 7 and 11 have no common factor, any 11 records in a row take
      // a column through all the cases. Record 1 of column 1 gives (7 + 3) % 11 = 10, a missing
      // value.
      const int pick = (r * 7 + static_cast<int>(k) * 3) % 11;
      if (file->columns[k].type == 'A') {
        flatfile_set_text(file.get(), k, pick < 2 ? "?" : std::to_string(r * 0.5));
      } else if (pick == 10) {
        flatfile_set_missing(file.get(), k);
      } else {
        flatfile_set_value(file.get(), k, pick < 7 ? odd[pick] : r * 1.25 - k);
      }
    }
    flatfile_write_record(file.get());
  }
  flatfile_close(file, kFlatFileAll);
  return base;
}

TEST(FlatFileRead, BulkReadOfEveryTypeMatchesTheGetters) {
  test::TempDir dir;
  // Five groups of four and a tail of three, 23 records, so that grouped and single conversion
  // both run.
  const int records = 4 * 5 + 3;
  const std::string base = WriteEveryType(dir, records);
  // Expected: the getters and the fill test, record by record.
  std::vector<std::vector<double>> expected(10);
  {
    FlatFilePtr file = flatfile_open_any(base, "r");
    ASSERT_TRUE(file);
    while (flatfile_read_record(file.get())) {
      for (size_t k = 0; k < 10; ++k) {
        // Missing values are put as 1e99, the same number the bulk reads below are given as their
        // fill, so the two results can be compared directly.
        expected[k].push_back(flatfile_is_missing(file.get(), k) ? 1e99 : flatfile_get_value(file.get(), k));
      }
    }
  }
  ASSERT_EQ(expected[0].size(), size_t{records});
  // The bytes are compared because == would take -0.0 and 0.0 for equal. NaNs are let through
  // whatever their bits, since == never holds for them.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
  // All columns, a group of four with one left out, and a read that starts inside a block.
  for (const std::vector<size_t>& wanted :
       {std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<size_t>{0, 1, 3, 8}, std::vector<size_t>{2}}) {
    for (int64_t skip : {0, 1, 5}) {
      FlatFilePtr file = flatfile_open_any(base, "r");
      ASSERT_TRUE(flatfile_seek(file.get(), skip));
      // The outputs start at -7 so that places the read leaves out stand apart from the expected
      // values.
      std::vector<std::vector<double>> got(10, std::vector<double>(records, -7));
      std::vector<double*> outputs(10, nullptr);
      // A null pointer leaves its column out. In the second set, columns 0, 1 and 3 are wanted and
      // 2 is not, so a group of neighbouring columns cannot be converted as one.
      for (size_t k : wanted) outputs[k] = got[k].data();
      // All 23 records are asked for whatever the start, so the count must be cut to those left:
      // 22 after a skip of 1 and 18 after 5.
      EXPECT_EQ(flatfile_read_values(file.get(), records, outputs, 1e99), records - skip);
      for (size_t k : wanted) {
        for (int64_t r = 0; r < records - skip; ++r) {
          EXPECT_PRED2(same, got[k][r], expected[k][r + skip]) << "column " << k << " record " << r + skip;
        }
      }
    }
  }
}

TEST(FlatFileRead, SeeksAndReadsBeyondTwoGigabytes) {
  test::TempDir dir;
  const std::string base = WriteColumnTable(dir, "big", "");
  // 201326592 records of 16 bytes. The 3 is a 64-bit number because shifting a plain int this far
  // would overflow.
  const int64_t records = (int64_t{3} << 30) / 16;  // a sparse 3 GiB data file
  // Lengthens the empty file without writing to it; the added part reads as zero bytes.
  ASSERT_EQ(::truncate((base + ".DAT").c_str(), records * 16), 0);
  // Two before the end, at byte 3221225440, which a signed 32-bit offset cannot hold. The record
  // after it stays untouched, so the test can also see that the write went no further.
  const int64_t far = records - 2;
  {
    // Mode "u" changes records in place: the file keeps its length and its other records. The
    // block ends with the close, so the new values are read back through a separate open.
    FlatFilePtr file = flatfile_open_any(base, "u");
    ASSERT_TRUE(file);
    EXPECT_EQ(flatfile_row_count(file.get()), records);
    ASSERT_TRUE(flatfile_seek(file.get(), far));
    flatfile_set_value(file.get(), 0, 123.0);
    flatfile_set_value(file.get(), 1, 456.0);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  ASSERT_TRUE(flatfile_seek(file.get(), far));
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 456.0);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 0.0);
  EXPECT_FALSE(flatfile_read_record(file.get()));
}

TEST(FlatFilePdsLabel, PlacesColumnsFromTheRecordStart) {
  test::TempDir dir;
  const std::string base = (dir / "pds").string();
  WriteFileBytes(base + ".lbl",
                 "PDS_VERSION_ID = PDS3\r\n"
                 "RECORD_BYTES = 40\r\n"
                 "^TABLE = \"PDS.DAT\"\r\n"
                 "OBJECT = TABLE\r\n"
                 "  COLUMNS = 3\r\n"
                 "  OBJECT = COLUMN\r\n"
                 "    NAME = \"TIME\"\r\n    UNITS = \"s\"\r\n    DATA_TYPE = TIME\r\n    BYTES = 8\r\n"
                 "    DESCRIPTION = \"Seconds of the sample\"\r\n"
                 "  END_OBJECT = COLUMN\r\n"
                 "  OBJECT = COLUMN\r\n"
                 "    NAME = BX\r\n    UNITS = nT\r\n    DATA_TYPE = FLOAT\r\n    BYTES = 4\r\n"
                 "    SORT_ORDER = 1\r\n    DESCRIPTION = \"\r\n    Field along X\"\r\n"
                 "  END_OBJECT = COLUMN\r\n"
                 "  OBJECT = COLUMN\r\n"
                 "    NAME = LABEL\r\n    UNITS = \"\"\r\n    DATA_TYPE = ASCII\r\n    BYTES = 5\r\n"
                 "  END_OBJECT = COLUMN\r\n"
                 "END_OBJECT = TABLE\r\nEND\r\n");
  char bx[4];
  StoreBigEndian(-1.5f, bx);
  // The record is 8 bytes of time, 4 of float, 8 of text and 20 of padding, which makes the 40 of
  // RECORD_BYTES. The label gives LABEL 5 bytes, but the text takes 8 in the record.
  WriteFileBytes(base + ".dat", Doubles({42.0}) + std::string(bx, 4) + "ab      " + std::string(40 - 20, 'z'));
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->format, FlatFileFormat::kPdsLabel);
  ASSERT_EQ(file->ncols(), 3u);
  EXPECT_EQ(file->recl, 40) << "RECORD_BYTES when longer than the columns";
  EXPECT_EQ(flatfile_row_count(file.get()), 1);
  struct Expected {
    const char* name;
    const char* units;
    const char* source;
    char type;
    int64_t loc;
    int sort;
  };
  // The places follow from the sizes before them: BX starts at 8 after the time, and LABEL at 8 +
  // 4 = 12.
  const Expected columns[] = {{"TIME", "s", "Seconds of the sample", 'T', 0, 0},
                              {"BX", "nT", "Field along X\"", 'R', 8, 1},
                              {"LABEL", "", "", 'A', 12, 0}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(file->columns[k].name, columns[k].name);
    EXPECT_EQ(file->columns[k].units, columns[k].units) << k;
    EXPECT_EQ(file->columns[k].source, columns[k].source) << k;
    EXPECT_EQ(file->columns[k].type, columns[k].type);
    EXPECT_EQ(file->columns[k].loc, columns[k].loc);
    EXPECT_EQ(file->columns[k].sort, columns[k].sort);
  }
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 0), 42.0);
  EXPECT_EQ(flatfile_get_value(file.get(), 1), -1.5);
  EXPECT_EQ(flatfile_get_text(file.get(), 2), "ab      ");
  EXPECT_FALSE(flatfile_open_any(base, "u")) << "read only";
}

TEST(FlatFilePdsLabel, FailsWithoutPointerColumnsOrAColumnsTypeAndBytes) {
  test::TempDir dir;
  const std::string base = (dir / "pds").string();
  WriteFileBytes(base + ".DAT", std::string(16, '\0'));
  // A complete column, so the labels that use it fail for what is around it: no pointer, no
  // COLUMNS, or a COLUMNS of 2 with one column given. The last two labels write out their own
  // column, without a type and without a size.
  const std::string column = "OBJECT = COLUMN\nNAME = A\nDATA_TYPE = REAL\nBYTES = 4\nEND_OBJECT = COLUMN\n";
  for (const std::string& label : std::vector<std::string>{
           "RECORD_BYTES = 8\nOBJECT = TABLE\nCOLUMNS = 1\n" + column, "^TABLE = X\nOBJECT = TABLE\n" + column,
           "^TABLE = X\nCOLUMNS = 2\n" + column, "^TABLE = X\nCOLUMNS = 1\nOBJECT = COLUMN\nNAME = A\nBYTES = 4\n",
           "^TABLE = X\nCOLUMNS = 1\nOBJECT = COLUMN\nNAME = A\nDATA_TYPE = REAL\n"}) {
    WriteFileBytes(base + ".LBL", label);
    EXPECT_FALSE(flatfile_open_any(base, "r")) << label;
  }
}

TEST(FlatFilePdsLabel, KeysAColumnLacksAreNotTakenFromTheNext) {
  test::TempDir dir;
  const std::string base = (dir / "pds").string();
  WriteFileBytes(base + ".DAT", std::string(24, '\0'));
  // A has no UNITS, SORT_ORDER or DESCRIPTION, but B right after it has all three. A search for
  // A's keys that ran on past its END_OBJECT would give A the units km and the sort flag 2.
  WriteFileBytes(base + ".LBL",
                 "^TIME_SERIES = X\nCOLUMNS = 2\n"
                 "OBJECT = COLUMN\nNAME = A\nDATA_TYPE = REAL\nBYTES = 4\nEND_OBJECT = COLUMN\n"
                 "OBJECT = COLUMN\nNAME = B\nUNITS = km\nDATA_TYPE = DOUBLE\nBYTES = 8\n"
                 "SORT_ORDER = 2\nDESCRIPTION = Second\nEND_OBJECT = COLUMN\n");
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->recl, 12) << "no RECORD_BYTES: the columns' sizes";
  // The 24 bytes of data divide into records of 4 + 8 = 12, which gives two.
  EXPECT_EQ(flatfile_row_count(file.get()), 2);
  EXPECT_EQ(file->columns[0].units, "");
  EXPECT_EQ(file->columns[0].sort, 0);
  EXPECT_EQ(file->columns[0].type, 'R');
  EXPECT_EQ(file->columns[1].units, "km");
  EXPECT_EQ(file->columns[1].type, 'D');
  EXPECT_EQ(file->columns[1].loc, 4);
  EXPECT_EQ(file->columns[1].source, "Second");
}

TEST(FlatFileFiles, ExistsAndDeleteRemoveOnlyWholeColumnTables) {
  test::TempDir dir;
  EXPECT_FALSE(flatfile_exists((dir / "none").string()));
  EXPECT_FALSE(flatfile_delete((dir / "none").string()));
  const std::string table = WriteColumnTable(dir, "table", Doubles({1, 2}));
  EXPECT_TRUE(flatfile_exists(table));
  EXPECT_TRUE(flatfile_delete(table));
  // All four files of the table have to be gone, the .HED and .ABS as well as the .DES and .DAT.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  const std::string card = (dir / "card").string();
  WriteFileBytes(card + ".ffh", CardHeaderText({"NCOLS = 1"}, {ColumnCard(1, "X", "", "", 'D')}));
  WriteFileBytes(card + ".ffd", Doubles({1}));
  EXPECT_TRUE(flatfile_exists(card));
  // The refusal must come before anything is removed, as both files of the card header are still
  // there afterwards.
  EXPECT_FALSE(flatfile_delete(card)) << "a card header has no .DAT";
  EXPECT_TRUE(std::filesystem::exists(card + ".ffh"));
  EXPECT_TRUE(std::filesystem::exists(card + ".ffd"));
}

TEST(FlatFileClose, PartialMasksKeepTheRecordAndAllFourFreeIt) {
  test::TempDir dir;
  const std::string base = (dir / "close").string();
  FlatFilePtr file = flatfile_open(base, "w", 1);
  ASSERT_TRUE(file);
  file->stamp = test::FixedStamp;
  flatfile_add_column(file.get(), "", "V", "", 'D', 0, 0);
  ASSERT_TRUE(flatfile_write_columns(file.get()));
  EXPECT_EQ(file->open_mask & kFlatFileAll, kFlatFileAll);
  // Closing only some parts leaves the object alive with its data and .HED open, so records can
  // still be written. Only the close that takes the last parts frees it and empties the pointer,
  // after which another close returns false.
  ASSERT_TRUE(flatfile_close(file, kFlatFileHeader | kFlatFileAbstract));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->open_mask & kFlatFileAll, kFlatFileData | kFlatFileHed);
  flatfile_set_value(file.get(), 0, 1);
  ASSERT_TRUE(flatfile_write_record(file.get()));
  // Writing does not clear the record buffer, so the second call writes the same value again and
  // the file has two rows.
  ASSERT_TRUE(flatfile_write_record(file.get()));
  ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  EXPECT_FALSE(file);
  EXPECT_FALSE(flatfile_close(file, kFlatFileAll));
  const std::string hed = test::ReadFileBytes(base + ".HED");
  // The last 9 characters are the two counts and the line end. The 2 can be known only once the
  // records are written, so the .HED has to be still open at the final close; closing it earlier
  // would lose the count.
  EXPECT_EQ(hed.substr(hed.size() - 9), "  1    2\n") << "NCOLS and the final NROWS";
}

}  // namespace
}  // namespace tavlin
