// The PDS3 statement reader: vocabulary, object nesting, multi-line values, structure
// includes and typed limits.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/pds/pds_label.h"
#include "tests/core/pds/open_product.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// A label object with no files, fed statements one by one.
std::unique_ptr<PdsLabel> BareLabel() {
  auto label = std::make_unique<PdsLabel>();
  // Echoing would mix every statement into the test output; the echo test switches it back on for
  // itself.
  label->echo_statements = false;
  return label;
}

// Feeds statements and returns the result of the last one.
int Feed(PdsLabel& label, std::initializer_list<const char*> statements) {
  // Only the last result survives, so a rejected earlier statement goes unseen here. An empty list
  // gives 0.
  int result = 0;
  for (const char* statement : statements) result = pds3_label_statement(&label, statement);
  return result;
}

// The two types are what the column holds after the statement. A rejected word must leave them as
// they were, so those rows list the defaults.
struct ColumnWordCase {
  const char* statement;
  int result;
  int data_type;
  int sort_type;
};

class ColumnVocabulary : public testing::TestWithParam<ColumnWordCase> {};

TEST_P(ColumnVocabulary, LooksWordsUpByUniquePrefix) {
  auto label = BareLabel();
  // The second statement appends a column to column_list, which is what makes at(0) valid below.
  Feed(*label, {"OBJECT = TABLE", "OBJECT = COLUMN"});
  EXPECT_EQ(pds3_label_statement(label.get(), GetParam().statement), GetParam().result) << GetParam().statement;
  EXPECT_EQ(label->column_list.at(0).data_type, GetParam().data_type) << GetParam().statement;
  EXPECT_EQ(label->column_list.at(0).sort_type, GetParam().sort_type) << GetParam().statement;
}

// A result of 0 goes with the defaults PDS_INTEGER and PDS_SORT_NA. DOUB is accepted because it
// begins just one word, while ASCII begins both ASCII_REAL and ASCII_INTEGER and is refused.
// Quotes, letter case and a trailing comment do not matter. For 'N/A' only the result 1 tells
// acceptance from refusal, since the stored value equals the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnVocabulary,
    testing::Values(ColumnWordCase{"DATA_TYPE = MSB_INTEGER", 0, PDS_INTEGER, PDS_SORT_NA},
                    ColumnWordCase{"DATA_TYPE = ASCII_REAL", 1, PDS_ASCII_REAL, PDS_SORT_NA},
                    ColumnWordCase{"DATA_TYPE = \"ascii_integer\"", 1, PDS_ASCII_INTEGER, PDS_SORT_NA},
                    ColumnWordCase{"DATA_TYPE = DOUB", 1, PDS_DOUBLE, PDS_SORT_NA},
                    ColumnWordCase{"DATA_TYPE = ASCII", 0, PDS_INTEGER, PDS_SORT_NA},  // two rows begin so
                    ColumnWordCase{"DATA_TYPE = KSRL_TIME", 1, PDS_KSRL_TIME, PDS_SORT_NA},
                    ColumnWordCase{"DATA_TYPE = ASCII_REAL /* a comment */", 1, PDS_ASCII_REAL, PDS_SORT_NA},
                    ColumnWordCase{"SORT_TYPE = DES", 1, PDS_INTEGER, PDS_SORT_DESCENDING},
                    ColumnWordCase{"SORT_TYPE = lex", 1, PDS_INTEGER, PDS_SORT_LEXICAL},
                    ColumnWordCase{"SORT_TYPE = ASCENDING", 0, PDS_INTEGER, PDS_SORT_NA},
                    ColumnWordCase{"SORT_TYPE = 'N/A'", 1, PDS_INTEGER, PDS_SORT_NA}));

