// PDS products: finding label and table, reading records, typed values, bad input.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/pds/pds_label.h"
#include "tests/core/pds/open_product.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::TempDir;
using test::WriteFileBytes;

// What pds_get_value returns when a column exists but its value cannot be read from the current
// record.
constexpr double kUndefined = 1e99;

// Bytes from hexadecimal digits ("0000 0100" gives 00 00 01 00).
std::string Hex(std::string_view digits) {
  // Blanks are skipped wherever they stand, so the grouping of digits is free. A single digit left
  // over at the end is dropped. The result may contain zero bytes and must be handled by its
  // length.
  std::string bytes;
  std::string pair;
  for (char c : digits) {
    if (c == ' ') continue;
    pair += c;
    if (pair.size() == 2) {
      bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
      pair.clear();
    }
  }
  return bytes;
}

// A record of `width` blanks with each text placed at its 1-based start byte.
std::string Row(std::initializer_list<std::pair<int, std::string_view>> fields, size_t width) {
  std::string row(width, ' ');
  // Later texts overwrite earlier ones where they overlap. A text that runs past the end makes the
  // row grow, which the substr below undoes: "abc" at byte 3 of a 4-byte row leaves two blanks and
  // "ab". A start byte of 0, or one more than a byte past the row's end, makes replace throw
  // std::out_of_range.
  for (const auto& [start, text] : fields) row.replace(static_cast<size_t>(start) - 1, text.size(), text);
  return row.substr(0, width);
}

// Open writes the files and passes on to OpenExisting, which opens and reads them. Tests that need
// their own file names or folders write the files themselves and call OpenExisting directly.
class PdsProduct : public testing::Test {
 protected:
  // Writes <name>.LBL (and the table when given) and opens and reads the product.
  std::unique_ptr<PdsLabel> Open(const std::string& label_text, const std::string& table_name = "",
                                 const std::string& table = "", const std::string& name = "P") {
    WriteFileBytes(dir_ / (name + ".LBL"), label_text);
    // Without a table name no table is written, which lets a test open a label whose table does
    // not exist.
    if (!table_name.empty()) WriteFileBytes(dir_ / table_name, table);
    return OpenExisting(name);
  }

  std::unique_ptr<PdsLabel> OpenExisting(const std::string& product) {
    return test::OpenAndReadProduct((dir_ / product).string(), false, &stderr_);
  }

  TempDir dir_;
  // Diagnostics of the latest product that opened. A product that fails to open returns before
  // anything is captured, so the earlier text stays.
  std::string stderr_;
};

// Columns of a binary table: 4-byte INTEGER, 2-byte INTEGER, DOUBLE, FLOAT, KSRL TIME and
// an 8-byte INTEGER, 34 bytes per record.
const char* const kBinaryLabel =
    "RECORD_BYTES = 34\n^TABLE = \"BIN.DAT\"\nDATA_OFFSET = 200\n"
    "OBJECT = TABLE\n ROWS = 2\n COLUMNS = 6\n INTERCHANGE_FORMAT = BINARY\n"
    " OBJECT = COLUMN\n  NAME = I4\n  DATA_TYPE = INTEGER\n  START_BYTE = 1\n  BYTES = 4\n END_OBJECT\n"
    " OBJECT = COLUMN\n  NAME = I2\n  DATA_TYPE = INTEGER\n  START_BYTE = 5\n  BYTES = 2\n END_OBJECT\n"
    " OBJECT = COLUMN\n  NAME = D\n  DATA_TYPE = DOUBLE\n  START_BYTE = 7\n  BYTES = 8\n END_OBJECT\n"
    " OBJECT = COLUMN\n  NAME = F\n  DATA_TYPE = FLOAT\n  START_BYTE = 15\n  BYTES = 4\n END_OBJECT\n"
    " OBJECT = COLUMN\n  NAME = T\n  DATA_TYPE = KSRL_TIME\n  START_BYTE = 19\n  BYTES = 8\n END_OBJECT\n"
    " OBJECT = COLUMN\n  NAME = I8\n  DATA_TYPE = INTEGER\n  START_BYTE = 27\n  BYTES = 8\n END_OBJECT\n"
    "END_OBJECT = TABLE\nEND\n";

