// Real public PDS3 and PDS4 products: each opens and yields the values that other tools
// read from it (shared fixtures MANIFEST); times are seconds since 1966 computed with
// Python's datetime.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/pds/pds_label.h"
#include "tests/core/pds/open_product.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// The product is a fixture path without extension, and pds4 says which kind of label is opened. A
// test that doesn't check messages leaves diagnostics null.
std::unique_ptr<PdsLabel> OpenSample(std::string_view product, bool pds4, std::string* diagnostics = nullptr) {
  return test::OpenAndReadProduct(test::SharedFixture(product).string(), pds4, diagnostics);
}

// One expected record: index counts from 0, while values[0] belongs to column 1, because the
// column functions count from 1.
struct Row {
  int64_t index;
  std::vector<double> values;
};

// Reads every record and checks the listed rows.
void ExpectRows(PdsLabel* label, int64_t rows, const std::vector<Row>& expected) {
  // A failed ASSERT leaves only this helper, so the calling test carries on after it.
  ASSERT_EQ(pds_row_count(label), rows);
  size_t next = 0;
  for (int64_t r = 0; r < rows; ++r) {
    ASSERT_EQ(pds_read_record(label), 1) << r;
    // Records can only be read in sequence, so one cursor into expected is enough. The listed rows
    // must therefore be in ascending order: with {0, 2277}, next waits at the second entry until r
    // reaches 2277.
    if (next < expected.size() && expected[next].index == r) {
      for (size_t c = 0; c < expected[next].values.size(); ++c) {
        EXPECT_DOUBLE_EQ(pds_get_value(label, static_cast<int>(c) + 1), expected[next].values[c])
            << "row " << r << " column " << c + 1;
      }
      ++next;
    }
  }
  // A listed row that is out of order or past the end never matches, and would go unnoticed
  // without this count.
  EXPECT_EQ(next, expected.size());
  // One read beyond the last record must report the end by returning 0.
  EXPECT_EQ(pds_read_record(label), 0);
}

TEST(PdsSamples, VoyagerElectronMomentsAsciiTable) {
  const auto label = OpenSample("pds3/vg2_pls_ele_mom/ELE_MOM", false);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->record_bytes, 46);
  EXPECT_EQ(label->file_records, 2278);
  EXPECT_EQ(label->interchange_format, PDS_ASCII);
  // Here the value keeps the quotes of the label, so the expected text has to contain them.
  EXPECT_EQ(label->data_set_id, "\"VG2-J-PLS-5-SUMM-ELE-MOM-96.0SEC-V1.0\"");
  EXPECT_EQ(label->start_time, "1979-07-06T00:00:42.687Z");
  ASSERT_EQ(pds_column_count(label.get()), 3);
  const char* names[] = {"TIME", "ELE_DEN", "ELE_TEMP"};
  const char* units[] = {"N/A", "COUNT/CM**3", "ELECTRONVOLT"};
  const int types[] = {PDS_TIME, PDS_ASCII_REAL, PDS_ASCII_REAL};
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(*pds_column_name(label.get(), c), names[c - 1]);
    EXPECT_EQ(*pds_column_units(label.get(), c), units[c - 1]);
    EXPECT_EQ(pds_column_type(label.get(), c), types[c - 1]);
  }
  // A limit is kept twice, as the text written in the label and as a number, and both are checked.
  EXPECT_EQ(pds_find_column(label.get(), 2)->missing_constant.text, "-9.99e+10");
  EXPECT_EQ(pds_find_column(label.get(), 2)->missing_constant.value, -9.99e+10);
  const std::string& description = pds_find_column(label.get(), 1)->description;  // five lines in the label
  // A quoted value that runs over several lines keeps its line breaks and the indentation of each
  // line.
  EXPECT_NE(description.find("\n      Time column. This field contains time in PDS format"), std::string::npos);
  EXPECT_TRUE(description.ends_with("(i4,4(1x,i2),1x,f6.3) yr, mon, day, hr, min, sec.")) << description;
  // From the start of 1966 to 1979-07-06 is 4934 days, or 426297600 s. Adding 42.687 s gives the
  // first time, which agrees with start_time above.
  ExpectRows(label.get(), 2278,
             {{0, {426297642.687, 1.53e-02, 1.61e+03}}, {2277, {426643146.436, 3.52e+01, 8.83e+01}}});
}

