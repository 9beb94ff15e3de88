// CONTAINER objects and the binary data types of the wider PDS3 vocabulary, as the label
// reader places and resolves them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/pds/pds_label.h"
#include "tests/core/pds/open_product.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Parses label text straight from a string stream. No product is opened and no table file is
// attached, so tests that use this can check how columns are placed and typed, but cannot read
// records.
std::unique_ptr<PdsLabel> ReadLabel(const std::string& text) {
  auto label = std::make_unique<PdsLabel>();
  label->quiet = true;
  std::istringstream in(text);
  pds3_label_read_stream(label.get(), in);
  return label;
}

// Ends with a newline so that columns can be joined to each other and to further label lines.
// Inside a container the start byte counts from the start of that container, not from the start of
// the row.
std::string Column(const char* name, const char* type, int start, int bytes) {
  return std::string("OBJECT = COLUMN\nNAME = ") + name + "\nDATA_TYPE = " + type +
         "\nSTART_BYTE = " + std::to_string(start) + "\nBYTES = " + std::to_string(bytes) + "\nEND_OBJECT = COLUMN\n";
}

TEST(PdsContainers, NestedRepeatedContainersPlaceTheirColumns) {
  // Row: T at 1; container OUTER at 5, 2 x 10 bytes, holding X at 1 and INNER at 3 (2 x 4
  // bytes) holding Y at 1.
  const auto label = ReadLabel(
      "OBJECT = TABLE\nINTERCHANGE_FORMAT = BINARY\nCOLUMNS = 2\nROW_BYTES = 24\n" + Column("T", "MSB_INTEGER", 1, 4) +
      "OBJECT = CONTAINER\nNAME = OUTER\nSTART_BYTE = 5\nBYTES = 10\nREPETITIONS = 2\n" +
      Column("X", "LSB_INTEGER", 1, 2) +
      "OBJECT = CONTAINER\nNAME = INNER\nSTART_BYTE = 3\nBYTES = 4\nREPETITIONS = 2\n" + Column("Y", "PC_REAL", 1, 4) +
      "END_OBJECT = CONTAINER\nEND_OBJECT\nEND_OBJECT = TABLE\nEND\n");
  struct Expected {
    const char* name;
    int64_t start;
  };
  // Containers are unrolled in row order, and the copy numbers are appended from the innermost
  // container outwards: Y_2_1 is the second INNER within the first OUTER. Its start is 5 + (3 - 1)
  // + 4 = 11. Y_2_2 lies one OUTER of 10 bytes further on, at 21.
  const std::vector<Expected> expected = {{"T", 1},    {"X_1", 5},    {"Y_1_1", 7}, {"Y_2_1", 11},
                                          {"X_2", 15}, {"Y_1_2", 17}, {"Y_2_2", 21}};
  // COLUMNS = 2 in the label counts neither the nested columns nor the copies. The reader is
  // expected to give 1 + 2 x (1 + 2) = 7.
  ASSERT_EQ(pds_column_count(label.get()), static_cast<int64_t>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    const PdsColumn* column = pds_find_column(label.get(), static_cast<int>(k) + 1);
    EXPECT_EQ(column->name, expected[k].name) << k;
    EXPECT_EQ(column->start_byte, expected[k].start) << k;
    EXPECT_EQ(column->problem, "") << k;
  }
  EXPECT_EQ(pds_column_type(label.get(), 2), PDS_LSB_INTEGER);
  EXPECT_EQ(pds_column_type(label.get(), 3), PDS_PC_REAL);
  // OUTER is closed by a bare END_OBJECT and INNER by a named one. Both forms must pop one object,
  // or the stack would not be empty at the end.
  EXPECT_TRUE(label->object_stack.empty());
}

