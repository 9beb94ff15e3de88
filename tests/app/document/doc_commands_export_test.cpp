// Fields written as ASCII and Tecplot text, and read back by our own reader.
#include "app/document/doc_commands_export.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/replacing_path.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Builds fields in memory, exports them as delimited text, Tecplot or flatfile, and checks either
// the exact text or the values our reader gets back. Files are read in binary, so line ends are
// compared as written. Failure cases check three things together: the return value, the message in
// the scripted prompter and what is left in the folder. Successful exports must leave no prompt
// and no temporary file behind.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hands the field a buffer of its own, so the caller's vector may go away. DataPoints is set
// separately to the same count. Type 0 marks a time column in these tests, which text export
// writes as a date; the other columns use 1.
std::unique_ptr<CTavlinField> Field(const std::string& name, int type, const std::vector<double>& values) {
  auto field = std::make_unique<CTavlinField>();
  field->Name = name;
  field->Type = type;
  auto buffer = std::make_unique<double[]>(values.size());
  std::copy(values.begin(), values.end(), buffer.get());
  field->AdoptValues(std::move(buffer), static_cast<int64_t>(values.size()));
  field->DataPoints = static_cast<int64_t>(values.size());
  return field;
}

TEST(TextExport, NumbersKeepEveryDigitAndMissingValuesShowTheFlagText) {
  test::TempDir temp;
  ScriptedPrompter prompts;
  // 1989-01-19 11:45:30.234 in seconds since 1966 (Python: (datetime(1989,1,19,11,45,30,234000)
  // - datetime(1966,1,1)).total_seconds()).
  const auto time = Field("TIME", 0, {727443930.234, 727443931.234, 727443932.234});
  // The data set prefix is dropped in the header, so 2:Bx is written as Bx. 1e99 counts as missing
  // and leaves its place blank, while 1e29 is still an ordinary number.
  const auto bx = Field("2:Bx", 1, {758979930.234, 1e99, 1e29});
  // One value against three: the longest field sets the number of rows, and the rows this one does
  // not reach show the missing text.
  const auto by = Field("By", 1, {0.1});
  TextExportOptions options;
  ASSERT_TRUE(ExportFieldsAsText({time.get(), bx.get(), by.get()}, options, (temp / "a.csv").string(), prompts));
  EXPECT_EQ(ReadText(temp / "a.csv"),
            "TIME, Bx, By\n"
            "1989-Jan-19 11:45:30.234, 758979930.234, 0.1\n"
            "1989-Jan-19 11:45:31.234, , \n"
            "1989-Jan-19 11:45:32.234, 1e+29, \n");

  options.tecplot = true;
  options.separator = "\t";
  // Replaces the blank for both kinds of gap, the 1e99 in Bx and the rows past the end of By.
  options.flagText = "NaN";
  ASSERT_TRUE(ExportFieldsAsText({bx.get(), by.get()}, options, (temp / "a.dat").string(), prompts));
  // I=3 is the row count, again that of the longer field, and the separator also stands between
  // the variable names.
  EXPECT_EQ(ReadText(temp / "a.dat"),
            "VARIABLES = Bx\tBy\nZONE I=3, J=1, K=1, F=POINT\n758979930.234\t0.1\nNaN\tNaN\n1e+29\tNaN\n");
  EXPECT_TRUE(prompts.asked().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);  // no temporary file left

  // The folder "none" does not exist, so the file cannot be created and the system's reason ends
  // the message.
  const std::string unwritable = (temp / "none" / "x.csv").string();
  EXPECT_FALSE(ExportFieldsAsText({bx.get()}, options, unwritable, prompts));
  EXPECT_EQ(prompts.texts(),
            (std::vector<std::string>{"Unable to open output file:\n\t" + unwritable + "\nNo such file or directory"}));
}

