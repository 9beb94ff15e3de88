// The CDF reader of the data model: fields from the variables of real sample files and of
// files made by our test writer, their values, THEMIS names and times, fill values,
// progress, cancel and reload. Values of the real files are those Debian's libjcdf-java
// printed (times converted with Python's datetime); the writer-made files were dumped with
// libjcdf-java once too (tests/data/readers/cdf_cases.jcdf.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data/readers/cdf_columns.h"
#include "tests/data/loading_support.h"
#include "tests/data/memory_limit.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/platform/cdf/cdf_writer_cases.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FieldNames;
using test::Loaded;
using test::LoadingHarness;

constexpr double U = kUndefinedValue;

double F(float value) { return value; }

// A data set on a file, discovered and loaded; the prompts stay in the harness.
struct LoadedCdf {
  LoadingHarness h;
  std::unique_ptr<CTavlinData> data;
  int discovered = 0, loaded = 0;

  explicit LoadedCdf(const std::filesystem::path& path, int number = 1) {
    data = h.Open(path, number);
    discovered = data->ReadColumnNames(h.services, false);
    if (discovered == 1) loaded = data->LoadData(h.services, "", -1, -1);
  }
  const CTavlinField& Field(const std::string& name) const {
    const CTavlinField* field = data->FindField(name);
    if (!field) throw std::runtime_error("no field " + name);
    return *field;
  }
  double At(const std::string& name, int64_t record) const { return Field(name).Values()[record]; }
};

TEST(CdfReader, RealSamplesGiveTheirVariablesAsFields) {
  struct Case {
    const char* file;
    int64_t records;
    std::vector<std::string> names;
    // The UNITS of each number field as libjcdf-java lists them, blanks trimmed; a field
    // not named here has none (or a blank one) and is in "Number". Times are in "Seconds".
    std::map<std::string, std::string> units;
  };
  const std::vector<Case> cases = {
      {"cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf",
       720,
       {"Epoch", "heliographicLatitude", "heliographicLongitude", "BR", "BT", "BN", "ABS_B", "V", "elevAngle",
        "azimuthAngle", "N", "T"},
       {{"heliographicLatitude", "deg"},
        {"heliographicLongitude", "deg"},
        {"BR", "nT"},
        {"BT", "nT"},
        {"BN", "nT"},
        {"ABS_B", "nT"},
        {"V", "km/s"},
        {"elevAngle", "Deg"},
        {"azimuthAngle", "Deg"},
        {"N", "N/cm3"},
        {"T", "Deg K"}}},
      // The INT4 dataQuality gives no field; sweepType's UNITS is a blank.
      {"cdf/de2_ion2s_rpa_19830213_v01.cdf",
       2716,
       {"Epoch", "x", "y", "z", "ionTemperature", "ionDensity", "scPotential", "O", "H", "He", "molecularIons",
        "highMass", "sigma", "sweepType", "glat", "glon", "ilat", "mlt", "alt"},
       {{"x", "m/s"},
        {"y", "m/s"},
        {"z", "m/s"},
        {"ionTemperature", "K"},
        {"ionDensity", "ions/cc"},
        {"scPotential", "volts"},
        {"O", "ions/cc"},
        {"H", "ions/cc"},
        {"He", "ions/cc"},
        {"molecularIons", "ions/cc"},
        {"highMass", "ions/cc"},
        {"sigma", "%"},
        {"glat", "deg"},
        {"glon", "deg"},
        {"ilat", "deg"},
        {"mlt", "hr"},
        {"alt", "km"}}},
      // The record count is that of the longest variable (the quality flags).
      {"cdf/psp_fld_l2_mag_rtn_1min_20200104_v02.cdf",
       1440,
       {"epoch_mag_RTN_1min", "psp_fld_l2_mag_RTN_1min", "psp_fld_l2_mag_RTN_1min1", "psp_fld_l2_mag_RTN_1min2",
        "epoch_quality_flags"},
       {{"psp_fld_l2_mag_RTN_1min", "nT"}, {"psp_fld_l2_mag_RTN_1min1", "nT"}, {"psp_fld_l2_mag_RTN_1min2", "nT"}}},
      // Doubles of a file outside THEMIS are numbers; a [3,2] array gives 3 fields.
      {"cdf/a_compressed_cdf.cdf",
       2048,
       {"var",
        "epoch",
        "zeros",
        "var2d",
        "var2d1",
        "var2d2",
        "var2d3",
        "var3d",
        "var3d1",
        "var3d2",
        "var2d_counter",
        "var2d_counter1",
        "var2d_counter2",
        "var2d_counter3",
        "var2d_counter4",
        "var2d_counter5",
        "var2d_counter6",
        "var2d_counter7",
        "var2d_counter8",
        "var2d_counter9",
        "var3d_counter",
        "var3d_counter1",
        "var3d_counter2",
        "var5d_counter",
        "var5d_counter1",
        "var5d_counter2",
        "var5d_counter3",
        "var5d_counter4",
        "epoch16",
        "tt2000"},
       {}},
  };
  for (const Case& c : cases) {
    LoadedCdf set(test::SharedFixture(c.file));
    ASSERT_EQ(set.loaded, 1) << c.file;
    EXPECT_EQ(FieldNames(*set.data), c.names) << c.file;
    EXPECT_EQ(set.data->RecordCount, c.records) << c.file;
    for (const auto& field : set.data->Fields) {
      EXPECT_EQ(field->DataPoints, c.records);
      EXPECT_EQ(field->StorageCode, 'D');
      const bool time = field->Name.find("poch") != std::string::npos || field->Name == "tt2000";
      EXPECT_EQ(field->Type, time ? 0 : 1) << field->Name;
      const auto stated = c.units.find(field->Name);
      EXPECT_EQ(field->Units, time ? "Seconds" : stated == c.units.end() ? "Number" : stated->second) << field->Name;
      EXPECT_EQ(field->TimeFormat, time ? 12 : 16) << field->Name;
    }
    EXPECT_TRUE(set.h.prompter.texts().empty()) << c.file;
  }
}

