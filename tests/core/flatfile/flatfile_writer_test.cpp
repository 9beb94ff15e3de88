// Writing flatfiles: the bytes of both forms against golden files made by
// tests/fixtures/flatfile/make_golden.py (Python's printf layouts and struct), and the
// files reading back.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/flatfile/flatfile.h"
#include "tests/core/flatfile/flatfile_test_support.h"

namespace tavlin {
namespace {

using test::ReadFileBytes;
using test::SourcePath;

std::string Golden(std::string_view name) { return ReadFileBytes(SourcePath("tests/fixtures/flatfile/") / name); }

// Writes in the order the save-data dialog does: header with the record count to come,
// columns, empty abstract, then NROWS back to 0 and the records.
void WriteGoldenCardHeader(const std::string& base) {
  // Form 2 is the card header pair, .ffh for the cards and .ffd for the records; form 1, used
  // further down, is the column table. The function returns void because gtest's ASSERT macros
  // leave it with a bare return.
  FlatFilePtr file = flatfile_open(base, "w", 2);
  ASSERT_TRUE(file);
  // The stamp is a function, put in place before anything is written, so the header bytes depend
  // neither on the clock nor on the user running the test.
  file->stamp = test::FixedStamp;
  ASSERT_TRUE(flatfile_add_column(file.get(), "Time", "TIME", "sec", 'T', 0, 0));
  // Both texts are longer than their card fields: the units have 11 characters for 9 places and
  // the source 31 for 25. They come back as "nanoTesla" and "Magnetic field X componen".
  ASSERT_TRUE(flatfile_add_column(file.get(), "Magnetic field X component long", "BX", "nanoTesla/s", 'D', 0, 0));
  ASSERT_TRUE(flatfile_add_column(file.get(), "Counts", "COUNT", "", 'I', 0, 0));
  ASSERT_TRUE(flatfile_add_column(file.get(), "Ratio", "RATIO", "1", 'R', 0, 0));
  // The card header takes its record count from nrows at the moment it is written, so the final
  // count has to be known here.
  file->nrows = 3;
  ASSERT_TRUE(flatfile_write_header(file.get()));
  ASSERT_TRUE(flatfile_write_columns(file.get()));
  ASSERT_TRUE(flatfile_write_abstract(file.get(), {}));
  // Writing a record adds one to nrows. Without this reset the three records below would take it
  // from 3 to 6.
  file->nrows = 0;
  const double rows[3][4] = {{0.0, 1.5, 42, 0.5}, {60.5, -2.25, -7, 0}, {0, 3.0, 0, 1e-3}};
  for (int r = 0; r < 3; ++r) {
    for (size_t k = 0; k < 4; ++k) ASSERT_TRUE(flatfile_set_value(file.get(), k, rows[r][k]));
    // A column is marked missing after its value is set, since the mark lives in the same record
    // bytes and a later value would replace it. The zeros in these places of the table are
    // therefore just fillers.
    if (r == 1) flatfile_set_missing(file.get(), 3);
    if (r == 2) flatfile_set_missing(file.get(), 0), flatfile_set_missing(file.get(), 2);
    ASSERT_TRUE(flatfile_write_record(file.get()));
  }
  EXPECT_EQ(file->nrows, 3);
  ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  // Closing takes the pointer by reference and empties it, so the caller can't go on using a
  // closed file.
  EXPECT_FALSE(file);
}

TEST(FlatFileWriter, CardHeaderMatchesGoldenBytesAndReadsBack) {
  test::TempDir dir;
  const std::string base = (dir / "golden").string();
  WriteGoldenCardHeader(base);
  // The helper has closed the file by now, so all its bytes are on disk when they are compared.
  EXPECT_EQ(ReadFileBytes(base + ".ffh"), Golden("golden.ffh"));
  EXPECT_EQ(ReadFileBytes(base + ".ffd"), Golden("golden.ffd"));

  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->format, FlatFileFormat::kCardHeader);
  ASSERT_EQ(file->ncols(), 4u);
  EXPECT_EQ(flatfile_row_count(file.get()), 3);
  struct Expected {
    const char* name;
    const char* units;
    const char* source;
    char type;
  };
  // The expected texts are those that fit the cards, not those handed to the writer, so BX has its
  // units and source cut.
  const Expected columns[] = {{"TIME", "sec", "Time", 'T'},
                              {"BX", "nanoTesla", "Magnetic field X componen", 'D'},
                              {"COUNT", "", "Counts", 'I'},
                              {"RATIO", "1", "Ratio", 'R'}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(flatfile_column_name(file.get(), k), columns[k].name);
    EXPECT_EQ(flatfile_column_units(file.get(), k), columns[k].units);
    EXPECT_EQ(file->columns[k].source, columns[k].source);
    EXPECT_EQ(flatfile_column_type(file.get(), k), columns[k].type);
  }
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 1.5);
  EXPECT_EQ(flatfile_get_value(file.get(), 2), 42);
  EXPECT_EQ(flatfile_get_text(file.get(), 3), "0.500000");
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_text(file.get(), 0), "60.500000");
  EXPECT_EQ(flatfile_get_text(file.get(), 2), "-7");
  EXPECT_EQ(flatfile_is_missing(file.get(), 3), 1);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_is_missing(file.get(), 0), 1);
  EXPECT_EQ(flatfile_is_missing(file.get(), 1), 0);
  EXPECT_EQ(flatfile_is_missing(file.get(), 2), 1);
  // An R column holds a 4-byte float. 1e-3 has no exact binary form, so the value read equals the
  // float nearest to it and not the double; 0.5 above is exact in both.
  EXPECT_FLOAT_EQ(flatfile_get_value(file.get(), 3), 1e-3f);
  // The failed read at the end must leave the buffer alone, which the next line checks with the
  // 3.0 of the third record.
  EXPECT_FALSE(flatfile_read_record(file.get()));
  EXPECT_EQ(flatfile_get_value(file.get(), 1), 3.0) << "the last record stays in the buffer";
}