TEST(PdsStatements, FloatWiderThanFourBytesIsDouble) {
  // The type depends on two statements that a label may give in either order, so whichever comes
  // second has to settle it.
  for (const auto& order : {std::pair("DATA_TYPE = FLOAT", "BYTES = 8"), std::pair("BYTES = 8", "DATA_TYPE = FLOAT")}) {
    auto label = BareLabel();
    Feed(*label, {"OBJECT = TABLE", "OBJECT = COLUMN", order.first, order.second});
    EXPECT_EQ(label->column_list.at(0).data_type, PDS_DOUBLE) << order.first;
  }
  // Four bytes is the boundary: the column stays a single-precision float.
  auto label = BareLabel();
  Feed(*label, {"OBJECT = TABLE", "OBJECT = COLUMN", "DATA_TYPE = FLOAT", "BYTES = 4"});
  EXPECT_EQ(label->column_list.at(0).data_type, PDS_FLOAT);
}

TEST(PdsStatements, KeywordsOnlyTakeEffectInTheirObject) {
  // The context is the chain of objects opened before the statement under test; an empty one means
  // product level.
  struct Case {
    std::vector<const char*> context;
    const char* statement;
    int result;
  };
  // The same keyword can be accepted in one object and refused in another: a FIELD takes BYTES but
  // not START_BYTE, and a SPREADSHEET takes FIELDS but not INTERCHANGE_FORMAT. END_OBJECT needs an
  // open object of the same name, so it gives 0 both on an empty stack and for IMAGE inside TABLE.
  const Case cases[] = {
      {{}, "NAME = X", 0},
      {{"OBJECT = TABLE"}, "NAME = X", 0},
      {{"OBJECT = TABLE", "OBJECT = COLUMN"}, "ROWS = 5", 0},
      {{"OBJECT = TABLE", "OBJECT = FIELD"}, "START_BYTE = 5", 0},
      {{"OBJECT = TABLE", "OBJECT = FIELD"}, "BYTES = 5", 1},
      {{"OBJECT = SPREADSHEET"}, "INTERCHANGE_FORMAT = ASCII", 0},
      {{"OBJECT = SPREADSHEET"}, "FIELDS = 3", 1},
      {{"OBJECT = TIME_SERIES"}, "INTERCHANGE_FORMAT = \"ascii\"", 1},
      {{"OBJECT = TABLE"}, "INTERCHANGE_FORMAT = EBCDIC", 0},
      {{"OBJECT = TABLE"}, "DESCRIPTION = \"ignored in a table\"", 1},
      {{}, "DESCRIPTION = \"product\"", 1},
      {{}, "OBJECT = IMAGE", 0},
      {{}, "OBJECT = NONE", 1},
      {{}, "END_OBJECT = TABLE", 0},
      {{"OBJECT = TABLE"}, "END_OBJECT = IMAGE", 0},
      {{}, "NO EQUALS SIGN", 0},
      {{}, "PRODUCT_TYPE = DATA", 0},  // not a keyword of the table
      {{}, "product_id = \"lower-case key\"", 1},
      {{}, "END", 1},
  };
  for (const Case& c : cases) {
    // Open objects stay on the label's stack between statements, so each case needs a label of its
    // own.
    auto label = BareLabel();
    label->quiet = true;  // an unknown keyword would be reported
    // If the context itself were refused, an expected 0 below could pass for the wrong reason.
    for (const char* statement : c.context) ASSERT_EQ(pds3_label_statement(label.get(), statement), 1) << statement;
    EXPECT_EQ(pds3_label_statement(label.get(), c.statement), c.result) << c.statement;
  }
}

