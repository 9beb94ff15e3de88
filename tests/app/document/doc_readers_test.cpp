// A document over each kind of data file: opened as a new document, saved, moved with its
// data to another folder, reopened; every value comes back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "core/numfmt/numfmt.h"
#include "data/readers/ztb_format.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

using Fixture = test::DocHost;

// Three ZTB records: ID i, status 2i, time i s after 1970, the components i + 0.25 k.
std::string ZtbBytes() {
  std::string out(3 * kZtbRecordBytes, '\0');
  for (size_t i = 0; i < 3; ++i) {
    unsigned char* record = reinterpret_cast<unsigned char*>(out.data()) + i * kZtbRecordBytes;
    StoreBigEndian<int32_t>(static_cast<int32_t>(i), record);
    StoreBigEndian<int32_t>(static_cast<int32_t>(2 * i), record + 4);
    StoreBigEndian<int32_t>(static_cast<int32_t>(i), record + 8);
    StoreBigEndian<int32_t>(0, record + 12);
    for (int k = 0; k < 8; ++k) StoreBigEndian<float>(static_cast<float>(i) + 0.25f * k, record + 16 + 4 * k);
  }
  return out;
}

// Every field of every data set: name and the bytes of its loaded records (NaN-safe). A
// buffer may have room beyond them (lines that held no record), which holds nothing.
std::vector<std::pair<std::string, std::string>> AllValues(const CTavlinDoc& doc) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& data : doc.Data.Data) {
    for (const auto& field : data->Fields) {
      const char* bytes = reinterpret_cast<const char*>(field->Values());
      const int64_t held = std::min(field->ValueCount(), field->DataPoints * std::max<int64_t>(field->DataElements, 1));
      values.emplace_back(field->Name, bytes ? std::string(bytes, static_cast<size_t>(held) * 8) : "");
    }
  }
  return values;
}

TEST(DocumentReaders, EachReadersDataSurvivesSaveMoveAndReopen) {
  struct Case {
    const char* name;
    std::vector<fs::path> files;  // the first is opened
  };
  const fs::path pub = test::SharedFixture("");
  const Case cases[] = {
      {"flatfile", {test::SourcePath("examples/data/mag_day.ffh"), test::SourcePath("examples/data/mag_day.ffd")}},
      {"pds3", {pub / "pds3/vg2_pls_ele_mom/ELE_MOM.LBL", pub / "pds3/vg2_pls_ele_mom/ELE_MOM.TAB"}},
      {"pds4",
       {pub / "pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml",
        pub / "pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.TAB"}},
      {"csv", {test::SourcePath("tests/fixtures/loading/mag_crlf.csv")}},
      {"tecplot", {pub / "tecplot/eqb_t00000100.dat"}},
      {"cdf", {pub / "cdf/omni_coho1hr_merged_mag_plasma_20240901_v01.cdf"}},
      {"ztb", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir temp;
    fs::create_directories(temp / "a" / "data");
    fs::path opened;
    for (const fs::path& file : c.files) {
      fs::copy_file(file, temp / "a" / "data" / file.filename());
      if (opened.empty()) opened = temp / "a" / "data" / file.filename();
    }
    if (c.files.empty()) {
      opened = temp / "a" / "data" / "b.ztb";
      test::WriteFileBytes(opened, ZtbBytes());
    }
    Fixture f;
    CTavlinDoc doc(f.host);
    ASSERT_TRUE(doc.OnOpenDocument(opened.string()));
    const auto before = AllValues(doc);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(doc.OnSaveDocument((temp / "a" / "doc.tvl").string()));
    fs::rename(temp / "a", temp / "b");

    Fixture g;
    CTavlinDoc reopened(g.host);
    ASSERT_TRUE(reopened.OnOpenDocument((temp / "b" / "doc.tvl").string()));
    EXPECT_EQ(AllValues(reopened), before);
    EXPECT_EQ(reopened.Page.Panels.size(), doc.Page.Panels.size());
    EXPECT_TRUE(reopened.Data.Data.front()->DataPath.starts_with((temp / "b").string()));
  }
}

}  // namespace
}  // namespace tavlin