TEST_F(PdsProduct, BinaryColumnsAreBigEndianFromTheDataOffset) {
  // Values packed with Python's struct (">i", ">h", ">d", ">f", ">q").
  const std::string record0 = Hex("0000 0100 fffe c19b62fc5f9c1ac0 3dcccccd 41cdcd6500400000 fffffffed5fa0e00");
  // The fields are 4, 2, 8, 4, 8 and 8 bytes wide, 34 in all, as in the label's START_BYTE values.
  // The first integer is ffffffff, which is -1.
  const std::string record1 = Hex("ffff ffff 0001 3ff8000000000000 c0200000 0000000000000000 0000000000000001");
  // The 200 filler bytes match DATA_OFFSET, so record 1 starts right after them. The file is named
  // in lower case although the label says BIN.DAT.
  const auto label = Open(kBinaryLabel, "bin.dat", std::string(200, 'x') + record0 + record1);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(pds_row_count(label.get()), 2);
  EXPECT_EQ(pds_column_count(label.get()), 6);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  EXPECT_EQ(pds_get_value(label.get(), 1), 256.0);
  EXPECT_EQ(pds_get_value(label.get(), 2), -2.0);
  EXPECT_EQ(pds_get_value(label.get(), 3), -114867991.9024458);
  // The nearest float to 0.1, widened to double; the extra digits come from the float and not from
  // the conversion.
  EXPECT_EQ(pds_get_value(label.get(), 4), 0.10000000149011612);
  // The time is a big-endian double counting seconds from 1966-01-01, which the text form below
  // turns into a calendar date.
  EXPECT_EQ(pds_get_value(label.get(), 5), 1.0e9 + 0.5);
  // Does not fit in 32 bits, so it is only right if all 8 bytes are used.
  EXPECT_EQ(pds_get_value(label.get(), 6), -5000000000.0);
  EXPECT_EQ(pds_get_text(label.get(), 1), "256");
  // Text of a binary float has six decimals, so it shows less than the value holds.
  EXPECT_EQ(pds_get_text(label.get(), 4), "0.100000");
  EXPECT_EQ(pds_get_text(label.get(), 5), "1997-09-09T01:46:40.500Z");
  ASSERT_EQ(pds_read_record(label.get()), 1);
  EXPECT_EQ(pds_get_value(label.get(), 1), -1.0);
  EXPECT_EQ(pds_get_value(label.get(), 2), 1.0);
  EXPECT_EQ(pds_get_value(label.get(), 3), 1.5);
  EXPECT_EQ(pds_get_value(label.get(), 4), -2.5);
  EXPECT_EQ(pds_get_value(label.get(), 6), 1.0);
  // The file ends after the second record. The failed read returns 0 and does not add to
  // records_read.
  EXPECT_EQ(pds_read_record(label.get()), 0);
  EXPECT_EQ(label->records_read, 2);
  // Called when there is no current record left; nothing about its result is checked here.
  pds_fill_invalid_values(label.get(), 1e30);
  EXPECT_EQ(pds_product_close(nullptr), 0);
}