TEST(FlatFileWriter, ColumnTableMatchesGoldenBytesWithTheFinalRowCountInTheHed) {
  test::TempDir dir;
  const std::string base = (dir / "golden").string();
  {
    FlatFilePtr file = flatfile_open(base, "w", 1);
    ASSERT_TRUE(file);
    file->stamp = test::FixedStamp;
    ASSERT_TRUE(flatfile_add_column(file.get(), "Time of sample", "TIME", "s", 'T', 0, 1));
    ASSERT_TRUE(flatfile_add_column(file.get(), "Field", "B", "nT", 'D', 0, 0));
    ASSERT_TRUE(flatfile_add_column(file.get(), "Label", "LABEL", "", 'A', 13, 0));
    ASSERT_TRUE(flatfile_add_column(file.get(), "Flag", "FLAG", "", 'I', 0, 0));
    // Text sizes are rounded up to a multiple of 4, so 13 becomes 16. The next column then starts
    // at 8 + 8 + 16 = 32, behind two doubles and the text.
    EXPECT_EQ(file->columns[2].size, 16);
    EXPECT_EQ(file->columns[3].loc, 32);
    ASSERT_TRUE(flatfile_write_header(file.get()));
    ASSERT_TRUE(flatfile_write_columns(file.get()));
    ASSERT_TRUE(flatfile_write_abstract(file.get(), {"line one", "line two", "", "not written"}));
    flatfile_set_value(file.get(), 0, 10.0);
    flatfile_set_value(file.get(), 1, 2.5);
    flatfile_set_text(file.get(), 2, "hello");
    flatfile_set_value(file.get(), 3, 1);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    flatfile_set_value(file.get(), 0, 20.0);
    for (size_t k = 1; k < 4; ++k) flatfile_set_missing(file.get(), k);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  for (const char* extension : {".DES", ".DAT", ".ABS"}) {
    EXPECT_EQ(ReadFileBytes(base + extension), Golden(std::string("golden") + extension)) << extension;
  }
  // The golden .HED leaves the directory field (36 characters from position 8) blank.
  std::string hed = Golden("golden.HED");
  // The temporary directory differs from run to run, so it is put into the golden bytes here. It
  // is cut or padded to exactly 36 characters, which keeps the fields behind it in their places.
  std::string directory = dir.path().string().substr(0, 36);
  directory.resize(36, ' ');
  hed.replace(8, 36, directory);
  EXPECT_EQ(ReadFileBytes(base + ".HED"), hed);

  FlatFilePtr file = flatfile_open(base, "r", 1);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FlatFileKind::kPlain);
  EXPECT_EQ(file->columns[0].sort, 1);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  // Text comes back at the full column width, here "hello" and 11 blanks for 16, and isn't trimmed
  // as names and units are.
  EXPECT_EQ(flatfile_get_text(file.get(), 2), "hello           ");
  ASSERT_TRUE(flatfile_read_record(file.get()));
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(flatfile_is_missing(file.get(), k), 1) << k;
  EXPECT_EQ(flatfile_get_value(file.get(), 0), 20.0);
}