// Values read from floats (CDF REAL4, as OMNI's BR 6.7) are written as the float they are,
// the text numpy's repr gives the float32; a field with a value no float holds keeps the
// shortest text of each double.
TEST(TextExport, FieldsOfFloatsAreWrittenAsFloats) {
  test::TempDir temp;
  ScriptedPrompter prompts;
  // The doubles of float32(6.7), float32(-2.6), ... as Python's float() has them.
  const auto floats = Field("BR", 1,
                            {6.699999809265137, -2.5999999046325684, 82095.0, 0.25200000405311584,
                             1.0000000116860974e-07, 1.1754943508222875e-38, 123456.7890625, 1e99});
  // 0.1 as a double is not exactly a float, so the whole field falls back to doubles and the same
  // 6.7 comes out as 6.699999809265137.
  const auto mixed = Field("BT", 1, {6.699999809265137, 0.1, 0, 0, 0, 0, 0, 0});
  TextExportOptions options;
  ASSERT_TRUE(ExportFieldsAsText({floats.get(), mixed.get()}, options, (temp / "f.csv").string(), prompts));
  EXPECT_EQ(ReadText(temp / "f.csv"),
            "BR, BT\n"
            "6.7, 6.699999809265137\n"
            "-2.6, 0.1\n"
            "82095, 0\n"
            "0.252, 0\n"
            "1e-07, 0\n"
            "1.1754944e-38, 0\n"
            "123456.79, 0\n"
            ", 0\n");
}

TEST(TextExport, ACsvReadBackByOurReaderGivesTheSameDoubles) {
  test::TempDir temp;
  ScriptedPrompter prompts;
  std::vector<double> x, y;
  // Thirds and multiples of a square root have no short decimal form, so a lost digit would show.
  // Y runs through negative, zero (at i = 500) and positive values.
  for (int i = 0; i < 1000; ++i) {
    x.push_back(i * 0.1 + 1.0 / 3.0);
    y.push_back(std::sqrt(2.0) * 1e-7 * (i - 500));
  }
  const auto fx = Field("X", 1, x);
  const auto fy = Field("Y", 1, y);
  TextExportOptions options;
  // No blank after the comma here, unlike the default separator seen in the first test.
  options.separator = ",";
  const std::string path = (temp / "b.csv").string();
  ASSERT_TRUE(ExportFieldsAsText({fx.get(), fy.get()}, options, path, prompts));

  COptions settings;
  DataServices services(prompts, settings);
  CTavlinData data(settings);
  data.SetDataPath(path);
  // Column names are read first, since loading fills the fields they describe.
  ASSERT_EQ(data.ReadColumnNames(services, false), 1);
  ASSERT_EQ(data.LoadData(services, "", -1, -1), 1);
  ASSERT_NE(data.FindField("Y"), nullptr);
  const CTavlinField& ry = *data.FindField("Y");
  // Checked before the comparison below, which reads as many values from the field as y holds.
  ASSERT_EQ(ry.DataPoints, 1000);
  EXPECT_TRUE(std::equal(y.begin(), y.end(), ry.Values()));
  EXPECT_TRUE(std::equal(x.begin(), x.end(), data.FindField("X")->Values()));
}

TEST(FlatfileExport, BothFormsReadBackEqualWithTimeColumns) {
  test::TempDir temp;
  ScriptedPrompter prompts;
  COptions settings;
  DataServices services(prompts, settings);
  std::vector<double> times, bx;
  for (int i = 0; i < 500; ++i) {
    // Steps of 1/128 s, so the 500 records span just under four seconds and the fraction of a
    // second has to survive in both forms.
    times.push_back(727443930.234 + i / 128.0);
    bx.push_back(std::sin(i * 0.01) * 758979930.234);
  }
  const auto time = Field("TIME", 0, times);
  const auto field = Field("2:BX", 1, bx);
  // Format 1 goes with the .des name and format 2 with .ffh. The extra dot in out.1.des tests how
  // the base name is cut.
  for (const auto& [format, name] : {std::pair{1, "out.1.des"}, std::pair{2, "out.ffh"}}) {
    const std::string path = (temp / name).string();
    ASSERT_TRUE(ExportFieldsAsFlatfile({time.get(), field.get()}, format, path, prompts)) << name;
    CTavlinData data(settings);
    data.SetDataPath(path);
    ASSERT_EQ(data.ReadColumnNames(services, false), 1) << name;
    ASSERT_EQ(data.LoadData(services, "", -1, -1), 1) << name;
    ASSERT_NE(data.FindField("TIME"), nullptr);
    // The column must come back as time, not just with the right numbers.
    EXPECT_EQ(data.FindField("TIME")->Type, 0);
    ASSERT_EQ(data.FindField("TIME")->DataPoints, 500);
    EXPECT_TRUE(std::equal(times.begin(), times.end(), data.FindField("TIME")->Values())) << name;
    // Exported as 2:BX but found as BX: the prefix is dropped here too.
    EXPECT_TRUE(std::equal(bx.begin(), bx.end(), data.FindField("BX")->Values())) << name;
  }
  // The base name keeps every dot but the last; the library names its files in capitals.
  EXPECT_TRUE(std::filesystem::exists(temp / "out.1.DES"));
  EXPECT_TRUE(prompts.asked().empty());
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    // Both exports wrote into this folder, so a leftover from either would be seen.
    EXPECT_FALSE(IsOurTemporaryName(entry.path().filename().string())) << entry.path();
  }
  const std::string unwritable = (temp / "none" / "x.ffh").string();
  EXPECT_FALSE(ExportFieldsAsFlatfile({time.get()}, 2, unwritable, prompts));
  EXPECT_EQ(prompts.texts(),
            (std::vector<std::string>{"Unable to open flatfile:\n\t" + unwritable + "\nNo such file or directory"}));
}