TEST_F(PdsProduct, AsciiColumnsByType) {
  const std::string label_text =
      "^TABLE = \"A.TAB\"\nOBJECT = TABLE\n ROWS = 1\n ROW_BYTES = 64\n COLUMNS = 6\n INTERCHANGE_FORMAT = ASCII\n"
      " OBJECT = COLUMN\n  NAME = TIME\n  UNIT = \"N/A\"\n  DATA_TYPE = TIME\n  START_BYTE = 1\n  BYTES = 24\n"
      " END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  NAME = R\n  UNITS = NT\n  DATA_TYPE = ASCII_REAL\n  START_BYTE = 26\n  BYTES = 9\n"
      " END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  NAME = I\n  DATA_TYPE = INTEGER\n  START_BYTE = 35\n  BYTES = 6\n END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  NAME = C\n  DATA_TYPE = CHARACTER\n  START_BYTE = 41\n  BYTES = 6\n END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  NAME = D\n  DATA_TYPE = DOUBLE\n  START_BYTE = 47\n  BYTES = 8\n END_OBJECT = COLUMN\n"
      " OBJECT = COLUMN\n  NAME = AI\n  DATA_TYPE = ASCII_INTEGER\n  START_BYTE = 55\n  BYTES = 8\n"
      " END_OBJECT = COLUMN\nEND_OBJECT = TABLE\nEND\n";
  // The start bytes repeat those in the label. Byte 25 belongs to no column, and CR LF fills the
  // last two of the 64 bytes.
  const std::string row = Row({{1, "2001-01-05T12:30:05.250Z"},
                               {26, " 1.5E3"},
                               {35, "   -42"},
                               {41, "text"},
                               {47, "2.25"},
                               {55, "     +17"},
                               {63, "\r\n"}},
                              64);
  const auto label = Open(label_text, "A.TAB", row);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  EXPECT_EQ(pds_get_value(label.get(), 1), 1104928205.25);  // Python: 2001-01-05T12:30:05.25 - 1966-01-01
  EXPECT_EQ(pds_get_value(label.get(), 2), 1500.0);
  EXPECT_EQ(pds_get_value(label.get(), 3), -42.0);
  // A CHARACTER column has no numeric value and gives 0, not the undefined value.
  EXPECT_EQ(pds_get_value(label.get(), 4), 0.0);
  EXPECT_EQ(pds_get_value(label.get(), 5), 2.25);
  // Leading blanks and a plus sign are accepted in an integer.
  EXPECT_EQ(pds_get_value(label.get(), 6), 17.0);
  EXPECT_EQ(pds_get_text(label.get(), 1), "2001-01-05T12:30:05.250Z");
  // ASCII_REAL text is the column's 9 bytes as they stand, blanks included. The DOUBLE column is
  // instead formatted from its value, so "2.25" comes back as 2.250000.
  EXPECT_EQ(pds_get_text(label.get(), 2), " 1.5E3   ");
  EXPECT_EQ(pds_get_text(label.get(), 4), "text  ");
  EXPECT_EQ(pds_get_text(label.get(), 5), "2.250000");
  EXPECT_EQ(*pds_column_name(label.get(), 1), "TIME");
  // This column's unit is given with the keyword UNIT and the next one's with UNITS; both are
  // understood.
  EXPECT_EQ(*pds_column_units(label.get(), 1), "N/A");
  EXPECT_EQ(*pds_column_units(label.get(), 2), "NT");
  EXPECT_EQ(pds_column_type(label.get(), 2), PDS_ASCII_REAL);
  // Valid column numbers are 1 to 6. Outside them the type is -1, names, units and the column
  // itself are null, the text is empty, and the value is 0.0 instead of kUndefined.
  EXPECT_EQ(pds_column_type(label.get(), 7), -1);
  EXPECT_EQ(pds_column_name(label.get(), 0), nullptr);
  EXPECT_EQ(pds_column_units(label.get(), 7), nullptr);
  EXPECT_EQ(pds_find_column(label.get(), -3), nullptr);
  EXPECT_EQ(pds_get_value(label.get(), 7), 0.0);
  EXPECT_EQ(pds_get_text(label.get(), 7), "");
  EXPECT_EQ(label->record_bytes, 64);  // no RECORD_BYTES: the row length
}

// The table path uses a backslash, as the doubled one in the literal yields a single character. No
// INTERCHANGE_FORMAT is given, and the tests using this label store the integers as four binary
// bytes.
const char* const kOneColumnLabel =
    "^TABLE = \"DATA\\T.TAB\"\nRECORD_BYTES = 4\nOBJECT = TABLE\n ROWS = 3\n COLUMNS = 1\n"
    " OBJECT = COLUMN\n  NAME = V\n  DATA_TYPE = INTEGER\n  START_BYTE = 1\n  BYTES = 4\n END_OBJECT\n"
    "END_OBJECT = TABLE\nEND\n";

TEST_F(PdsProduct, FindsLabelAndTableIgnoringCase) {
  // The dot in v1.0 must not be taken for the start of a file extension when the product name is
  // split.
  std::filesystem::create_directories(dir_ / "v1.0" / "data");
  WriteFileBytes(dir_ / "v1.0" / "ele.lbl", kOneColumnLabel);
  WriteFileBytes(dir_ / "v1.0" / "data" / "t.tab", Hex("00000007 00000008"));
  // The three spellings differ in case, in the path separator and in having an extension, and all
  // lead to the same label.
  for (const char* product : {"v1.0/ELE", "v1.0\\ele", "v1.0/ele.tab"}) {
    const auto label = OpenExisting(product);
    ASSERT_NE(label, nullptr) << product;
    // The path reports the name as it is on disk, not as the caller spelled it.
    EXPECT_EQ(label->label_path, (dir_ / "v1.0" / "ele.lbl").string());
    EXPECT_EQ(pds_row_count(label.get()), 2) << product;  // ROWS 3, but the file holds 2 records
    ASSERT_EQ(pds_read_record(label.get()), 1) << product;
    EXPECT_EQ(pds_get_value(label.get(), 1), 7.0);
  }
  // No folder v1 exists, and v1.0 must not be accepted in its place.
  EXPECT_EQ(pds_product_open((dir_ / "v1" / "ele").string(), PDS_ACCESS_READ), nullptr);
  EXPECT_EQ(pds_product_open("", PDS_ACCESS_READ), nullptr);
  EXPECT_EQ(pds_product_open((dir_ / "v1.0" / "other").string(), PDS_ACCESS_READ), nullptr);
  EXPECT_NE(pds_product_open((dir_ / "v1.0" / "ele").string(), PDS_ACCESS_READ_ONLY), nullptr);
  // Only the two reading modes open a product. Every other value here, including ones that are no
  // mode, gives null, and the comparison after the loop confirms that the label file was left
  // untouched.
  for (const int access :
       std::initializer_list<int>{0, PDS_ACCESS_WRITE, PDS_ACCESS_APPEND, PDS_ACCESS_UPDATE, PDS_ACCESS_WRITE_NEW, 7}) {
    EXPECT_EQ(pds_product_open((dir_ / "v1.0" / "ele").string(), access), nullptr) << access;
  }
  EXPECT_EQ(test::ReadFileBytes(dir_ / "v1.0" / "ele.lbl"), kOneColumnLabel);
}