TEST(CdfReader, RealSampleValuesMatchTheIndependentReader) {
  struct Case {
    const char* file;
    const char* field;
    int64_t record;
    double value;
  };
  const char* omni = "cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf";
  const char* de2 = "cdf/de2_ion2s_rpa_19830213_v01.cdf";
  const char* psp = "cdf/psp_fld_l2_mag_rtn_1min_20200104_v02.cdf";
  const char* compressed = "cdf/a_compressed_cdf.cdf";
  const std::vector<Case> cases = {
      {omni, "Epoch", 0, 1851379200.0},  // 2024-09-01T00:00:00
      {omni, "Epoch", 719, 1853967600.0},
      {omni, "BR", 0, F(6.7f)},
      {omni, "BR", 719, F(-2.6f)},
      {omni, "N", 719, F(3.6f)},
      {omni, "T", 719, F(107645.0f)},
      {de2, "Epoch", 0, 540179332.207},  // 1983-02-13T01:48:52.207
      {de2, "Epoch", 2715, 540240859.063},
      {de2, "ionDensity", 0, F(264145.0f)},
      {de2, "molecularIons", 0, F(25741.0f)},
      // The file's FILLVAL is -1e-31, so its -1e31 values stay numbers.
      {de2, "H", 0, F(-1.0e31f)},
      {de2, "alt", 2715, F(243.28f)},
      {psp, "epoch_mag_RTN_1min", 0, 1704335610.0},  // 2020-01-04T02:33:30 (TT2000)
      {psp, "epoch_mag_RTN_1min", 117, 1704396810.0},
      {psp, "epoch_mag_RTN_1min", 118, U},  // past the variable's last record
      {psp, "psp_fld_l2_mag_RTN_1min", 1, F(-4.2466445f)},
      {psp, "psp_fld_l2_mag_RTN_1min1", 1, F(6.0301323f)},
      {psp, "psp_fld_l2_mag_RTN_1min2", 116, F(3.1232252f)},
      {psp, "psp_fld_l2_mag_RTN_1min2", 118, U},
      {psp, "epoch_quality_flags", 1439, 1704412740.0},
      {compressed, "var", 0, 1.0},  // a double, not a time of 1970
      {compressed, "var", 101, U},
      {compressed, "epoch", 5, 203990400.0},  // 1972-06-19
      {compressed, "epoch16", 50, 903830400.0},
      {compressed, "tt2000", 100, 1681430400.0},  // 2019-04-14
      {compressed, "var2d_counter9", 9, 99.0},
      {compressed, "var3d_counter", 9, 135.0},  // the first value of each row of [3][5]
      {compressed, "var3d_counter2", 9, 145.0},
      {compressed, "var5d_counter", 5, 600.0},
      {compressed, "var5d_counter4", 5, 696.0},
  };
  for (const Case& c : cases) {
    LoadedCdf set(test::SharedFixture(c.file));
    ASSERT_EQ(set.loaded, 1) << c.file;
    EXPECT_NEAR(set.At(c.field, c.record), c.value, 1e-6) << c.file << " " << c.field << "[" << c.record << "]";
  }
  // NaN values are kept as the file has them.
  LoadedCdf set(test::SharedFixture(psp));
  EXPECT_TRUE(std::isnan(set.At("psp_fld_l2_mag_RTN_1min", 0)));
}