TEST(PdsStatements, TakesTableColumnAndProductAttributes) {
  auto label = BareLabel();
  // The innermost open object decides where a value goes: the first DESCRIPTION belongs to the
  // product and the later one to the column, without overwriting each other.
  Feed(*label, {"^TABLE = \"DATA.TAB\"",
                "DESCRIPTION = \"a product\"",
                "PRODUCT_ID = \"P1\"",
                "OBJECT = TABLE",
                "INTERCHANGE_FORMAT = ASCII",
                "ROWS = 12",
                "ROW_BYTES = 30",
                "COLUMNS = 2",
                "OBJECT = COLUMN",
                "NAME = \"A=B\"",
                "UNIT = 'nT'",
                "START_BYTE = 3",
                "BYTES = 7",
                "COLUMN_NUMBER = 1",
                "DESCRIPTION = \"first\"",
                "MISSING_CONSTANT = -1.0E31",
                "MISSING_CONSTANT = 'UNK'",  // no value: the one before stays
                "VALID_MINIMUM = 'UNK'",
                "END_OBJECT = COLUMN",
                "OBJECT = COLUMN",
                "NAME = SECOND",
                "END_OBJECT",
                "END_OBJECT = TABLE"});
  // The file name, the description and the column texts lose their quotes, whereas product_id
  // keeps them.
  EXPECT_EQ(label->data_file_name, "DATA.TAB");
  EXPECT_EQ(label->description, "a product");
  EXPECT_EQ(label->product_id, "\"P1\"");
  EXPECT_EQ(label->interchange_format, PDS_ASCII);
  EXPECT_EQ(label->table_kind, PDS_OBJECT_TABLE);
  EXPECT_EQ(label->rows, 12);
  EXPECT_EQ(label->row_bytes, 30);
  EXPECT_EQ(label->columns, 2);
  ASSERT_EQ(label->column_list.size(), 2u);
  const PdsColumn& first = label->column_list[0];
  // The statement is split at its first equals sign only, so the one inside the name survives.
  EXPECT_EQ(first.name, "A=B");
  EXPECT_EQ(first.units, "nT");
  EXPECT_EQ(first.start_byte, 3);
  EXPECT_EQ(first.bytes, 7);
  EXPECT_EQ(first.column_number, 1);
  EXPECT_EQ(first.description, "first");
  // The later 'UNK' did not replace the number given before it.
  EXPECT_EQ(first.missing_constant.text, "-1.0E31");
  // With no earlier number the limit reads 'UNK', its single quotes included.
  EXPECT_EQ(first.valid_minimum.text, "'UNK'");
  EXPECT_EQ(label->column_list[1].name, "SECOND");
  EXPECT_TRUE(label->object_stack.empty());  // the bare END_OBJECT closed the second column
}

// An END_OBJECT that names the wrong object closes everything, not just the innermost level.
// Columns already listed remain, which is why the last check looks at back() and not at the first
// entry.
TEST(PdsStatements, MismatchedEndObjectEmptiesTheStack) {
  auto label = BareLabel();
  Feed(*label, {"OBJECT = TABLE", "OBJECT = COLUMN"});
  EXPECT_EQ(pds3_label_statement(label.get(), "END_OBJECT = TABLE"), 0);
  EXPECT_TRUE(label->object_stack.empty());
  // No column is open any more, so the name has nowhere to go.
  EXPECT_EQ(pds3_label_statement(label.get(), "NAME = LOST"), 0);
  // A column can be opened again without a table around it.
  EXPECT_EQ(Feed(*label, {"OBJECT = COLUMN", "NAME = KEPT"}), 1);
  EXPECT_EQ(label->column_list.back().name, "KEPT");
}

// Pairs are applied in order and nothing is rolled back. PDS_NAME fails because no column is open,
// so the two values before it stay and PDS_FILE_RECORDS is never reached.
TEST(PdsStatements, SetAttributesStopsAtTheFirstRejectedPair) {
  auto label = BareLabel();
  EXPECT_EQ(pds_set_attributes(label.get(), {{PDS_RECORD_BYTES, int64_t{64}},
                                             {PDS_TARGET_NAME, std::string("MARS")},
                                             {PDS_NAME, std::string("NO COLUMN")},
                                             {PDS_FILE_RECORDS, int64_t{9}}}),
            0);
  EXPECT_EQ(label->record_bytes, 64);
  EXPECT_EQ(label->target_name, "MARS");
  EXPECT_EQ(label->file_records, 0);
  // Keys below and above the known range, and a null label, give 0 as well.
  EXPECT_EQ(pds_set_attributes(label.get(), {{0, int64_t{1}}}), 0);
  EXPECT_EQ(pds_set_attributes(label.get(), {{PDS_ROWS + 100, int64_t{1}}}), 0);
  EXPECT_EQ(pds_set_attributes(nullptr, {{PDS_ROWS, int64_t{1}}}), 0);
}