// Runs the enclosing scope in another working folder.
class InFolder {
 public:
  // The old folder is saved in the initializer list, before the body changes it. If the change
  // throws, the destructor does not run and the working folder is still the old one.
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // Also runs when a failed ASSERT returns early from the test, so later tests start in the folder
  // they expect.
  ~InFolder() { std::filesystem::current_path(previous_); }
  // A copy would switch the folder back a second time, at a moment nobody planned.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

TEST_F(PdsProduct, ProductWithoutFolderIsFoundInTheWorkingFolder) {
  std::filesystem::create_directories(dir_ / "data");
  WriteFileBytes(dir_ / "Ele.Lbl", kOneColumnLabel);
  WriteFileBytes(dir_ / "data" / "T.tab", Hex("00000009"));
  // Needs a name: an unnamed temporary would switch back at the end of this statement. As a local
  // it is also destroyed before the fixture's dir_, so the process has left the folder by then.
  const InFolder in_folder(dir_.path());
  // Calls the helper directly because OpenExisting would put the folder in front of the name.
  const auto label = test::OpenAndReadProduct("ELE");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->label_path, "Ele.Lbl");
  // With no folder in the product name, the label's folder becomes "./", and the table below it is
  // still found.
  EXPECT_EQ(label->label_dir, "./");
  ASSERT_EQ(pds_read_record(label.get()), 1);
  EXPECT_EQ(pds_get_value(label.get(), 1), 9.0);
}

