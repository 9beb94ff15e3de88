// The real public CDF files of the shared fixtures, against the values Debian's libjcdf-java
// prints for them (times converted with Python's datetime).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/cdf/cdf_file.h"
#include "tests/support/test_support.h"

namespace tavlin::cdf {
namespace {

// Paths below the shared fixture folder, which test::SharedFixture completes. The four files
// differ in byte order, array order, compression and CDF version, so together they cover the
// reader's main branches.
constexpr const char* kCompressed = "cdf/a_compressed_cdf.cdf";
constexpr const char* kDe2 = "cdf/de2_ion2s_rpa_19830213_v01.cdf";
constexpr const char* kOmni = "cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf";
constexpr const char* kPsp = "cdf/psp_fld_l2_mag_rtn_1min_20200104_v02.cdf";

// Uses EXPECT because ASSERT needs a function that returns void. A failed open is reported with
// the file name and the caller still gets the file object.
CdfFile OpenFixture(const char* name) {
  CdfFile file;
  const CdfStatus status = file.Open(test::SharedFixture(name));
  EXPECT_TRUE(status.ok) << name << ": " << status.message;
  return file;
}

// Reads one record as doubles. The buffer must have room for all the values of a record before the
// call. An unknown variable is reported and gives an empty vector, which the caller's size check
// then stops on.
std::vector<double> ReadRecord(CdfFile& file, const char* variable_name, int64_t record) {
  const CdfVariable* variable = file.FindVariable(variable_name);
  if (!variable) {
    ADD_FAILURE() << "no variable " << variable_name;
    return {};
  }
  std::vector<double> values(static_cast<size_t>(variable->ValuesPerRecord()));
  const CdfStatus status = file.ReadDoubles(*variable, record, 1, values);
  EXPECT_TRUE(status.ok) << status.message;
  return values;
}

// Widens a float literal, so the expected value carries the same rounding as a stored REAL4. The
// double -1.0e31 differs from its float form by about 1.5e23, which no useful tolerance would
// cover.
double F(float value) { return value; }

TEST(CdfFixtures, RecordValuesMatchTheIndependentReader) {
  struct Case {
    const char* file;
    const char* variable;
    int64_t record;
    std::vector<double> values;
  };
  // Records count from 0. In the compressed file, epoch, epoch16 and tt2000 give the same number
  // for the same record (903830400 for 50), which shows that the three time types end up on one
  // scale. Regular steps help with checking: quality flag record 1439 lies 1439 * 60 = 86340
  // seconds after record 0. The counter variables number their values through all records, so
  // record 9 of ten values starts at 90 and record 9 of fifteen values at 135.
  const std::vector<Case> cases = {
      // TT2000, big-endian, column-major, GZIP-compressed variables (CDF 3.7)
      {kPsp, "epoch_mag_RTN_1min", 0, {1704335610.0}},
      {kPsp, "epoch_mag_RTN_1min", 117, {1704396810.0}},
      {kPsp, "epoch_quality_flags", 0, {1704326400.0}},
      {kPsp, "epoch_quality_flags", 1439, {1704412740.0}},
      {kPsp, "psp_fld_l2_mag_RTN_1min", 1, {F(-4.2466445f), F(6.0301323f), F(2.818119f)}},
      {kPsp, "psp_fld_l2_mag_RTN_1min", 116, {F(0.25187546f), F(-8.733448f), F(3.1232252f)}},
      {kPsp, "component_index_RTN", 0, {1, 2, 3}},
      {kPsp, "component_index_RTN", 50, {1, 2, 3}},  // not record-varying: record 0 for all
      {kPsp, "psp_fld_l2_quality_flags", 1439, {0}},
      // whole file GZIP-compressed, little-endian, row-major (CDF 3.9)
      {kCompressed, "epoch", 0, {126230400.0}},
      {kCompressed, "epoch", 5, {203990400.0}},
      {kCompressed, "epoch", 100, {1681430400.0}},
      {kCompressed, "epoch16", 50, {903830400.0}},
      {kCompressed, "epoch16", 100, {1681430400.0}},
      {kCompressed, "tt2000", 5, {203990400.0}},
      {kCompressed, "tt2000", 50, {903830400.0}},
      {kCompressed, "tt2000", 100, {1681430400.0}},
      {kCompressed, "bytes", 9, {1}},
      {kCompressed, "var2d_counter", 9, {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}},
      {kCompressed, "var3d_counter", 9, {135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149}},
      // uncompressed EPOCH and REAL4, big-endian, row-major (CDF 3.9)
      {kOmni, "Epoch", 0, {1851379200.0}},
      {kOmni, "Epoch", 719, {1853967600.0}},
      {kOmni, "BR", 0, {F(6.7f)}},
      {kOmni, "BR", 719, {F(-2.6f)}},
      {kOmni, "T", 719, {F(107645.0f)}},
      {kOmni, "heliographicLongitude", 719, {F(291.0f)}},
      // CDF 2.7 layout (4-byte offsets), GZIP per variable, column-major
      {kDe2, "Epoch", 0, {540179332.207}},
      {kDe2, "Epoch", 2715, {540240859.063}},
      {kDe2, "ionTemperature", 2715, {F(2662.0f)}},
      {kDe2, "ionDensity", 0, {F(264145.0f)}},
      {kDe2, "H", 0, {F(-1.0e31f)}},
      {kDe2, "molecularIons", 2715, {F(-1.0e31f)}},
      {kDe2, "alt", 2715, {F(243.28f)}},
      {kDe2, "glat", 0, {F(59.42f)}},
      {kDe2, "dataQuality", 0, {60}},
  };
  // Every case opens its file anew, so no result can depend on what an earlier read left behind.
  for (const Case& c : cases) {
    CdfFile file = OpenFixture(c.file);
    const std::vector<double> values = ReadRecord(file, c.variable, c.record);
    // Stops the test on a wrong size, because the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(values.size(), c.values.size()) << c.variable;
    for (size_t i = 0; i < values.size(); ++i) {
      // Doubles near 1.7e9 lie about 2.4e-7 apart, so the tolerance allows a few steps of rounding
      // in the times and still tells milliseconds apart.
      EXPECT_NEAR(values[i], c.values[i], 1e-6) << c.file << " " << c.variable << "[" << c.record << "][" << i << "]";
    }
  }
}

TEST(CdfFixtures, WholeVariableReadKeepsNaNAndOrder) {
  CdfFile file = OpenFixture(kPsp);
  const CdfVariable* field = file.FindVariable("psp_fld_l2_mag_RTN_1min");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->RecordCount(), 118);
  // Values come record after record with three components each, so component k of record r is at r
  // * 3 + k.
  std::vector<double> values(118 * 3);
  ASSERT_TRUE(file.ReadDoubles(*field, 0, 118, values).ok);
  int all_nan_records = 0;
  for (size_t r = 0; r < 118; ++r) {
    // The && chain yields 0 or 1, so the sum counts records in which all three components are NaN.
    // NaN equals nothing, itself included, so isnan is needed here.
    all_nan_records += std::isnan(values[r * 3]) && std::isnan(values[r * 3 + 1]) && std::isnan(values[r * 3 + 2]);
  }
  EXPECT_EQ(all_nan_records, 6);
  EXPECT_TRUE(std::isnan(values[117 * 3]));
  // Index 2 * 3 + 1 = 7 is the second component of record 2. A wrong stride or swapped components
  // would put another value there.
  EXPECT_DOUBLE_EQ(values[2 * 3 + 1], F(5.7164693f));
}

TEST(CdfFixtures, DescribesFileAndVariables) {
  CdfFile psp = OpenFixture(kPsp);
  EXPECT_EQ(psp.Info().version, 3);
  EXPECT_FALSE(psp.Info().row_major);
  EXPECT_EQ(psp.Info().byte_order, ByteOrder::kBig);
  // The highest record number, not a count: the longest variables hold 1440 records. The field
  // variable in the same file has just 118, so a reader must ask each variable for its own count.
  EXPECT_EQ(psp.Info().z_max_record, 1439);
  EXPECT_TRUE(psp.Variables(VariableKind::kR).empty());
  std::vector<std::string> names;
  for (const CdfVariable& variable : psp.Variables(VariableKind::kZ)) names.push_back(variable.name);
  // ElementsAre also checks the order, so the list must keep the sequence expected here and not be
  // sorted by name.
  EXPECT_THAT(names, testing::ElementsAre("epoch_mag_RTN_1min", "psp_fld_l2_mag_RTN_1min", "label_RTN",
                                          "component_index_RTN", "epoch_quality_flags", "psp_fld_l2_quality_flags"));
  const CdfVariable& field = *psp.FindVariable("psp_fld_l2_mag_RTN_1min");
  EXPECT_EQ(field.data_type, kReal4);
  EXPECT_EQ(field.dims, std::vector<int64_t>{3});
  // Compression of a single variable. The file-level setting checked further down for the
  // compressed file is a separate property.
  EXPECT_EQ(field.compression, kGzip);
  EXPECT_FALSE(psp.FindVariable("label_RTN")->record_varies);
  EXPECT_EQ(psp.FindVariable("psp_fld_l2_quality_flags")->data_type, kUint4);

  CdfFile de2 = OpenFixture(kDe2);
  EXPECT_EQ(de2.Info().version, 2);
  EXPECT_EQ(de2.Info().release, 7);
  EXPECT_EQ(de2.Variables(VariableKind::kZ).size(), 20u);
  // One more than 2715, the last record read in the value test.
  EXPECT_EQ(de2.FindVariable("Epoch")->RecordCount(), 2716);

  CdfFile compressed = OpenFixture(kCompressed);
  EXPECT_EQ(compressed.Info().file_compression, kGzip);
  EXPECT_TRUE(compressed.Info().row_major);
  EXPECT_EQ(compressed.Info().byte_order, ByteOrder::kLittle);
  EXPECT_EQ(compressed.Variables(VariableKind::kZ).size(), 18u);
  // A variable can exist without any records. It must still be found and report 0 instead of
  // failing.
  EXPECT_EQ(compressed.FindVariable("empty_var_recvary_string")->RecordCount(), 0);
  // The record number is not among the dimensions: 5 * 4 * 3 * 2 = 120 values make up one record.
  EXPECT_EQ(compressed.FindVariable("var5d_counter")->dims, (std::vector<int64_t>{5, 4, 3, 2}));
}

TEST(CdfFixtures, ReadsRowMajorArraysInStoredOrder) {
  CdfFile file = OpenFixture(kCompressed);
  const std::vector<double> first = ReadRecord(file, "var5d_counter", 0);
  const std::vector<double> last = ReadRecord(file, "var5d_counter", 5);
  ASSERT_EQ(first.size(), 120u);
  ASSERT_EQ(last.size(), 120u);
  // The stored counter runs on through the records, so record 5 starts at 5 * 120 = 600. In
  // row-major order the last dimension changes fastest, and values rising by exactly one show that
  // nothing was reordered on the way.
  for (size_t i = 0; i < 120; ++i) {
    EXPECT_EQ(first[i], static_cast<double>(i));
    EXPECT_EQ(last[i], 600.0 + static_cast<double>(i));
  }
}

TEST(CdfFixtures, ReadsStrings) {
  struct Case {
    const char* file;
    const char* variable;
    int64_t record;
    std::vector<std::string> strings;
  };
  // A record gives one string per array element. The four elements of var3d_string must come with
  // the last index running fastest: 00, 01, 10, 11.
  const std::vector<Case> cases = {
      {kPsp, "label_RTN", 0, {"B_R", "B_T", "B_N"}},
      {kCompressed, "var_string", 0, {"This is a string"}},
      {kCompressed, "var_string_uchar", 0, {"This is a string"}},
      {kCompressed, "var2d_string", 0, {"This is a string 1", "This is a string 2"}},
      {kCompressed, "var3d_string", 0, {"value[00]", "value[01]", "value[10]", "value[11]"}},
      {kCompressed, "var_recvary_string", 0, {"001"}},
      {kCompressed, "var_recvary_string", 2, {"003"}},
  };
  for (const Case& c : cases) {
    CdfFile file = OpenFixture(c.file);
    // A new vector for each case, so strings from one read cannot pass for results of the next.
    std::vector<std::string> strings;
    const CdfStatus status = file.ReadStrings(*file.FindVariable(c.variable), c.record, strings);
    ASSERT_TRUE(status.ok) << status.message;
    EXPECT_EQ(strings, c.strings) << c.variable;
  }
}

TEST(CdfFixtures, ReadsAttributeEntries) {
  CdfFile file = OpenFixture(kCompressed);
  EXPECT_EQ(file.FindAttribute("attr")->entries.at(0).Text(), "a cdf text attribute");
  EXPECT_EQ(file.FindAttribute("attr_int")->entries.at(0).Doubles(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(file.FindAttribute("attr_float")->entries.at(1).Doubles(), (std::vector<double>{4, 5, 6}));
  // Entries of one attribute may differ in type: here two hold numbers and the third holds text.
  const CdfAttribute& multi = *file.FindAttribute("attr_multi");
  ASSERT_EQ(multi.entries.size(), 3u);
  EXPECT_EQ(multi.entries.at(0).Doubles(), (std::vector<double>{1, 2}));
  EXPECT_EQ(multi.entries.at(1).Doubles(), (std::vector<double>{2, 3}));
  EXPECT_EQ(multi.entries.at(2).Text(), "hello");
  // An attribute without entries is found and is empty, whereas an unknown name gives a null
  // pointer.
  EXPECT_TRUE(file.FindAttribute("empty")->entries.empty());
  EXPECT_EQ(file.FindAttribute("missing"), nullptr);

  const CdfEntry* depend = file.VariableEntry("DEPEND0", *file.FindVariable("var"));
  ASSERT_NE(depend, nullptr);
  EXPECT_EQ(depend->Text(), "epoch");
  // The attribute exists, but it has no entry for this variable, and that too is answered with
  // null. Callers must check before they use the result.
  EXPECT_EQ(file.VariableEntry("DEPEND0", *file.FindVariable("epoch")), nullptr);

  CdfFile psp = OpenFixture(kPsp);
  EXPECT_EQ(psp.FindAttribute("Mission_group")->entries.at(0).Text(), "PSP");
  EXPECT_EQ(psp.FindAttribute("Discipline")->entries.size(), 2u);
  const CdfEntry* fill = psp.VariableEntry("FILLVAL", *psp.FindVariable("psp_fld_l2_mag_RTN_1min"));
  ASSERT_NE(fill, nullptr);
  // Compared exactly, so the expected value has to be the widened float and not the double
  // -1.0e31.
  EXPECT_EQ(fill->Doubles(), std::vector<double>{F(-1.0e31f)});
  // The TT2000 fill value is not a time.
  EXPECT_EQ(psp.VariableEntry("FILLVAL", *psp.FindVariable("epoch_mag_RTN_1min"))->Doubles(),
            std::vector<double>{kUndefined});
}

}  // namespace
}  // namespace tavlin::cdf