TEST(PdsSamples, CassiniMagnetometerPds4CharacterTable) {
  const auto label = OpenSample("pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN", true);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pds_version_id, "PDS4");
  EXPECT_EQ(label->start_time, "2000-02-07T00:00:00.576Z");
  EXPECT_EQ(label->stop_time, "2000-02-08T00:00:00.328Z");
  EXPECT_EQ(label->spacecraft_name, "\"Cassini Orbiter\"");
  EXPECT_EQ(label->instrument_name, "\"Dual Technique Magnetometer\"");
  EXPECT_EQ(label->data_file_name, "00038_FGM_RTN.TAB");
  EXPECT_EQ(label->record_bytes, 58);
  EXPECT_EQ(label->row_bytes, 58);
  EXPECT_EQ(label->data_offset, 0);
  ASSERT_EQ(pds_column_count(label.get()), 4);
  const char* names[] = {"TIME", "BR", "BT", "BN"};
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(*pds_column_name(label.get(), c), names[c - 1]);
    EXPECT_EQ(*pds_column_units(label.get(), c), c == 1 ? "N/A" : "nT");
    EXPECT_EQ(pds_column_type(label.get(), c), c == 1 ? PDS_TIME : PDS_ASCII_REAL);
  }
  // Counted from 1, the last column fills bytes 47 to 56, within the 58 bytes of a row.
  EXPECT_EQ(pds_find_column(label.get(), 4)->start_byte, 47);
  EXPECT_EQ(pds_find_column(label.get(), 4)->bytes, 10);
  // Rows 0 and 17 are the first and last of 18. The first time is 12455 days (1076112000 s) plus
  // 38021.105 s, which is 10:33:41.105 on 2000-02-07.
  ExpectRows(label.get(), 18,
             {{0, {1076150021.105, -0.293, 0.756, -0.743}}, {17, {1076150021.48, -0.298, 0.759, -0.739}}});
}

// The NEAR table sits inside a FITS file behind a ("file", record) pointer; its columns are
// MSB_INTEGER and IEEE_REAL, read by the binary types they name: the columns are listed,
// the data file is reported as not found and no record is read.
TEST(PdsSamples, NearMagnetometerFitsTableIsRefusedCleanly) {
  std::string diagnostics;
  const auto label = OpenSample("pds3/near_mag_mag96133/MAG96133", false, &diagnostics);
  // Failing to find the data does not discard the label, so its attributes can still be examined.
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->record_bytes, 2880);
  EXPECT_EQ(label->rows, 39);
  EXPECT_EQ(label->row_bytes, 387);
  EXPECT_EQ(pds_column_count(label.get()), 27);
  EXPECT_EQ(*pds_column_name(label.get(), 1), "MET");
  EXPECT_EQ(*pds_column_name(label.get(), 27), "NOISE_DATA");
  EXPECT_EQ(pds_column_type(label.get(), 2), PDS_IEEE_REAL);
  // The message shows the whole pointer value, parentheses and record number included, as the name
  // that was looked for.
  EXPECT_NE(diagnostics.find("(\"MAG96133.FIT\", 6): No such file or directory"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("Unknown element: OFFSET"), std::string::npos);
  // The label still declares 39 rows, but the row count is 0 because there is no data to read them
  // from.
  EXPECT_EQ(pds_row_count(label.get()), 0);
  EXPECT_EQ(pds_read_record(label.get()), 0);
  // With no record read, a value request gives 1e99, the readers' mark for no number.
  EXPECT_EQ(pds_get_value(label.get(), 1), 1e99);
}

}  // namespace
}  // namespace tavlin
