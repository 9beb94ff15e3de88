/*
 * Exercises the loading of flatfiles and PDS tables from end to end, plus some text-file and
 * failed-allocation cases, on files written on the spot and on shared samples. A typical test
 * opens a path through LoadingHarness, calls ReadColumnNames to make the fields, then LoadData to
 * fill them, in that order, and compares the values; both calls return 1 on success and 0 on
 * failure. The harness carries the state the steps share: flag values, remembered columns,
 * simulated cancels and the prompts shown, which pile up across the data sets opened with it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/flatfile/flatfile.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FieldNames;
using test::Loaded;
using test::LoadingHarness;

// The two flags default to false, so most rows can be written with four values. A set flag wins
// over the number beside it, which is then not written. The text is a borrowed pointer and must
// outlive the row; the tests pass literals.
struct Row {
  double time, value;
  int count;
  const char* text;
  bool missingValue = false, missingCount = false;
};

// A column-table flatfile of a time, a double, an integer and a text column.
std::string WriteFlatfile(const std::filesystem::path& dir, const std::vector<Row>& rows) {
  // The path carries no extension. It is also what the function returns, so callers append ".DES"
  // before they open the flatfile.
  const std::string base = (dir / "mag").string();
  FlatFilePtr file = flatfile_open(base, "w", 1);
  flatfile_add_column(file.get(), "", "TIME", "UTC", 'T', 8, 1);
  flatfile_add_column(file.get(), "", "BX", "nT", 'D', 8, 0);
  flatfile_add_column(file.get(), "", "COUNT", "", 'I', 4, 0);
  flatfile_add_column(file.get(), "", "LABEL", "", 'A', 4, 0);
  // The header is written while nrows holds the full row count, and nrows goes back to zero before
  // the first record is written. Keep both assignments on their own side of the header call.
  file->nrows = static_cast<int64_t>(rows.size());
  flatfile_write_header(file.get());
  flatfile_write_columns(file.get());
  file->nrows = 0;
  for (const Row& row : rows) {
    flatfile_set_value(file.get(), 0, row.time);
    // The column numbers here follow the order of the flatfile_add_column calls, from 0 for TIME
    // to 3 for LABEL. Adding or moving a column means renumbering these calls.
    if (row.missingValue) {
      flatfile_set_missing(file.get(), 1);
    } else {
      flatfile_set_value(file.get(), 1, row.value);
    }
    if (row.missingCount) {
      flatfile_set_missing(file.get(), 2);
    } else {
      flatfile_set_value(file.get(), 2, row.count);
    }
    flatfile_set_text(file.get(), 3, row.text);
    flatfile_write_record(file.get());
  }
  // The file is closed before the path is handed back, so a test reads a finished flatfile and not
  // one still open for writing.
  flatfile_close(file, kFlatFileAll);
  return base;
}

TEST(ReadFlatfileData, FillValuesAndFlagValuesBecomeUndefined) {
  test::TempDir dir;
  // The rows cover four cases: plain values, flag values, fill values from the missing flags, and
  // negative or unreadable entries. The zeros beside the missing flags never reach the file.
  const std::string base = WriteFlatfile(
      dir.path(),
      {{1e9, 1.5, 7, "3.5"}, {1e9 + 1, -999, 9999, "?"}, {1e9 + 2, 0, 0, "0", true, true}, {1e9 + 3, 2.5, -3, "N/A"}});
  LoadingHarness h;
  // Two flags go in one string, separated by a space. In the second row -999 voids BX and 9999
  // voids COUNT.
  h.options.FlagValues = "-999 9999";
  auto data = h.Open(base + ".DES", 2);
  ASSERT_EQ(data->FileType, kFileTypeDescription);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // The number given to Open comes back as the prefix of the names, here "2:"; a data set opened
  // without a number has plain names.
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"2:TIME", "2:BX", "2:COUNT", "2:LABEL"}));
  EXPECT_EQ(data->Fields[0]->Type, 0);
  EXPECT_EQ(data->Fields[2]->Type, 1);
  EXPECT_EQ(data->Fields[2]->StorageCode, 'I');
  EXPECT_EQ(data->Fields[1]->Units, "nT");
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  const double U = kUndefinedValue;
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1e9, 1e9 + 1, 1e9 + 2, 1e9 + 3}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{1.5, U, U, 2.5}));
  EXPECT_EQ(Loaded(*data->Fields[2]), (std::vector<double>{7, U, U, -3}));
  // Text is read as a number where it can be. "0" must stay a real zero, while "?" and "N/A" hold
  // no number and become undefined.
  EXPECT_EQ(Loaded(*data->Fields[3]), (std::vector<double>{3.5, U, 0, U}));  // "3.5", "?", "0", "N/A"
  // Undefined values are an ordinary result, so the load must not prompt about them.
  EXPECT_TRUE(h.prompter.texts().empty());
}

TEST(ReadFlatfileData, CancelKeepsTheRecordsReadAndFailuresAreReported) {
  test::TempDir dir;
  std::vector<Row> rows;
  // The row count sets the distance between progress checks: 250 / 100 gives a step of 2, just as
  // 2278 / 100 gives 22 in the PDS cancel test below.
  for (int i = 0; i < 250; ++i) rows.push_back({static_cast<double>(i), i * 0.5, i, "a"});
  const std::string base = WriteFlatfile(dir.path(), rows);
  LoadingHarness h;
  h.progress.CancelAtCheck(2);
  auto data = h.Open(base + ".DES");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // A confirmed cancel still counts as a successful load, so the result is 1 and the records read
  // so far stay usable.
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 4);  // checks at records 2 and 4 (step 2)
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{0, 0.5, 1, 1.5}));
  EXPECT_EQ(h.progress.lower(), 1);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Cancel data read?"});

  // This file was never written. Both calls fail and both report it, so the message is expected
  // twice, after the cancel prompt already held by the same harness. The message names the path
  // without its extension.
  auto missing = h.Open((dir / "none.ffh").string());
  EXPECT_EQ(missing->ReadColumnNames(h.services, false), 0);
  EXPECT_EQ(missing->LoadData(h.services, "", -1, -1), 0);
  const std::string expected = "Unable to open flatfile " + (dir / "none").string();
  EXPECT_EQ(h.prompter.texts(), (std::vector<std::string>{"Cancel data read?", expected, expected}));
}

// Enough records for several worker threads, each with its own open flatfile.
TEST(ReadFlatfileData, ManyRecordsReadOnSeveralThreads) {
  test::TempDir dir;
  std::vector<Row> rows;
  // Multiples of 7, record 0 included, hold the flag value in COUNT. BX is never negative, so the
  // flag cannot touch it, and halves of integers are exact in a double, which allows an exact
  // comparison below.
  for (int i = 0; i < 200'000; ++i) rows.push_back({static_cast<double>(i), i * 0.5, i % 7 == 0 ? -999 : i, "a"});
  const std::string base = WriteFlatfile(dir.path(), rows);
  LoadingHarness h;
  h.options.FlagValues = "-999";
  auto data = h.Open(base + ".DES");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  ASSERT_EQ(data->RecordCount, 200'000);
  // Mismatches are counted and checked once, so a broken load gives one failure and not thousands.
  // Comparing by index also proves that records read by different threads land in file order. The
  // undefined value can be compared with != because it equals itself, unlike a NaN.
  int64_t wrong = 0;
  for (int i = 0; i < 200'000; ++i) {
    wrong += data->Fields[1]->Values()[i] != i * 0.5;
    wrong += data->Fields[2]->Values()[i] != (i % 7 == 0 ? kUndefinedValue : i);
  }
  EXPECT_EQ(wrong, 0);
}

// Linux paths run far past the 260 characters of older systems.
TEST(ReadFlatfileData, FlatfileDeepInFolders) {
  test::TempDir dir;
  std::filesystem::path folder = dir.path();
  while (folder.string().size() < 300) folder /= "a_rather_long_folder_name_of_a_mission_archive";
  // The loop has stretched the path to at least 300 characters, so the file inside it lies well
  // past the old limit. The nested levels do not exist yet and are made in one call.
  std::filesystem::create_directories(folder);
  const std::string base = WriteFlatfile(folder, {{1, 10, 1, "a"}, {2, 20, 2, "b"}});
  LoadingHarness h;
  auto data = h.Open(base + ".DES");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{10, 20}));
}

TEST(ReadFlatfileData, FirstSkipsRecordsAndReloadKeepsTheBuffers) {
  test::TempDir dir;
  const std::string base = WriteFlatfile(dir.path(), {{1, 10, 1, "a"}, {2, 20, 2, "b"}, {3, 30, 3, "c"}});
  LoadingHarness h;
  auto data = h.Open(base + ".DES");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  // The loaded values are overwritten with -1, so that a slot the next load leaves alone can be
  // told from one it fills again.
  std::fill(data->Fields[1]->Values(), data->Fields[1]->Values() + 3, -1.0);
  const double* buffer = data->Fields[1]->Values();
  // Starting at record 1 leaves slot 0 with its -1, while 20 and 30 return to slots 1 and 2:
  // records keep their own index and are not moved to the front. The unchanged pointer shows that
  // the buffer was reused.
  ASSERT_EQ(data->LoadData(h.services, "", 1, 3), 1);
  EXPECT_EQ(data->Fields[1]->Values(), buffer);
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{-1, 20, 30}));
}

// The real PDS samples; expected values from the shared fixtures' MANIFEST.md, times
// converted with Python's datetime.
TEST(ReadFlatfileData, RealPds3AsciiTable) {
  LoadingHarness h;
  auto data = h.Open(test::SharedFixture("pds3/vg2_pls_ele_mom/ELE_MOM.LBL"));
  ASSERT_EQ(data->FileType, kFileTypePds3);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"TIME", "ELE_DEN", "ELE_TEMP"}));
  EXPECT_EQ(data->Fields[0]->Type, 0);
  EXPECT_EQ(data->Fields[1]->ColumnIndex, 2);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 2278);
  const auto time = Loaded(*data->Fields[0]);
  // Times get a tolerance because they are computed from a date and a fraction of a second;
  // doubles of this size lie about 6e-8 apart. The other columns are plain decimals and are
  // compared exactly.
  EXPECT_NEAR(time.front(), 426297642.687, 1e-6);
  EXPECT_NEAR(time.back(), 426643146.436, 1e-6);
  EXPECT_EQ(Loaded(*data->Fields[1]).front(), 1.53e-02);
  EXPECT_EQ(Loaded(*data->Fields[2]).front(), 1.61e+03);
  EXPECT_EQ(Loaded(*data->Fields[1]).back(), 3.52e+01);
  EXPECT_EQ(Loaded(*data->Fields[2]).back(), 8.83e+01);
}

TEST(ReadFlatfileData, RealPds4CharacterTable) {
  LoadingHarness h;
  auto data = h.Open(test::SharedFixture("pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml"), 2);
  ASSERT_EQ(data->FileType, kFileTypePds4);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"2:TIME", "2:BR", "2:BT", "2:BN"}));
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 18);
  EXPECT_NEAR(Loaded(*data->Fields[0]).front(), 1076150021.105, 1e-6);
  EXPECT_NEAR(Loaded(*data->Fields[0]).back(), 1076150021.48, 1e-6);
  // The label's valid range is -44000..44000 nT: the six values outside it (among them
  // -9999999.9 and 6666666.6) are undefined, as the archive's own validator counts them.
  const double U = kUndefinedValue;
  // The six undefined values are records 3, 9 and 15 here and records 6, 12 and 15 of BT. Values
  // such as 77.777 and 20595.684 stand out but lie inside the range, so they must be kept.
  EXPECT_EQ(Loaded(*data->Fields[1]),
            (std::vector<double>{-0.293, -0.303, -0.308, U, -0.303, -0.294, 77.777, -0.294, -0.294, U, -0.289, -0.289,
                                 77.777, -0.298, -0.288, U, -0.293, -0.298}));
  EXPECT_EQ(Loaded(*data->Fields[2]), (std::vector<double>{0.756, 0.760, 0.762, 77.777, 0.762, 0.765, U, 0.769, 0.767,
                                                           77.777, 0.762, 0.765, U, 0.758, 0.752, U, 0.750, 0.759}));
  EXPECT_EQ(Loaded(*data->Fields[3]),
            (std::vector<double>{-0.743, -0.746, -0.741, 20595.684, -0.741, -0.736, 20601.990, -0.717, -0.721,
                                 20608.299, -0.719, -0.725, 20614.605, -0.739, -0.752, 20620.912, -0.756, -0.739}));
}

// The PDS library lists the columns of this FITS-embedded table but does not read its
// records (a ("file", record) pointer): the load says so instead of succeeding empty.
TEST(ReadFlatfileData, RealPds3TableTheLibraryCannotReadHasNoRecords) {
  LoadingHarness h;
  auto data = h.Open(test::SharedFixture("pds3/near_mag_mag96133/MAG96133.LBL"));
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // The size is asserted first, so that a short list ends the test before Fields[0] is touched.
  ASSERT_EQ(data->Fields.size(), 27u);
  EXPECT_EQ(data->Fields[0]->Name, "MET");
  EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"File contains no data records."});
}

// A PDS3 ASCII table of a CHARACTER column and two real columns, one with a missing
// constant and one whose missing constant is unknown but whose valid range ends at 1.5.
// A valid range of the CHARACTER column says nothing about the numbers it holds.
TEST(ReadFlatfileData, PdsCharacterTimesNumbersAndMissingConstants) {
  test::TempDir dir;
  // The byte positions must match the row format below: C takes bytes 1 to 24, V 26 to 35, W 37 to
  // 46, and the line end 47 and 48, which makes the 48 of RECORD_BYTES.
  const std::string label =
      "PDS_VERSION_ID = PDS3\r\nRECORD_TYPE = FIXED_LENGTH\r\nRECORD_BYTES = 48\r\n^TABLE = \"T.TAB\"\r\n"
      "OBJECT = TABLE\r\n INTERCHANGE_FORMAT = ASCII\r\n ROWS = 4\r\n COLUMNS = 3\r\n ROW_BYTES = 48\r\n"
      " OBJECT = COLUMN\r\n  NAME = C\r\n  DATA_TYPE = CHARACTER\r\n  START_BYTE = 1\r\n  BYTES = 24\r\n"
      "  VALID_MAXIMUM = 0\r\n END_OBJECT = COLUMN\r\n"
      " OBJECT = COLUMN\r\n  NAME = V\r\n  DATA_TYPE = ASCII_REAL\r\n  START_BYTE = 26\r\n  BYTES = 10\r\n"
      "  MISSING_CONSTANT = -1.0E31\r\n END_OBJECT = COLUMN\r\n"
      " OBJECT = COLUMN\r\n  NAME = W\r\n  DATA_TYPE = ASCII_REAL\r\n  START_BYTE = 37\r\n  BYTES = 10\r\n"
      "  MISSING_CONSTANT = \"UNK\"\r\n  VALID_MAXIMUM = 1.5\r\n END_OBJECT = COLUMN\r\nEND_OBJECT = TABLE\r\nEND\r\n";
  test::WriteFileBytes(dir / "T.LBL", label);
  const auto row = [](const char* c, const char* v, const char* w) {
    char text[64];
    // The widths add up to 24 + 1 + 10 + 1 + 10 + 2 = 48 bytes, which fits the buffer with its
    // terminating null.
    std::snprintf(text, sizeof text, "%-24s %10s %10s\r\n", c, v, w);
    return std::string(text);
  };
  // V loses -1.0E31 to its missing constant and -999 to the flag. W loses 2 to its maximum of 1.5,
  // but -999 lies below that maximum, so there the flag alone voids it.
  test::WriteFileBytes(dir / "T.TAB", row("2008-02-19T12:00:00.000Z", "-1.0E31", "0") +
                                          row("2008-050T12:00:00", "2.5", "1") + row("12.5", "-999", "2") +
                                          row("abc", "7", "-999"));
  LoadingHarness h;
  h.options.FlagValues = "-999";
  auto data = h.Open(dir / "T.LBL");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  const double U = kUndefinedValue;
  // Day 050 of 2008 is 19 February (31 + 19), so both date forms give the same time, in seconds
  // from the start of 1966. "12.5" is taken as a plain number and "abc" as undefined.
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1329652800.0, 1329652800.0, 12.5, U}));
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{U, 2.5, U, 7}));
  EXPECT_EQ(Loaded(*data->Fields[2]), (std::vector<double>{0, 1, U, U}));
}

TEST(ReadColumnNames, DataTypeStepEditsAndRemembersTextAndPdsFields) {
  // One harness serves all three data sets, because the remembered columns live in its options and
  // must pass from one to the next.
  LoadingHarness h;
  test::TempDir dir;
  test::WriteFileBytes(dir / "t.txt", "a b c d\n1 2 3 4\n");
  // With nothing remembered yet a reuse keeps the fields found in the file.
  auto first = h.Open(dir / "t.txt");
  first->PromptTypes = 1;
  ASSERT_EQ(first->ReadColumnNames(h.services, true), 1);
  EXPECT_EQ(FieldNames(*first), (std::vector<std::string>{"a", "b", "c", "d"}));

  // Stands in for a user who edits the second field in the data type dialog. The same Type and
  // TimeFormat are looked for later in the reused text file.
  h.dialogs.editTypes = [](std::vector<std::unique_ptr<CTavlinField>>& fields) {
    fields[1]->Type = 0;
    fields[1]->TimeFormat = 14;
  };
  auto data = h.Open(test::SharedFixture("pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml"), 2);
  data->PromptTypes = 1;
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  // A count of 1 also shows that the earlier reuse, with nothing remembered, did not open the
  // dialog.
  EXPECT_EQ(h.dialogs.dataTypeCalls, 1);
  EXPECT_EQ(data->Fields[1]->Type, 0);
  ASSERT_EQ(h.options.RememberedColumns.size(), 4u);
  EXPECT_EQ(h.options.RememberedColumns[1]->Name, "2:BR");
  EXPECT_EQ(h.options.RememberedColumnCounter, 2);

  // A reused text file takes the remembered list under its own prefix.
  auto text = h.Open(dir / "t.txt", 3);
  text->PromptTypes = 1;
  ASSERT_EQ(text->ReadColumnNames(h.services, true), 1);
  EXPECT_EQ(FieldNames(*text), (std::vector<std::string>{"3:TIME", "3:BR", "3:BT", "3:BN"}));
  EXPECT_EQ(text->Fields[1]->Units, "Number");
  EXPECT_EQ(text->Fields[1]->Type, 0);
  EXPECT_EQ(text->Fields[1]->TimeFormat, 14);
  EXPECT_EQ(h.options.RememberedColumnCounter, 3);
  // Still 1: the remembered list was applied without asking again, even though PromptTypes is set.
  EXPECT_EQ(h.dialogs.dataTypeCalls, 1);
}

// Value buffers that cannot be had fail the load in every reader (none reports success
// with no records).
TEST(LoadData, AllocationFailureIsReportedAndFails) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "t.txt", "A B\n1 2\n3 4\n");
  test::WriteFileBytes(dir / "z.ztb", std::string(96, '\0'));
  const std::string flatfile = WriteFlatfile(dir.path(), {{1, 10, 1, "a"}, {2, 20, 2, "b"}}) + ".DES";
  // The flatfile path is converted explicitly because the elements of a braced list in a
  // range-based for must share one type.
  for (const std::filesystem::path& path : {dir / "t.txt", dir / "z.ztb", std::filesystem::path(flatfile)}) {
    // A fresh harness for each path keeps the prompts apart, so exactly one message can be
    // expected.
    LoadingHarness h;
    auto data = h.Open(path);
    ASSERT_EQ(data->ReadColumnNames(h.services, true), 1) << path;
    // Set after ReadColumnNames, since the fields do not exist before it. Two records would need
    // about 2^63 values, or 2^66 bytes, which is more than 64 bits can address.
    data->Fields.back()->DataElements = std::numeric_limits<int64_t>::max() / 2;  // too many values to address
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0) << path;
    EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Unable to allocate memory for data."}) << path;
    EXPECT_EQ(data->RecordCount, 0) << path;
    // The failed data set still counts as not loaded.
    EXPECT_EQ(data->NeedsLoad, 1) << path;
  }
}

// A confirmed cancel at the first progress check keeps the records before it (the step),
// not one fewer.
TEST(ReadFlatfileData, PdsCancelAtTheFirstCheckKeepsAStepOfRecords) {
  LoadingHarness h;
  h.progress.CancelAtCheck(1);
  auto data = h.Open(test::SharedFixture("pds3/vg2_pls_ele_mom/ELE_MOM.LBL"));
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(data->RecordCount, 22);  // 2278 records, step 22
  // The field's own count must agree with the data set's after a cancel, or one of them would
  // cover records that were never read.
  EXPECT_EQ(data->Fields[1]->DataPoints, 22);
  EXPECT_EQ(h.progress.statuses().back(), "\nReading record 22 of 2278...");
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Cancel data read?"});
}

TEST(LoadData, UnknownTypesAreRefused) {
  LoadingHarness h;
  // Built directly and not through Open, so that FileType can be set to a number LoadData does not
  // know. No path is given: the refusal depends on the type alone.
  CTavlinData data(h.options);
  data.FileType = 7;
  EXPECT_EQ(data.LoadData(h.services, "", -1, -1), 0);
  EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"Unknown file type. Unable to load data."});
}

}  // namespace
}  // namespace tavlin
