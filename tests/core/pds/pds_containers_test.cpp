// CONTAINER objects and the binary data types of the wider PDS3 vocabulary, as the label
// reader places and resolves them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/pds/pds_label.h"

namespace tavlin {
namespace {

std::unique_ptr<PdsLabel> ReadLabel(const std::string& text) {
  auto label = std::make_unique<PdsLabel>();
  label->quiet = true;
  std::istringstream in(text);
  pds3_label_read_stream(label.get(), in);
  return label;
}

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
  const std::vector<Expected> expected = {{"T", 1},    {"X_1", 5},    {"Y_1_1", 7}, {"Y_2_1", 11},
                                          {"X_2", 15}, {"Y_1_2", 17}, {"Y_2_2", 21}};
  ASSERT_EQ(pds_column_count(label.get()), static_cast<int64_t>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    const PdsColumn* column = pds_find_column(label.get(), static_cast<int>(k) + 1);
    EXPECT_EQ(column->name, expected[k].name) << k;
    EXPECT_EQ(column->start_byte, expected[k].start) << k;
    EXPECT_EQ(column->problem, "") << k;
  }
  EXPECT_EQ(pds_column_type(label.get(), 2), PDS_LSB_INTEGER);
  EXPECT_EQ(pds_column_type(label.get(), 3), PDS_PC_REAL);
  EXPECT_TRUE(label->object_stack.empty());
}

// Columns that cannot be placed or read as the label says carry the reason and read as
// undefined; an ASCII table keeps the old reading of words outside the vocabulary.
TEST(PdsContainers, UnreadableColumnsSayWhy) {
  const auto label = ReadLabel("OBJECT = TABLE\nINTERCHANGE_FORMAT = BINARY\nCOLUMNS = 4\nROW_BYTES = 16\n" +
                               Column("V", "VAX_REAL", 1, 4) + Column("W", "IEEE_REAL", 5, 2) +
                               Column("U", "UNSIGNED_INTEGER", 7, 3) + "OBJECT = CONTAINER\nNAME = C\nBYTES = 4\n" +
                               Column("Z", "MSB_INTEGER", 1, 4) + "END_OBJECT = CONTAINER\nEND_OBJECT = TABLE\nEND\n");
  ASSERT_EQ(pds_column_count(label.get()), 4);
  EXPECT_EQ(pds_find_column(label.get(), 1)->problem, "data type VAX_REAL cannot be read");
  EXPECT_EQ(pds_find_column(label.get(), 2)->problem, "data type IEEE_REAL of 2 bytes cannot be read");
  EXPECT_EQ(pds_find_column(label.get(), 3)->problem, "data type UNSIGNED_INTEGER of 3 bytes cannot be read");
  EXPECT_EQ(pds_find_column(label.get(), 4)->problem, "container C has no usable START_BYTE, BYTES and REPETITIONS");

  const auto ascii = ReadLabel("OBJECT = TABLE\nINTERCHANGE_FORMAT = ASCII\nCOLUMNS = 1\n" +
                               Column("N", "ASCII_NonNegative_Integer", 1, 4) + "END_OBJECT = TABLE\nEND\n");
  EXPECT_EQ(pds_column_type(ascii.get(), 1), PDS_INTEGER);
  EXPECT_EQ(pds_find_column(ascii.get(), 1)->problem, "");
}

TEST(PdsContainers, RepetitionsBeyondAnyTableAreRefused) {
  const auto label = ReadLabel(
      "OBJECT = TABLE\nCOLUMNS = 1\nROW_BYTES = 8\nOBJECT = CONTAINER\nNAME = C\n"
      "START_BYTE = 1\nBYTES = 4\nREPETITIONS = 2000000000\n" +
      Column("Z", "MSB_INTEGER", 1, 4) + "END_OBJECT = CONTAINER\nEND_OBJECT = TABLE\nEND\n");
  ASSERT_EQ(pds_column_count(label.get()), 1);
  EXPECT_EQ(pds_find_column(label.get(), 1)->problem, "container C repeats into more than 4096 columns");
}

}  // namespace
}  // namespace tavlin