TEST_F(PdsProduct, MissingTableIsReportedOnceAndReadsNothing) {
  const auto label = Open(kOneColumnLabel);
  ASSERT_NE(label, nullptr);
  // The problem is reported while opening, with the label's backslash already turned into a slash.
  EXPECT_NE(stderr_.find("DATA/T.TAB: No such file or directory"), std::string::npos) << stderr_;
  EXPECT_EQ(pds_column_count(label.get()), 1);
  EXPECT_EQ(pds_row_count(label.get()), 0);
  // The helper has ended its own capture by now, which matters because googletest allows only one
  // capture of stderr at a time.
  testing::internal::CaptureStderr();
  EXPECT_EQ(pds_read_record(label.get()), 0);
  EXPECT_EQ(pds_read_record(label.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The column is known from the label but there is no record, so the value is undefined and the
  // text empty.
  EXPECT_EQ(pds_get_value(label.get(), 1), kUndefined);
  EXPECT_EQ(pds_get_text(label.get(), 1), "");
  EXPECT_TRUE(label->record.empty());
}

TEST_F(PdsProduct, TableThatIsNoRegularFileReadsNothing) {
  // The first path leads to a device that never runs out of bytes, the second to the folder
  // created below. Both must be refused for what they are, before any size or row count is worked
  // out from them.
  for (const char* table : {"\\dev\\zero", "DATA"}) {
    std::filesystem::create_directories(dir_ / "data");
    std::string text = kOneColumnLabel;
    // 10 is the length of DATA\T.TAB, so exactly the quoted path is exchanged.
    text.replace(text.find("DATA\\T.TAB"), 10, table);
    const auto label = Open(text);
    EXPECT_NE(stderr_.find(": not a regular file"), std::string::npos) << stderr_;
    EXPECT_EQ(pds_row_count(label.get()), 0);
    EXPECT_EQ(pds_read_record(label.get()), 0);
  }
}

TEST_F(PdsProduct, LabelWithoutTableReadsNoRecords) {
  // There is no ^TABLE pointer, so ROWS has no file behind it and the row count is 0 despite the
  // large number.
  const auto label = Open("OBJECT = TABLE\n ROWS = 1000000000000\nEND_OBJECT = TABLE\nEND\n");
  EXPECT_EQ(pds_row_count(label.get()), 0);
  EXPECT_EQ(pds_read_record(label.get()), 0);
}

// Callers size their arrays by the row count: a huge ROWS over a table that no record can
// be read from (no RECORD_BYTES, no ROW_BYTES) must not ask for them.
TEST_F(PdsProduct, LabelWithoutRecordLengthReadsNoRecords) {
  const auto label = Open(
      "^TABLE = \"T.TAB\"\nOBJECT = TABLE\n ROWS = 1000000000000\n COLUMNS = 1\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  START_BYTE = 1\n  BYTES = 4\n END_OBJECT\nEND_OBJECT = TABLE\nEND\n",
      "T.TAB", Hex("00000005 00000006"));
  // Neither length is given and none is guessed from the columns, although the only column ends at
  // byte 4.
  EXPECT_EQ(label->record_bytes, 0);
  EXPECT_EQ(pds_row_count(label.get()), 0);
  EXPECT_EQ(pds_read_record(label.get()), 0);
  EXPECT_EQ(pds_get_value(label.get(), 1), kUndefined);
}

TEST_F(PdsProduct, ColumnsOutsideTheRecordReadAsUndefined) {
  const std::string label_text =
      "^TABLE = \"T.TAB\"\nRECORD_BYTES = 8\nOBJECT = TABLE\n ROWS = 1000000000000\n COLUMNS = 4\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  START_BYTE = 1\n  BYTES = 4\n END_OBJECT\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  START_BYTE = 5\n  BYTES = 4\n END_OBJECT\n"
      " OBJECT = COLUMN\n  DATA_TYPE = DOUBLE\n  START_BYTE = 5\n  BYTES = 4\n END_OBJECT\n"
      " OBJECT = COLUMN\n  DATA_TYPE = CHARACTER\n  START_BYTE = 0\n  BYTES = 2\n END_OBJECT\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  START_BYTE = -9223372036854775808\n  BYTES = 4\n END_OBJECT\n"
      "END_OBJECT = TABLE\nEND\n";
  // One whole record and half of a second one.
  const auto label = Open(label_text, "T.TAB", Hex("00000001 00000002 00000003"));
  // The 12 bytes make one record of 8 and a short one of 4. The short one counts as a row, and the
  // file's size overrules ROWS.
  EXPECT_EQ(pds_row_count(label.get()), 2);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  EXPECT_EQ(pds_get_value(label.get(), 2), 2.0);
  EXPECT_EQ(pds_get_value(label.get(), 3), kUndefined);  // a double needs 8 bytes from byte 5
  EXPECT_EQ(pds_get_value(label.get(), 4), kUndefined);  // start byte 0
  // COLUMNS says 4, yet the fifth column is kept: a missing column would give 0.0. Its start byte
  // is the lowest 64-bit integer, from which not even 1 can be subtracted without overflow.
  EXPECT_EQ(pds_get_value(label.get(), 5), kUndefined);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  // The short record still serves the columns that lie wholly within its 4 bytes.
  EXPECT_EQ(pds_get_value(label.get(), 1), 3.0);
  EXPECT_EQ(pds_get_value(label.get(), 2), kUndefined);  // not in the short last record
  EXPECT_EQ(pds_read_record(label.get()), 0);
  EXPECT_EQ(pds_get_value(label.get(), 1), kUndefined);  // no current record after a failed read
}

TEST_F(PdsProduct, HugeRecordLengthNeverAllocatesBeyondTheFile) {
  const auto label = Open(
      "^TABLE = \"T.TAB\"\nRECORD_BYTES = 4000000000000\nOBJECT = TABLE\n ROWS = 9\n COLUMNS = 1\n"
      " OBJECT = COLUMN\n  DATA_TYPE = INTEGER\n  START_BYTE = 1\n  BYTES = 4\n END_OBJECT\nEND_OBJECT = TABLE\nEND\n",
      "T.TAB", Hex("00000005"));
  // The whole file is less than one record, so it counts as a single short row.
  EXPECT_EQ(pds_row_count(label.get()), 1);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  // The buffer is sized by the 4 bytes present, not by the 4000000000000 the label asks for.
  EXPECT_EQ(label->record.size(), 4u);
  EXPECT_EQ(pds_get_value(label.get(), 1), 5.0);
}

}  // namespace
}  // namespace tavlin