TEST(CdfReader, VariablesOfFourOrMoreElementsShareAGroup) {
  LoadedCdf set(test::SharedFixture("cdf/a_compressed_cdf.cdf"), 2);
  ASSERT_EQ(set.loaded, 1);
  auto group = [&](const char* name) { return set.Field(name).ElementGroup; };
  EXPECT_EQ(group("2:var"), 0);
  EXPECT_EQ(group("2:var2d"), 4);  // after var, epoch and zeros
  EXPECT_EQ(group("2:var2d3"), 4);
  EXPECT_EQ(group("2:var3d1"), 0);
  EXPECT_EQ(group("2:var2d_counter"), 8);  // var3d's three fields moved the counter on by three
  EXPECT_EQ(group("2:var5d_counter4"), 12);
  EXPECT_EQ(group("2:epoch16"), 0);
}

TEST(CdfReader, ThemisFilesNameFieldsByLabelsAndCountDoublesFrom1970) {
  test::TempDir dir;
  // In a THEMIS file the double time counts from 1970 and the epoch variable gives no
  // field; elsewhere the double is a number and the epoch a time.
  for (const char* mission : {"THEMIS", "THEMIS2"}) {
    SCOPED_TRACE(mission);
    const bool themis = std::string(mission) == "THEMIS";
    LoadedCdf set(test::WriteCdfCase(dir, "tha_l2_fgm_20080101_v01.cdf", test::FgmFile(mission)));
    ASSERT_EQ(set.loaded, 1);
    if (themis) {
      EXPECT_EQ(FieldNames(*set.data),
                (std::vector<std::string>{"tha_fgs_time", "Bx_gse", "By_xyz_gse", "Bz_gse", "tha_fgs_btotal",
                                          "tha_fgl_dsl", "tha_fgl_dsl1", "tha_fgl_dsl2"}));
      EXPECT_EQ(Loaded(set.Field("tha_fgs_time")), (std::vector<double>{126230400, 126316800, U}));
      EXPECT_EQ(set.Field("tha_fgs_time").Type, 0);
      EXPECT_EQ(set.Field("tha_fgs_time").Units, "Seconds");
      EXPECT_EQ(Loaded(set.Field("Bx_gse")), (std::vector<double>{1, 4, U}));
      EXPECT_EQ(Loaded(set.Field("Bz_gse")), (std::vector<double>{3, 6, 9}));
    } else {
      EXPECT_EQ(FieldNames(*set.data), (std::vector<std::string>{"tha_fgs_time", "tha_fgs_gse", "tha_fgs_gse1",
                                                                 "tha_fgs_gse2", "tha_fgs_btotal", "tha_fgs_epoch",
                                                                 "tha_fgl_dsl", "tha_fgl_dsl1", "tha_fgl_dsl2"}));
      EXPECT_EQ(Loaded(set.Field("tha_fgs_time")), (std::vector<double>{0, 86400, U}));
      EXPECT_EQ(set.Field("tha_fgs_time").Type, 1);
      // 1966-01-01 is time 0 and one day later 86400; 2008-01-01 as Python's datetime has it.
      EXPECT_EQ(Loaded(set.Field("tha_fgs_epoch")), (std::vector<double>{0, 86400, 1325376000}));
    }
    EXPECT_EQ(Loaded(set.Field("tha_fgs_btotal")), (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(Loaded(set.Field("tha_fgl_dsl2")), (std::vector<double>{-3, -6, -9}));
  }
}

TEST(CdfReader, InstrumentRulesForEsaAndMagFiles) {
  test::TempDir dir;
  // esa doubles: a "_time" variable is a time from 1970, labelled vectors are named
  // label + "_" + four characters of the name, others name, name2, name3.
  LoadedCdf esa(test::WriteCdfCase(dir, "thc_l2_esa_20080101_v01.cdf", test::EsaFile()));
  ASSERT_EQ(esa.loaded, 1);
  EXPECT_EQ(FieldNames(*esa.data), (std::vector<std::string>{"thc_peif_time", "Vx_peif", "Vy_peif", "Vz_peif",
                                                             "thc_peif_avgtemp", "thc_peif_avgtemp2"}));
  EXPECT_EQ(Loaded(esa.Field("thc_peif_time")), (std::vector<double>{126230400, 126230460}));
  EXPECT_EQ(esa.Field("thc_peif_time").Type, 0);
  EXPECT_EQ(Loaded(esa.Field("Vy_peif")), (std::vector<double>{2, 5}));
  EXPECT_EQ(esa.Field("Vy_peif").Type, 1);
  EXPECT_EQ(Loaded(esa.Field("thc_peif_avgtemp2")), (std::vector<double>{20, 21}));

  // THEMIS ground magnetometers: name + "_" + label, commas removed.
  LoadedCdf mag(test::WriteCdfCase(dir, "thg_l2_mag_20080101_v01.cdf", test::MagFile()));
  ASSERT_EQ(mag.loaded, 1);
  EXPECT_EQ(FieldNames(*mag.data),
            (std::vector<std::string>{"thg_mag_ccnv_time", "thg_mag_ccnv_Hcomp", "thg_mag_ccnv_D", "thg_mag_ccnv_Z"}));
  EXPECT_EQ(Loaded(mag.Field("thg_mag_ccnv_Z")), (std::vector<double>{3.5, 6.5}));
}

TEST(CdfReader, FillValuesBecomeUndefinedAndTimesAreFilled) {
  test::TempDir dir;
  LoadedCdf set(test::WriteCdfCase(dir, "fill.cdf", test::FillFile()));
  ASSERT_EQ(set.loaded, 1);
  EXPECT_EQ(FieldNames(*set.data), (std::vector<std::string>{"time", "b", "d", "short"}));
  // TT2000 of 2020-01-04T00:00:00, its fill value, one second later.
  EXPECT_EQ(Loaded(set.Field("time")), (std::vector<double>{1704326400, U, 1704326401}));
  EXPECT_EQ(Loaded(set.Field("b")), (std::vector<double>{1.5, U, 2.5}));  // a REAL8 fill for REAL4 values
  EXPECT_EQ(Loaded(set.Field("d")), (std::vector<double>{0, U, 1e31}));
  EXPECT_EQ(Loaded(set.Field("short")), (std::vector<double>{7, U, U}));  // one record of three
}

TEST(CdfReader, UnitsTextsAreMadeFitForAPage) {
  test::TempDir dir;
  cdf::test::WriterFile file = test::FillFile();
  const auto text = [](int32_t variable, const std::string& units) {
    return cdf::test::WriterEntry{variable, cdf::kChar, static_cast<int32_t>(units.size()), cdf::test::PackText(units)};
  };
  // Control characters become blanks, Windows-1252 text UTF-8, a long text is cut; a
  // number entry states no units. The time keeps "Seconds", whatever its UNITS says.
  file.attributes.push_back({"UNITS",
                             false,
                             {text(0, "ns"),
                              text(1, " nT\r\n"),
                              {2, cdf::kDouble, 1, cdf::test::Pack<double>({1})},
                              text(3,
                                   "\xB0"
                                   "C " +
                                       std::string(100, 'x'))}});
  LoadedCdf set(test::WriteCdfCase(dir, "units.cdf", file));
  ASSERT_EQ(set.loaded, 1);
  EXPECT_EQ(set.Field("time").Units, "Seconds");
  EXPECT_EQ(set.Field("b").Units, "nT");
  EXPECT_EQ(set.Field("d").Units, "Number");
  EXPECT_EQ(set.Field("short").Units, "\u00B0C " + std::string(60, 'x'));
}

TEST(CdfReader, AHugeVariableGivesFieldsForItsFirstElementsOnly) {
  test::TempDir dir;
  cdf::test::WriterFile file;
  cdf::test::WriterVariable wide;
  wide.name = "wide";
  wide.type = cdf::kReal4;
  wide.dims = {static_cast<int32_t>(kMaxCdfFieldsPerVariable) + 5};
  wide.dim_varys = {true};
  wide.records = {0};
  std::vector<float> values(kMaxCdfFieldsPerVariable + 5);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  wide.values = cdf::test::Pack(values);
  file.variables = {wide};
  LoadedCdf set(test::WriteCdfCase(dir, "wide.cdf", file));
  ASSERT_EQ(set.loaded, 1);
  ASSERT_EQ(set.data->Fields.size(), kMaxCdfFieldsPerVariable);
  EXPECT_EQ(Loaded(*set.data->Fields.back()), (std::vector<double>{kMaxCdfFieldsPerVariable - 1.0}));
}

TEST(CdfReader, RecordCountIsTheLastRecordPlusOneOfTheVariablesUsed) {
  test::TempDir dir;
  struct Case {
    const char* name;
    cdf::test::WriterFile file;
    std::vector<std::string> fields;
    int64_t records;
  };
  const std::vector<Case> cases = {
      {"one_record.cdf", test::OneRecordRFile(), {"rvec", "rvec1", "rvec2"}, 1},   // rVariables only
      {"r_and_z.cdf", cdf::test::RAndZFile(3, 5), {"zvar", "zvar1", "zvar2"}, 5},  // the zVariables only
  };
  for (const Case& c : cases) {
    LoadedCdf set(test::WriteCdfCase(dir, c.name, c.file));
    ASSERT_EQ(set.loaded, 1) << c.name;
    EXPECT_EQ(FieldNames(*set.data), c.fields) << c.name;
    EXPECT_EQ(set.data->RecordCount, c.records) << c.name;
    EXPECT_EQ(Loaded(*set.data->Fields.back()).back(), c.records == 1 ? 30 : 4.25) << c.name;
  }
}

TEST(CdfReader, FailuresAreReported) {
  test::TempDir dir;
  {
    LoadedCdf missing(dir / "nothing.cdf");
    EXPECT_EQ(missing.discovered, 0);
    ASSERT_EQ(missing.h.prompter.texts().size(), 1u);
    EXPECT_TRUE(missing.h.prompter.texts()[0].starts_with("Unable to Open File: nothing.cdf\n"))
        << missing.h.prompter.texts()[0];
  }
  {
    // A time and an integer are no data columns.
    LoadedCdf timeOnly(test::WriteCdfCase(dir, "time_only.cdf", test::TimeAndIntegerFile()));
    EXPECT_EQ(timeOnly.discovered, 0);
    EXPECT_EQ(timeOnly.h.prompter.texts(), std::vector<std::string>{"No Data Columns Found in Flatfile"});
  }
  {
    // The file lost its records between discovery and loading.
    const auto path = test::WriteCdfCase(dir, "emptied.cdf", test::FillFile());
    LoadingHarness h;
    auto data = h.Open(path);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    test::WriteCdfCase(dir, "emptied.cdf", test::EmptyFile());
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
    EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{"File contains no data records."});
  }
  {
    // A skeleton file: constants only, no record-varying variable holds a record, so there
    // are no data records (the constants' one record is none); discovery says so and makes
    // no fields for a layout to offer.
    LoadedCdf skeleton(test::WriteCdfCase(dir, "skeleton.cdf", test::SkeletonFile()));
    EXPECT_EQ(skeleton.discovered, 0);
    EXPECT_TRUE(skeleton.data->Fields.empty());
    EXPECT_EQ(skeleton.data->RecordCount, 0);
    EXPECT_EQ(skeleton.h.prompter.texts(), std::vector<std::string>{"File contains no data records."});
  }
  {
    // A variable in a compression we cannot read: its fields are undefined, the others load.
    LoadedCdf set(test::WriteCdfCase(dir, "huffman.cdf", test::UnsupportedCompressionFile()));
    ASSERT_EQ(set.loaded, 1);
    EXPECT_EQ(Loaded(set.Field("packed")), (std::vector<double>{U, U}));
    EXPECT_EQ(Loaded(set.Field("plain")), (std::vector<double>{1, 2}));
    EXPECT_EQ(set.h.prompter.texts(),
              std::vector<std::string>{"Unable to read huffman.cdf\nvariable 'packed': unsupported compression "
                                       "(method 2)"});
  }
}

TEST(CdfReader, RecordsTheFileDoesNotHoldAreNotAllocated) {
  test::TempDir dir;
  // A last record claimed but not stored: the count is that of the records stored.
  const std::vector<uint8_t> claiming = test::ClaimingFile();
  test::WriteFileBytes(dir / "claiming.cdf",
                       std::string_view(reinterpret_cast<const char*>(claiming.data()), claiming.size()));
  LoadedCdf set(dir / "claiming.cdf");
  ASSERT_EQ(set.loaded, 1);
  EXPECT_EQ(set.data->RecordCount, 3);
  // The same in a sparse variable: two records, the stored ones.
  const int sparse = test::RunWithMemoryLimit(512 * 1024 * 1024, [&] {
    LoadedCdf far(test::WriteCdfCase(dir, "far_sparse.cdf", test::FarSparseFile()));
    return far.loaded == 1 && far.data->RecordCount == 2 && Loaded(far.Field("far15")) == std::vector<double>{1, 1};
  });
  EXPECT_EQ(sparse, 1);
  // A record stored two billion records on in a variable that is not sparse: the records
  // between are pad values, more than memory holds.
  LoadedCdf far(test::WriteCdfCase(dir, "far.cdf", test::FarGapFile()));
  EXPECT_EQ(far.loaded, 0);
  ASSERT_EQ(far.h.prompter.texts().size(), 1u);
  EXPECT_TRUE(far.h.prompter.texts()[0].starts_with("Unable to allocate memory for data.\nThe data would take "))
      << far.h.prompter.texts()[0];
}

// The records of a data set of sparse variables are those that at least one of them
// stores; the others stand only for pad values or repeat a record before, and cost
// nothing. A variable fills the records it does not store as its sparse mode says.
struct SparseCase {
  const char* name;  // the time's and the vector's stored records
  std::vector<int64_t> timeRecords, vectorRecords;
  int32_t timeSparse, vectorSparse;
  std::vector<double> times;  // seconds after 2020-01-04
  std::vector<double> firstElement;
  bool labels = false;  // with a label variable, whose one record stands for all
};

TEST(CdfReader, SparseVariablesGiveTheRecordsTheyStore) {
  constexpr double U = kUndefinedValue;
  constexpr int64_t kLast = 2147483647;  // the last record a CDF can number
  const std::vector<SparseCase> cases = {
      {"only the last record", {kLast}, {}, cdf::kPadSparse, cdf::kPadSparse, {kLast}, {0}},
      {"pad", {0, 1000000000, kLast}, {1000000000}, cdf::kPadSparse, cdf::kPadSparse, {0, 1e9, kLast}, {U, 0, U}},
      // Past its last record a variable is undefined, whatever its mode.
      {"previous",
       {0, 1000000000, kLast},
       {5, 1000000000},
       cdf::kPadSparse,
       cdf::kPreviousSparse,
       {0, U, 1e9, kLast},
       {U, 0, 3, U}},
      // A time that is not sparse stands for every record up to its last.
      {"time not sparse", {0, 1, 2, 3}, {2}, cdf::kNotSparse, cdf::kPadSparse, {0, 1, 2, 3}, {U, U, 0, U}},
      {"a gap at the start", {3, 4}, {}, cdf::kPadSparse, cdf::kPadSparse, {3, 4}, {0, 3}},
      {"labels add no record", {3, 4}, {}, cdf::kPadSparse, cdf::kPadSparse, {3, 4}, {0, 3}, true},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = test::RunWithMemoryLimit(512 * 1024 * 1024, [&] {
      test::TempDir dir;
      cdf::test::WriterFile file =
          test::SparseTimeAndVector(c.timeRecords, c.timeSparse, c.vectorSparse, c.vectorRecords);
      if (c.labels) file.variables.push_back(test::Labels("v_labl", {"x", "y", "z"}, 4));
      LoadedCdf set(test::WriteCdfCase(dir, "sparse.cdf", file));
      if (set.loaded != 1 || !set.h.prompter.texts().empty()) return 1;
      std::vector<double> times = Loaded(set.Field("time"));
      for (double& time : times) time = time == U ? U : time - 1704326400.0;
      if (times != c.times) return 2;
      return Loaded(set.Field("v")) == c.firstElement ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
  }
}

// 1000 records of a TT2000 time and a 3-vector in blocks of 10 records: reads of more
// than one batch, 99 progress checks (step 40 of 4000 values).
struct CancelCase {
  int64_t cancelAt;
  PromptAnswer answer;
  int64_t timeRecords, vectorRecords;  // records kept
  const char* lastStatus;
};

TEST(CdfReader, CancelStopsTheWholeReadAndKeepsWhatWasRead) {
  test::TempDir dir;
  const auto path = test::WriteCdfCase(dir, "blocks.cdf", test::BlockFile(1000, 10));
  const std::vector<CancelCase> cases = {
      {0, PromptAnswer::Yes, 1000, 1000, "\nReading record 986 of 1000..."},
      {5, PromptAnswer::Yes, 640, 0, "\nReading record 200 of 1000..."},     // in the time's first batch
      {30, PromptAnswer::Yes, 1000, 640, "\nReading record 66 of 1000..."},  // in the vector's first batch
      {30, PromptAnswer::No, 1000, 1000, "\nReading record 986 of 1000..."},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE("cancel at " + std::to_string(c.cancelAt));
    LoadingHarness h;
    if (c.cancelAt) h.progress.CancelAtCheck(c.cancelAt);
    h.prompter.QueueAnswer(c.answer);
    auto data = h.Open(path);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    ASSERT_EQ(data->LoadData(h.services, "caption", -1, -1), 1);
    EXPECT_EQ(data->RecordCount, 1000);
    EXPECT_EQ(h.prompter.texts().size(), c.cancelAt ? 1u : 0u);  // asked once, never again
    if (c.cancelAt == 0 || c.answer == PromptAnswer::No) {
      EXPECT_EQ(h.progress.checks(), 99);
    }
    EXPECT_EQ(h.progress.statuses()[1], "caption\nInitializing...");
    EXPECT_EQ(h.progress.statuses()[2], "caption\nReading 1000 records...");
    EXPECT_EQ(h.progress.statuses().back(), std::string("caption") + c.lastStatus);
    const std::vector<double> time = Loaded(*data->Fields[0]);
    const std::vector<double> z = Loaded(*data->Fields[3]);
    for (int64_t r = 0; r < 1000; ++r) {
      ASSERT_EQ(time[r], r < c.timeRecords ? test::BlockTime(r) : U) << r;
      ASSERT_EQ(z[r], r < c.vectorRecords ? 3.0 * r + 2 : U) << r;
    }
  }
}

TEST(CdfReader, ReloadWritesIntoTheBuffersFromTheFirstRecord) {
  test::TempDir dir;
  const auto path = test::WriteCdfCase(dir, "blocks.cdf", test::BlockFile(100, 10));
  LoadingHarness h;
  auto data = h.Open(path);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  double* z = data->Fields[3]->Values();
  std::fill(z, z + 100, -1.0);
  // The file grew: the reload still stops at the buffers' end (ASan would see a write past it).
  test::WriteCdfCase(dir, "blocks.cdf", test::BlockFile(300, 10));
  ASSERT_EQ(data->LoadData(h.services, "", 40, 300), 1);
  EXPECT_EQ(data->Fields[3]->Values(), z);
  EXPECT_EQ(data->RecordCount, 100);
  EXPECT_EQ(z[39], -1.0);
  EXPECT_EQ(z[40], 122.0);
  EXPECT_EQ(z[99], 299.0);
}

// A file replaced by one that has none of the data set's variables fails to load, reload
// or not, and a reload keeps the values read before (it read one record of fill values).
TEST(CdfReader, AFileThatLostEveryVariableFailsAndKeepsTheValuesReadBefore) {
  test::TempDir dir;
  const auto path = test::WriteCdfCase(dir, "blocks.cdf", test::BlockFile(100, 10));
  LoadingHarness h;
  auto data = h.Open(path);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  const std::vector<double> before = Loaded(*data->Fields[3]);
  test::WriteCdfCase(dir, "blocks.cdf", test::TimeAndIntegerFile());
  const std::string failure = "Unable to read blocks.cdf\nThe file no longer has any of the data set's fields.";
  for (const int64_t last : {int64_t{100}, int64_t{-1}}) {
    h.prompter.Clear();
    EXPECT_EQ(data->LoadData(h.services, "", 0, last), 0) << last;
    EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{failure}) << last;
    EXPECT_EQ(data->RecordCount, 100);
    EXPECT_EQ(Loaded(*data->Fields[3]), before) << last;
  }
}

}  // namespace
}  // namespace tavlin
