// Real-file forms the readers once read wrong: the wider PDS3 binary vocabulary, CONTAINER
// objects, ISO times without a Z, Tecplot names in quotes and finite-element zones. The
// fixtures and the expected values come from tests/fixtures/readers/make_fixtures.py,
// which decodes them again from the bytes with Python's struct and datetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using test::FieldNames;
using test::Loaded;
using test::LoadingHarness;

std::filesystem::path Fixture(std::string_view name) { return test::SourcePath("tests/fixtures/readers") / name; }

TEST(ReadFlatfileData, Pds3BinaryTypesContainersAndTimesWithoutZ) {
  LoadingHarness h;
  auto data = h.Open(Fixture("TYPES.LBL"));
  ASSERT_EQ(data->FileType, kFileTypePds3);
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  EXPECT_EQ(FieldNames(*data),
            (std::vector<std::string>{"IEEE4", "IEEE8", "MSBU2", "LSBU4", "U1", "PCR4", "PCU2", "LSBI2", "MAC8", "SUN4",
                                      "VAX4", "TIME", "A_1", "B_1", "A_2", "B_2"}));
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  const std::vector<std::vector<double>> expected = {
      {3.0, -0.5},           {-2.5, 1e-300},
      {40000.0, 32768.0},    {3000000000.0, 2147483648.0},
      {200.0, 255.0},        {1.5, -3.25},
      {65535.0, 32768.0},    {-2.0, -32768.0},
      {10000000000.0, -7.0}, {0.10000000149011612, 1.0000000200408773e+20},
  };
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(Loaded(*data->Fields[k]), expected[k]) << data->Fields[k]->Name;
  }
  // A VAX F-float 1.0 in both rows; every column can be read, so nothing is said.
  EXPECT_EQ(Loaded(*data->Fields[10]), (std::vector<double>{1.0, 1.0}));
  EXPECT_TRUE(h.prompter.texts().empty());
  const std::vector<double> times = Loaded(*data->Fields[11]);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 1423958406.123, 1e-6);
  EXPECT_NEAR(times[1], 1423958407.5, 1e-6);
  EXPECT_EQ(Loaded(*data->Fields[12]), (std::vector<double>{-300.0, 32767.0}));
  EXPECT_EQ(Loaded(*data->Fields[13]), (std::vector<double>{0.25, 0.0010000000474974513}));
  EXPECT_EQ(Loaded(*data->Fields[14]), (std::vector<double>{7.0, -32768.0}));
  EXPECT_EQ(Loaded(*data->Fields[15]), (std::vector<double>{-8.5, 2.0}));
}

// A quoted name is one name, blanks and commas included; the connectivity lines after a
// finite-element zone's nodes are neither records nor bad records.
TEST(ReadAsciiData, TecplotQuotedNamesAndFiniteElementZones) {
  struct Case {
    const char* file;
    std::vector<double> x;
  };
  for (const Case& c : {Case{"fe_quad.dat", {1.5, 2.5, 3.5, 4.5}}, Case{"fe_point.dat", {1.5, 2.5, 3.5}},
                        Case{"fe_lines.dat", {1.5, 2.5, 3.5, 4.5}}}) {
    LoadingHarness h;
    auto data = h.Open(Fixture(c.file));
    ASSERT_EQ(data->AsciiFormat, 1) << c.file;
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1) << c.file;
    EXPECT_EQ(FieldNames(*data), (std::vector<std::string>{"X [R]", "Y [R]", "Rho [amu/cm^3]"})) << c.file;
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1) << c.file;
    EXPECT_EQ(data->RecordCount, static_cast<int64_t>(c.x.size())) << c.file;
    EXPECT_EQ(Loaded(*data->Fields[0]), c.x) << c.file;
    EXPECT_TRUE(h.prompter.texts().empty()) << c.file << ": " << h.prompter.texts().front();
  }
}