TEST(PdsStatements, SetAttributesConvertsValuesOfAnotherKind) {
  auto label = BareLabel();
  // Text going into a number is read up to the first character that doesn't fit, so " 64 bytes"
  // gives 64. A real number loses its fraction, so 12.7 gives 12. Numbers going into text use a
  // short form that reads back the same, 0.1 and not a long run of digits.
  EXPECT_EQ(pds_set_attributes(label.get(), {{PDS_RECORD_BYTES, std::string(" 64 bytes")},
                                             {PDS_FILE_RECORDS, 12.7},
                                             {PDS_DATA_OFFSET, 1e300},
                                             {PDS_START_TIME, 0.1},
                                             {PDS_STOP_TIME, -2.5e-300},
                                             {PDS_TARGET_NAME, int64_t{-7}}}),
            1);
  EXPECT_EQ(label->record_bytes, 64);
  EXPECT_EQ(label->file_records, 12);
  // The largest int64_t is about 9.22e18, so a bound of 9e18 accepts a value held at the limit and
  // rejects a wrapped or negative one.
  EXPECT_GT(label->data_offset, int64_t{9'000'000'000'000'000'000});  // clamped, not overflowed
  EXPECT_EQ(label->start_time, "0.1");
  EXPECT_EQ(label->stop_time, "-2.5e-300");
  EXPECT_EQ(label->target_name, "-7");
}