// A folder on a file system of 64 KiB, mounted for the test (only root may): a full disk.
class SmallDisk {
 public:
  // Without the right to mount, mounted_ stays false and the folder is an ordinary one without a
  // size limit. Callers must ask Mounted() before relying on a full disk.
  SmallDisk() {
    std::filesystem::create_directory(dir_ / "disk");
    mounted_ = ::mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  // The body of a destructor runs before the members are destroyed, so the disk is unmounted while
  // dir_ still exists.
  ~SmallDisk() {
    if (mounted_) ::umount((dir_ / "disk").c_str());
  }
  bool Mounted() const { return mounted_; }
  std::filesystem::path Path() const { return dir_ / "disk"; }

 private:
  test::TempDir dir_;
  bool mounted_ = false;
};

// A full disk is said as the system says it, not as a file that would not open, and the
// file it would have replaced stays whole; a file name near the longest the folder allows
// is written all the same.
TEST(TextExport, AFullDiskIsSaidAndLongNamesAreWritten) {
  // Each row is 0.3333333333333333 and a line end, 19 bytes, so the file needs about 1.9 MB where
  // the disk holds 64 KiB.
  const auto values = Field("Bx", 1, std::vector<double>(100'000, 1.0 / 3.0));
  ScriptedPrompter prompts;
  TextExportOptions options;
  {
    SmallDisk disk;
    // GTEST_SKIP returns from the whole test, so the long names below are not tried either.
    if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here";
    const std::string path = (disk.Path() / "big.csv").string();
    // Small enough to fit, and written first so that the failed export has a file to replace.
    test::WriteFileBytes(path, "the previous export");
    EXPECT_FALSE(ExportFieldsAsText({values.get()}, options, path, prompts));
    EXPECT_EQ(prompts.texts(),
              (std::vector<std::string>{"Unable to write output file:\n\t" + path + "\nNo space left on device"}));
    EXPECT_EQ(ReadText(path), "the previous export");
    // Just the earlier export remains; the partly written file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), {}), 1);
  }
  test::TempDir temp;
  // Forgets the disk message, so the last check speaks for the long names alone.
  prompts.Clear();
  const auto few = Field("Bx", 1, {1.5});
  // 255 bytes is the usual limit for a file name on Linux. A temporary name made by adding to one
  // of 255 would not fit, and 248 leaves room for just seven more characters.
  for (const size_t length : {size_t{248}, size_t{255}}) {
    // The four characters of the extension are taken off the filler, so the whole name has exactly
    // the wanted length.
    const std::string path = (temp / (std::string(length - 4, 'e') + ".csv")).string();
    EXPECT_TRUE(ExportFieldsAsText({few.get()}, options, path, prompts)) << length;
    EXPECT_EQ(ReadText(path), "Bx\n1.5\n");
    const std::string flatfile = (temp / (std::string(length - 4, 'f') + ".ffh")).string();
    EXPECT_TRUE(ExportFieldsAsFlatfile({few.get()}, 2, flatfile, prompts)) << length;
  }
  EXPECT_TRUE(prompts.texts().empty());
}

}  // namespace
}  // namespace tavlin
