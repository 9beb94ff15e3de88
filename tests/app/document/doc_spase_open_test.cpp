// A document over a SPASE resource fetches its files again when it is opened, for the
// stored range, and merges them into one data set under a new page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

constexpr char kIdentifier[] = "spase://VMO/NumericalData/Test/PT1M";

TEST(DocumentOpen, SpaseDocumentFetchesItsFilesAgainAndMergesThem) {
  std::string resolverQuery;
  test::LocalHttpServer server([&](const std::string& path) {
    if (path.rfind("/registry/resolver?", 0) == 0) {
      resolverQuery = path;
      return test::HttpReply{
          200, "<URL>" + server.Url("/files/day1.csv") + "</URL><URL>" + server.Url("/files/day2.csv") + "</URL>"};
    }
    if (path == "/files/day1.csv")
      return test::HttpReply{200, "Time,Bx\n2008-01-01T00:00:00Z,1\n2008-01-01T00:01:00Z,2\n"};
    if (path == "/files/day2.csv") return test::HttpReply{200, "Time,Bx\n2008-01-02T00:00:00Z,3\n"};
    return test::HttpReply{404, "none"};
  });
  test::TempDir temp;
  test::DocHost f;
  f.options.SpaseResolver = server.Url("/");
  {
    CTavlinDoc saved(f.host);
    CTavlinData* data = saved.AppendDataSet((temp / "old.csv").string());
    data->DataIdentifier = kIdentifier;
    data->StartDate = "2008-01-01";
    data->StopDate = "2008-01-03";
    ASSERT_TRUE(saved.OnSaveDocument((temp / "spase.tvl").string()));
  }
  fs::create_directories(temp / "downloads");
  f.host.folderAnswers.push_back((temp / "downloads").string());
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument((temp / "spase.tvl").string()));
  EXPECT_NE(resolverQuery.find("&b=2008-01-01&e=2008-01-03"), std::string::npos) << resolverQuery;
  ASSERT_EQ(doc.Data.Data.size(), 2u);  // one per file; the second day's records appended to the first's
  const CTavlinData& data = *doc.Data.Data.front();
  EXPECT_EQ(data.DataIdentifier, kIdentifier);
  EXPECT_EQ(data.StopDate, "2008-01-03");
  EXPECT_EQ(test::ValuesOf(doc, "Bx"), (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(doc.Page.Panels.empty());
  EXPECT_TRUE(fs::exists(temp / "downloads" / "day2.csv"));
}

}  // namespace
}  // namespace tavlin