TEST(PdsStatements, EchoesWholeStatementsOnStandardError) {
  auto label = BareLabel();
  label->echo_statements = true;
  // Capturing has to begin before the first statement, or its echo would escape the comparison.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  pds3_label_statement(label.get(), "NOTE = \"a=b=c\"");
  pds3_label_statement(label.get(), "TARGET_NAME = \"x=y\"");
  // The echo puts the keyword and the value on separate lines, with later equals signs left in the
  // value. NOTE is echoed before it is reported as unknown, and TARGET_NAME, being known, adds no
  // report.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "NOTE \n \"a=b=c\"\nUnknown element: NOTE\nTARGET_NAME \n \"x=y\"\n");
  // Nothing may reach standard output, where it would mix with a program's results.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Unlike the tests above, these go through a label file on disk, so they also cover how lines are
// joined into statements and what is settled once the label has been read.
class PdsLabelFile : public testing::Test {
 protected:
  // Writes the text as P.LBL, then opens the product by its stem P and keeps the messages in
  // stderr_. EXPECT is used because a googletest ASSERT cannot stand in a function that returns a
  // value.
  std::unique_ptr<PdsLabel> Read(const std::string& text) {
    test::WriteFileBytes(dir_ / "P.LBL", text);
    auto label = test::OpenAndReadProduct((dir_ / "P").string(), false, &stderr_);
    EXPECT_NE(label, nullptr);
    return label;
  }

  test::TempDir dir_;
  std::string stderr_;
};

TEST_F(PdsLabelFile, QuotedValueOverSeveralLinesIsOneStatement) {
  // The equals sign in the second line must not start a new statement while the quote is open. The
  // last line shows that reading stops at END: otherwise the target would be AFTER_END.
  const auto label = Read(
      "PDS_VERSION_ID = PDS3\r\n"
      "DESCRIPTION = \"first line\r\n"
      "  second = line\r\n"
      "  third line\"\r\n"
      "TARGET_NAME = JUPITER\r\n"
      "END\r\n"
      "TARGET_NAME = AFTER_END\r\n");
  // Each CR LF inside the value becomes a single line feed, and the leading blanks stay.
  EXPECT_EQ(label->description, "first line\n  second = line\n  third line");
  EXPECT_EQ(label->target_name, "JUPITER");
  EXPECT_EQ(label->pds_version_id, "PDS3");
}

TEST_F(PdsLabelFile, RecordBytesFallBackToRowBytesAndLimitsGetTheirType) {
  // There is no RECORD_BYTES here, so the record length has to come from ROW_BYTES. Each column
  // has a different data type, because the type decides how its limit text becomes a number.
  const auto label = Read(
      "OBJECT = TABLE\n ROW_BYTES = 64\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  MISSING_CONSTANT = -999.7\n  VALID_MAXIMUM = 12abc\n"
      " END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  DATA_TYPE = FLOAT\n  MISSING_CONSTANT = 0.1\n END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  DATA_TYPE = ASCII_REAL\n  VALID_MINIMUM = -1.5E3\n END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  DATA_TYPE = CHARACTER\n  MISSING_CONSTANT = \"N/A\"\n END_OBJECT = COLUMN\n"
      "END_OBJECT = TABLE\nEND\n");
  EXPECT_EQ(label->record_bytes, 64);
  const auto& columns = label->column_list;
  ASSERT_EQ(columns.size(), 4u);
  // For an integer column the fraction is cut off, not rounded: -999.7 gives -999, where rounding
  // would give -1000. In the same way 12abc gives 12.
  EXPECT_EQ(columns[0].missing_constant.value, -999.0);
  EXPECT_EQ(columns[0].valid_maximum.value, 12.0);
  // A limit the label never mentions reads 'UNK' with the value 0, so the text is what tells it
  // from a real 0.
  EXPECT_EQ(columns[0].valid_minimum.text, "'UNK'");
  EXPECT_EQ(columns[0].valid_minimum.value, 0.0);
  EXPECT_EQ(columns[1].missing_constant.value, 0.10000000149011612);  // the single 0.1
  EXPECT_EQ(columns[2].valid_minimum.value, -1500.0);
  // A character column has no number to compare, so only the text is checked, quotes included.
  EXPECT_EQ(columns[3].missing_constant.text, "\"N/A\"");
}

TEST_F(PdsLabelFile, StructureFilesAreReadInPlace) {
  // The label asks for COLS.FMT in capitals, so this also needs a lookup that ignores case.
  test::WriteFileBytes(dir_ / "cols.fmt",
                       "OBJECT = COLUMN\n NAME = FROM_STRUCTURE\n BYTES = 4\nEND_OBJECT = COLUMN\nEND\n"
                       "OBJECT = COLUMN\n NAME = AFTER_END\nEND_OBJECT = COLUMN\n");
  // This file includes itself, so only a limit on the nesting depth ends the reading.
  test::WriteFileBytes(dir_ / "self.fmt", "^STRUCTURE = \"SELF.FMT\"\n");
  std::filesystem::create_directory(dir_ / "sub");
  // The failing includes stand between the last column and ROWS, to show that each is reported and
  // reading then continues with the next statement.
  const auto label = Read(
      "OBJECT = TABLE\n COLUMNS = 3\n ^STRUCTURE = \"COLS.FMT\"\n"
      " OBJECT = COLUMN\n  NAME = OWN\n END_OBJECT = COLUMN\n"
      " ^STRUCTURE = \"MISSING.FMT\"\n ^STRUCTURE = \"self.fmt\"\n ^STRUCTURE = \"SUB\"\n ^STRUCTURE = "
      "\"\\dev\\zero\"\n"
      " ROWS = 2\nEND_OBJECT = TABLE\nEND\n");
  // The included columns take the place of the ^STRUCTURE line, ahead of OWN. The failed includes
  // add none.
  ASSERT_EQ(label->column_list.size(), 3u);
  EXPECT_EQ(label->column_list[0].name, "FROM_STRUCTURE");
  EXPECT_EQ(label->column_list[1].name, "AFTER_END");  // END does not stop a structure file
  EXPECT_EQ(label->column_list[2].name, "OWN");
  // ROWS comes after every failed include, so this value proves that none of them ended the label.
  EXPECT_EQ(label->rows, 2);
  EXPECT_NE(stderr_.find("MISSING.FMT: No such file or directory"), std::string::npos);
  EXPECT_NE(stderr_.find("structure files nested too deeply"), std::string::npos);
  EXPECT_NE(stderr_.find("/sub: not a regular file"), std::string::npos);       // a folder
  // The backslashes in the label have become slashes in the reported path.
  EXPECT_NE(stderr_.find("/dev/zero: not a regular file"), std::string::npos);  // would never end
}

}  // namespace
}  // namespace tavlin