// VAX F, D and G floating values, as an independent encoder wrote them from the
// architecture's definition (16-bit little-endian words, most significant word first).
TEST(PdsContainers, VaxRealsReadAsTheirValues) {
  struct Case {
    const char* type;
    std::string bytes;
    double value;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; a plain literal would end at the first one, and the
  // string's size also sets the column width. In the first case the leading word is 0x4140:
  // exponent 130 less 128 gives a factor of 4, and the fraction with its hidden bit is 0.75, so
  // the value is 3.0. VAX_REAL occurs with both 4 and 8 bytes. The third case expects 0.1f because
  // four bytes hold only single precision.
  const std::vector<Case> cases = {
      {"VAX_REAL", "\x40\x41\x00\x00"s, 3.0},
      {"VAX_REAL", "\xc0\xc0\x00\x00"s, -1.5},
      {"VAX_REAL", "\xcc\x3e\xcd\xcc"s, 0.1f},
      {"VAX_REAL", "\x00\x00\x00\x00"s, 0.0},
      {"VAX_DOUBLE", "\x9a\xc5\x00\x52\x00\x00\x00\x00"s, -1234.5625},
      {"VAX_REAL", "\x40\x41\x00\x00\x00\x00\x00\x00"s, 3.0},
      {"VAXG_REAL", "\x28\x40\x00\x00\x00\x00\x00\x00"s, 3.0},
      {"VAXG_REAL", "\x70\x3f\x4d\x62\xf1\xd2\xfc\xa9"s, 0.001},
      {"VAX_REAL", "\x00\x80\x00\x00"s, 1e99},  // the reserved operand: undefined
  };
  for (const Case& c : cases) {
    // Declared before the label, so it is destroyed after it, and each case gets a folder of its
    // own for V.LBL and V.DAT.
    const test::TempDir folder;
    const int bytes = static_cast<int>(c.bytes.size());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the product is opened.
    std::ofstream(folder / "V.LBL") << "PDS_VERSION_ID = PDS3\nRECORD_TYPE = FIXED_LENGTH\nRECORD_BYTES = " << bytes
                                    << "\nFILE_RECORDS = 1\n^TABLE = \"V.DAT\"\n"
                                    << "OBJECT = TABLE\nINTERCHANGE_FORMAT = BINARY\nROWS = 1\nCOLUMNS = 1\n"
                                    << "ROW_BYTES = " << bytes << "\n"
                                    << Column("V", c.type, 1, bytes) << "END_OBJECT = TABLE\nEND\n";
    // Binary mode keeps the bytes exactly as listed on platforms that translate line ends.
    std::ofstream(folder / "V.DAT", std::ios::binary) << c.bytes;
    std::string diagnostics;
    const auto label = test::OpenAndReadProduct((folder / "V").string(), false, &diagnostics);
    ASSERT_NE(label, nullptr) << c.type << diagnostics;
    // The reserved operand also passes here: it makes a single value undefined, not the column
    // unreadable.
    EXPECT_EQ(pds_find_column(label.get(), 1)->problem, "") << c.type;
    ASSERT_EQ(pds_read_record(label.get()), 1) << c.type;
    EXPECT_DOUBLE_EQ(pds_get_value(label.get(), 1), c.value) << c.type << " " << bytes;
  }
}

// Columns that cannot be placed or read as the label says carry the reason and read as
// undefined; an ASCII table keeps the old reading of words outside the vocabulary.
TEST(PdsContainers, UnreadableColumnsSayWhy) {
  const auto label = ReadLabel("OBJECT = TABLE\nINTERCHANGE_FORMAT = BINARY\nCOLUMNS = 4\nROW_BYTES = 16\n" +
                               Column("V", "VAX_COMPLEX", 1, 4) + Column("W", "IEEE_REAL", 5, 2) +
                               Column("U", "UNSIGNED_INTEGER", 7, 3) + "OBJECT = CONTAINER\nNAME = C\nBYTES = 4\n" +
                               Column("Z", "MSB_INTEGER", 1, 4) + "END_OBJECT = CONTAINER\nEND_OBJECT = TABLE\nEND\n");
  // Columns with a problem stay in the list, so the numbers of the columns after them do not
  // shift.
  ASSERT_EQ(pds_column_count(label.get()), 4);
  EXPECT_EQ(pds_find_column(label.get(), 1)->problem, "data type VAX_COMPLEX cannot be read");
  // The type is known but has no 2-byte form, so the message gives the size as well. For
  // VAX_COMPLEX the name alone is the reason.
  EXPECT_EQ(pds_find_column(label.get(), 2)->problem, "data type IEEE_REAL of 2 bytes cannot be read");
  EXPECT_EQ(pds_find_column(label.get(), 3)->problem, "data type UNSIGNED_INTEGER of 3 bytes cannot be read");
  // The fault lies in the container, which gives neither START_BYTE nor REPETITIONS, yet it is
  // reported on the column inside it, since that is where a caller looks.
  EXPECT_EQ(pds_find_column(label.get(), 4)->problem, "container C has no usable START_BYTE, BYTES and REPETITIONS");

  const auto ascii = ReadLabel("OBJECT = TABLE\nINTERCHANGE_FORMAT = ASCII\nCOLUMNS = 1\n" +
                               Column("N", "ASCII_NonNegative_Integer", 1, 4) + "END_OBJECT = TABLE\nEND\n");
  // In a binary table an unknown type name is a problem. Here it falls back to INTEGER and no
  // problem is recorded.
  EXPECT_EQ(pds_column_type(ascii.get(), 1), PDS_INTEGER);
  EXPECT_EQ(pds_find_column(ascii.get(), 1)->problem, "");
}

TEST(PdsContainers, RepetitionsBeyondAnyTableAreRefused) {
  // Beyond the 64-bit range too, and with no column at all: refused or empty at once.
  const auto huge = ReadLabel(
      "OBJECT = TABLE\nOBJECT = CONTAINER\nNAME = E\nSTART_BYTE = 1\nBYTES = 4\n"
      "REPETITIONS = 99999999999999999999999\nEND_OBJECT = CONTAINER\n"
      "OBJECT = CONTAINER\nNAME = H\nSTART_BYTE = 1\nBYTES = 4611686018427387904\n"
      "REPETITIONS = 99999999999999999999999\n" +
      Column("P", "MSB_INTEGER", 1, 4) + Column("Q", "MSB_INTEGER", 5, 4) +
      "END_OBJECT = CONTAINER\nEND_OBJECT = TABLE\nEND\n");
  // E holds no columns and so adds none, whatever its count. H is refused before it is unrolled,
  // and P and Q are each kept once to carry the reason. Its BYTES value is 2^62, so two
  // repetitions alone would already pass the signed 64-bit range.
  ASSERT_EQ(pds_column_count(huge.get()), 2);
  EXPECT_EQ(pds_find_column(huge.get(), 1)->problem, "container H repeats into more than 4096 columns");
  const auto label = ReadLabel(
      "OBJECT = TABLE\nCOLUMNS = 1\nROW_BYTES = 8\nOBJECT = CONTAINER\nNAME = C\n"
      "START_BYTE = 1\nBYTES = 4\nREPETITIONS = 2000000000\n" +
      Column("Z", "MSB_INTEGER", 1, 4) + "END_OBJECT = CONTAINER\nEND_OBJECT = TABLE\nEND\n");
  ASSERT_EQ(pds_column_count(label.get()), 1);
  // Two billion fits in a 32-bit integer, so this count is refused by the limit of 4096 and not
  // because the number is too large to parse.
  EXPECT_EQ(pds_find_column(label.get(), 1)->problem, "container C repeats into more than 4096 columns");
}

}  // namespace
}  // namespace tavlin