TEST(FlatFileWriter, UpdateRewritesOneRecordAndAppendAddsBehindTheLast) {
  test::TempDir dir;
  const std::string base = (dir / "golden").string();
  WriteGoldenCardHeader(base);
  // A partial record at the end must not shift the appended ones.
  std::string data = ReadFileBytes(base + ".ffd");
  // A record takes 8 + 8 + 4 + 4 = 24 bytes, so the file now has 75: three whole records and 3
  // bytes over. The appended record has to start at 72, not at 75.
  test::WriteFileBytes(base + ".ffd", data + "xyz");
  {
    FlatFilePtr file = flatfile_open(base, "u", 2);
    ASSERT_TRUE(file);
    // Records are counted from 0, so this is the second one, with -2.25 in BX.
    ASSERT_TRUE(flatfile_seek(file.get(), 1));
    ASSERT_TRUE(flatfile_read_record(file.get()));
    EXPECT_EQ(flatfile_get_value(file.get(), 1), -2.25);
    // Reading moved the position on to the next record. Without seeking back, the write would
    // replace record 2 instead of record 1.
    ASSERT_TRUE(flatfile_seek(file.get(), 1));
    // Only BX is changed; the other columns go back as they were read, because the buffer still
    // holds the whole record.
    flatfile_set_value(file.get(), 1, 99.0);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  {
    FlatFilePtr file = flatfile_open(base, "a", 2);
    ASSERT_TRUE(file);
    flatfile_set_value(file.get(), 1, 7.0);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  // The header on disk still has the count of 3 it was written with, so the 4 has to come from the
  // size of the data.
  EXPECT_EQ(flatfile_row_count(file.get()), 4);
  std::vector<double> bx;
  while (flatfile_read_record(file.get())) bx.push_back(flatfile_get_value(file.get(), 1));
  EXPECT_EQ(bx, (std::vector<double>{1.5, 99.0, 3.0, 7.0}));
  EXPECT_EQ(ReadFileBytes(base + ".ffh"), Golden("golden.ffh")) << "neither mode rewrites the header";
}

TEST(FlatFileWriter, OpenAnyForWritingMakesAColumnTableWhoseHedIsWrittenAtClose) {
  test::TempDir dir;
  const std::string base = (dir / "markers").string();
  {
    FlatFilePtr file = flatfile_open_any(base, "w");
    ASSERT_TRUE(file);
    file->stamp = test::FixedStamp;
    flatfile_add_column(file.get(), "Marker time", "TIME", "s", 'T', 0, 0);
    flatfile_add_column(file.get(), "Value", "V", "", 'D', 0, 0);
    // Neither the header nor the abstract is written explicitly in this test, yet both files must
    // exist after the close.
    ASSERT_TRUE(flatfile_write_columns(file.get()));
    for (double t : {1.0, 2.0}) {
      flatfile_set_value(file.get(), 0, t);
      flatfile_set_value(file.get(), 1, t * 10);
      ASSERT_TRUE(flatfile_write_record(file.get()));
    }
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  for (const char* extension : {".DES", ".DAT", ".HED", ".ABS"}) EXPECT_TRUE(std::filesystem::exists(base + extension));
  const std::string hed = ReadFileBytes(base + ".HED");
  // The row count is known only once both records are out, and it must be in the .HED although
  // nobody set nrows beforehand.
  EXPECT_EQ(hed.substr(hed.size() - 9), "  2    2\n");
  FlatFilePtr file = flatfile_open(base, "r", 1);
  ASSERT_TRUE(file);
  EXPECT_EQ(flatfile_row_count(file.get()), 2);
  EXPECT_EQ(test::ReadAllValues(file.get()), (std::vector<std::vector<double>>{{1, 10}, {2, 20}}));
}

TEST(FlatFileWriter, WritesFailOnFilesOpenedForReading) {
  test::TempDir dir;
  const std::string base = (dir / "golden").string();
  WriteGoldenCardHeader(base);
  FlatFilePtr file = flatfile_open(base, "r", 2);
  ASSERT_TRUE(file);
  EXPECT_FALSE(flatfile_write_header(file.get()));
  EXPECT_FALSE(flatfile_write_columns(file.get()));
  EXPECT_FALSE(flatfile_write_record(file.get()));
  // A negative record number is refused. The calls on a null file below must fail quietly as well,
  // with a row count of 0.
  EXPECT_FALSE(flatfile_seek(file.get(), -1));
  EXPECT_FALSE(flatfile_write_header(nullptr));
  EXPECT_FALSE(flatfile_read_record(nullptr));
  EXPECT_EQ(flatfile_row_count(nullptr), 0);
  ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  // Beyond the return values, the refused writes must have left no trace in either file.
  EXPECT_EQ(ReadFileBytes(base + ".ffh"), Golden("golden.ffh"));
  EXPECT_EQ(ReadFileBytes(base + ".ffd"), Golden("golden.ffd"));
}

TEST(FlatFileWriter, SettersConvertByColumnTypeAndRejectBadColumns) {
  test::TempDir dir;
  FlatFilePtr file = flatfile_open((dir / "x").string(), "w", 1);
  ASSERT_TRUE(file);
  flatfile_add_column(file.get(), "", "I", "", 'I', 0, 0);
  flatfile_add_column(file.get(), "", "R", "", 'R', 0, 0);
  flatfile_add_column(file.get(), "", "A", "", 'A', 4, 0);
  struct Case {
    size_t column;
    double value;
    double read;
  };
  for (const Case& c : {Case{0, 3.9, 3}, Case{0, -3.9, -3}, Case{0, 1e12, INT_MAX}, Case{0, -1e12, INT_MIN},
                        Case{1, 1e40, HUGE_VAL}, Case{1, -1e40, -HUGE_VAL}, Case{1, 0.1, 0.1f}}) {
    ASSERT_TRUE(flatfile_set_value(file.get(), c.column, c.value));
    EXPECT_EQ(flatfile_get_value(file.get(), c.column), c.read) << c.column << " " << c.value;
  }
  // An integer has no NaN, so the setter succeeds and marks the column missing instead.
  EXPECT_TRUE(flatfile_set_value(file.get(), 0, std::nan("")));
  EXPECT_EQ(flatfile_is_missing(file.get(), 0), 1);
  // Text for a numeric column is parsed: leading blanks are skipped and reading stops at the first
  // character that isn't part of the number.
  EXPECT_TRUE(flatfile_set_text(file.get(), 0, " 17 apples"));
  EXPECT_EQ(flatfile_get_value(file.get(), 0), 17);
  EXPECT_TRUE(flatfile_set_text(file.get(), 2, "abcdefgh"));
  EXPECT_EQ(flatfile_get_text(file.get(), 2), "abcd") << "cut to the column";
  // The columns are 0 to 2, so 3 is the first index past the end.
  EXPECT_FALSE(flatfile_set_value(file.get(), 3, 1));
  EXPECT_FALSE(flatfile_set_text(file.get(), 3, "1"));
  EXPECT_FALSE(flatfile_set_missing(file.get(), 3));
  EXPECT_FALSE(flatfile_set_value(nullptr, 0, 1));
}

TEST(FlatFileWriter, CardHeaderWithAnEpochReadsBackItsFullFieldsAndShiftedTimes) {
  test::TempDir dir;
  const std::string base = (dir / "epoch").string();
  // These fill their card fields to the last place, 9 for units and 25 for source, so the
  // separator follows with no blank between. The reader must not lose the last character.
  const std::string units = "nanoTesla", source = std::string(25, 's');
  {
    FlatFilePtr file = flatfile_open(base, "w", 2);
    ASSERT_TRUE(file);
    file->stamp = test::FixedStamp;
    file->epoch_year = 1990;
    flatfile_add_column(file.get(), "Time", "TIME", "sec", 'T', 0, 0);
    flatfile_add_column(file.get(), source, "BX", units, 'D', 0, 0);
    ASSERT_TRUE(flatfile_write_header(file.get()));
    ASSERT_TRUE(flatfile_write_columns(file.get()));
    ASSERT_TRUE(flatfile_write_abstract(file.get(), {}));
    flatfile_set_value(file.get(), 0, 60.0);
    ASSERT_TRUE(flatfile_write_record(file.get()));
    ASSERT_TRUE(flatfile_close(file, kFlatFileAll));
  }
  // Cards are 72 bytes with no line ends, so the seventh starts at byte 432.
  EXPECT_EQ(ReadFileBytes(base + ".ffh").substr(6 * 72, 72), test::Card("EPOCH = Y1990"));
  FlatFilePtr file = flatfile_open_any(base, "r");
  ASSERT_TRUE(file);
  EXPECT_EQ(flatfile_column_units(file.get(), 0), "sec");
  EXPECT_EQ(flatfile_column_units(file.get(), 1), units);
  EXPECT_EQ(file->columns[1].source, source);
  ASSERT_TRUE(flatfile_read_record(file.get()));
  // 1990-01-01 00:01:00 in seconds from 1966 (Python's datetime).
  EXPECT_EQ(flatfile_get_value(file.get(), 0), 757382460.0);
  EXPECT_EQ(flatfile_get_text(file.get(), 0), "60.000000");
}

TEST(FlatFileWriter, HeadersRefuseColumnsThatWouldNotReadBack) {
  test::TempDir dir;
  FlatFilePtr card = flatfile_open((dir / "card").string(), "w", 2);
  ASSERT_TRUE(card);
  flatfile_add_column(card.get(), "", "T", "", 'T', 0, 0);
  // The unknown type is caught when the columns are written, not when they are added.
  flatfile_add_column(card.get(), "", "J", "", 'J', 0, 0);
  EXPECT_FALSE(flatfile_write_columns(card.get())) << "the card reader takes D, I, R and T only";

  // A .DES line has three places for the size; 997 rounds up to 1000.
  for (int size : {996, 997}) {
    FlatFilePtr table = flatfile_open((dir / "table").string(), "w", 1);
    ASSERT_TRUE(table);
    flatfile_add_column(table.get(), "", "TEXT", "", 'A', size, 0);
    // 996 is already a multiple of 4 and fits three digits. A size of 1000 would push the sort
    // field out of its place, so the write has to fail.
    EXPECT_EQ(flatfile_write_columns(table.get()), size == 996) << size;
  }
}

TEST(FlatFileWriter, AddColumnStopsAt256AndSkipsEmptyNames) {
  // Adding columns needs no open file, so a bare FlatFile is enough here.
  FlatFile file;
  // An empty name counts as success but adds nothing, so callers can't take true to mean that
  // ncols grew.
  EXPECT_TRUE(flatfile_add_column(&file, "s", "", "u", 'D', 0, 0));
  EXPECT_EQ(file.ncols(), 0u);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(flatfile_add_column(&file, "", "C" + std::to_string(i), "", 'R', 0, 0));
  EXPECT_FALSE(flatfile_add_column(&file, "", "ONEMORE", "", 'R', 0, 0));
  EXPECT_EQ(file.ncols(), 256u);
  // The record length and the buffer grow with each column: 256 floats of 4 bytes make 1024. The
  // refused column must not have added to either.
  EXPECT_EQ(file.recl, 1024);
  EXPECT_EQ(file.record.size(), 1024u);
  EXPECT_TRUE(flatfile_add_column(nullptr, "", "X", "", 'R', 0, 0) == false);
}

TEST(FlatFileWriter, LongTextsAreCutToTheirFieldsAndTrimmed) {
  FlatFile file;
  ASSERT_TRUE(
      flatfile_add_column(&file, std::string(40, 's'), "  NAME_TOO_LONG", "units that are too long", 'D', 0, 0));
  EXPECT_EQ(file.columns[0].source, std::string(32, 's'));
  // The name is cut to 8 characters first and trimmed afterwards: "  NAME_T" becomes "NAME_T". The
  // other order would give "NAME_TOO".
  EXPECT_EQ(file.columns[0].name, "NAME_T");
  EXPECT_EQ(file.columns[0].units, "units that are t");
}

}  // namespace
}  // namespace tavlin