// PDS4 tables the label cannot describe: a negative offset is refused with a message, and
// a field that runs past the record reads as undefined (said once), not as 0.
TEST(ReadFlatfileData, Pds4LabelsThatCannotBeReadAsTheySay) {
  {
    LoadingHarness h;
    auto data = h.Open(Fixture("NEGOFF.xml"));
    ASSERT_EQ(data->FileType, kFileTypePds4);
    ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
    EXPECT_EQ(data->LoadData(h.services, "", -1, -1), 0);
    ASSERT_EQ(h.prompter.texts().size(), 1u);
    EXPECT_NE(h.prompter.texts()[0].find("offset -1"), std::string::npos) << h.prompter.texts()[0];
  }
  LoadingHarness h;
  auto data = h.Open(Fixture("LONGFIELD.xml"));
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  EXPECT_EQ(Loaded(*data->Fields[0]), (std::vector<double>{1423958406.0, 1423958407.0}));
  for (const size_t k : {1u, 2u}) {
    EXPECT_EQ(Loaded(*data->Fields[k]), (std::vector<double>{kUndefinedValue, kUndefinedValue})) << k;
  }
  ASSERT_EQ(h.prompter.texts().size(), 1u);
  for (const char* name : {"\nV: lies beyond the record of 25 bytes", "\nLATE: lies beyond the record of 25 bytes"}) {
    EXPECT_NE(h.prompter.texts()[0].find(name), std::string::npos) << h.prompter.texts()[0];
  }
}

// A card header whose RECL card disagrees with its columns: the length its data file holds
// whole records of is read, and said; a file that holds whole records of both lengths or
// of neither cannot be told apart and is refused, naming both. recl.ffh's card says 24,
// its two columns take 16; the expected values were read from recl.ffd with Python's
// struct ('>dd' at every 24th byte).
TEST(ReadColumnNames, FlatfileWhoseReclCardDisagreesIsReadByTheLengthItsDataAgreesWith) {
  const std::string original = test::ReadFileBytes(Fixture("recl.ffd"));
  ASSERT_EQ(original.size(), 72u);
  const std::string disagreement = "The RECL card of the flatfile ";
  const std::string lengths = " says 24 bytes a record, but its columns take 16 bytes";
  struct Case {
    size_t bytes;
    int discovered;
    std::string says;
    int64_t records;
  };
  const Case cases[] = {
      {72, 1,
       "; its data file holds 72 bytes, a whole number of records of 24 bytes only, so records of 24 bytes are read.",
       3},
      {32, 1,
       "; its data file holds 32 bytes, a whole number of records of 16 bytes only, so records of 16 bytes are read.",
       2},
      {48, 0,
       ", and its data file holds 48 bytes, a whole number of records of either length: its records cannot be "
       "told apart, so it is not read.",
       0},
      {40, 0,
       ", and its data file holds 40 bytes, a whole number of records of neither length: its records cannot be "
       "told apart, so it is not read.",
       0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::filesystem::copy_file(Fixture("recl.ffh"), dir / "recl.ffh");
    test::WriteFileBytes(dir / "recl.ffd", original.substr(0, c.bytes));
    LoadingHarness h;
    auto data = h.Open(dir / "recl.ffh");
    EXPECT_EQ(data->ReadColumnNames(h.services, false), c.discovered) << c.bytes;
    EXPECT_EQ(h.prompter.texts(), std::vector<std::string>{disagreement + (dir / "recl").string() + lengths + c.says});
    if (c.discovered == 0) continue;
    ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1) << c.bytes;
    EXPECT_EQ(data->RecordCount, c.records);
    EXPECT_EQ(h.prompter.texts().size(), 1u);  // said once
    if (c.bytes == 72) {
      EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{1.5, -2.25, 3.0}));
      EXPECT_EQ(Loaded(*data->Fields[0])[1], 60.5);
    }
  }

  // A file that became unreadable since its columns were found is refused by the load.
  test::TempDir dir;
  std::filesystem::copy_file(Fixture("recl.ffh"), dir / "recl.ffh");
  test::WriteFileBytes(dir / "recl.ffd", original);
  LoadingHarness h;
  auto data = h.Open(dir / "recl.ffh");
  ASSERT_EQ(data->ReadColumnNames(h.services, false), 1);
  ASSERT_EQ(data->LoadData(h.services, "", -1, -1), 1);
  test::WriteFileBytes(dir / "recl.ffd", original.substr(0, 48));
  EXPECT_EQ(data->LoadData(h.services, "", 0, data->RecordCount), 0);
  EXPECT_EQ(Loaded(*data->Fields[1]), (std::vector<double>{1.5, -2.25, 3.0}));  // the values kept
  EXPECT_TRUE(h.prompter.texts().back().ends_with("so it is not read.")) << h.prompter.texts().back();
}

}  // namespace
}  // namespace tavlin
