// Downloads into new documents: three THEMIS days from a server of the test's own open as
// one document with the fields of the downloaded CDFs and are drawn; SPASE files keep
// their identifier and merge; an address becomes one file; empty lists and a refused file
// list behave as File > New does.
#include "app/document/download_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "app/view/page_layout.h"
#include "app/view/view_drawing.h"
#include "data/download/themis_download.h"
#include "platform/recording_dc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/support/local_http_server.h"

namespace tavlin {
namespace {

std::string FgmBytes() {
  // The string is built from the iterator range, so its length comes from the vector and zero
  // bytes in the binary file don't cut it short.
  const std::vector<uint8_t> bytes = cdf::test::WriteCdf(test::FgmFile("THEMIS"));
  return std::string(bytes.begin(), bytes.end());
}

// Counts the paths stroked while the page is drawn. The order matters: the page is measured to get
// its extent, laid out with that extent, and then drawn.
int StrokedPaths(CTavlinDoc& doc, Prompter& prompter) {
  RecordingDC dc;
  SheetRequest request;
  request.view.client = {1200, 800};
  request.view.pageExtent = PageExtentFor(request.view.client, 1, MeasurePage(dc, doc.Page.Options, request.view));
  LayoutPage(doc.Page, dc, request.view, false, doc.Data, prompter);
  // Measuring and laying out use the same recording context, so its lines are dropped here to
  // leave just those of DrawSheet in the count.
  dc.Clear();
  DrawSheet(dc, doc.Page, doc.Data, request);
  return static_cast<int>(std::count(dc.lines().begin(), dc.lines().end(), "StrokePath"));
}

TEST(DownloadDocument, ThreeThemisDaysOpenAsOneDrawnDocument) {
  const std::string cdf = FgmBytes();
  test::LocalHttpServer server([&](const std::string& path) {
    // find() == 0 means the path starts with this prefix. Every matching day gets the same bytes;
    // other requests get a 404.
    return path.find("/tha/l2/fgm/2008/tha_l2_fgm_2008") == 0 ? test::HttpReply{200, cdf} : test::HttpReply{404, "no"};
  });
  test::DocFixture f;
  test::TempDir local;
  f.options.ThemisRemoteDir = server.Url("/");
  f.options.ThemisLocalDir = local.path().string();
  ThemisChoice choice;
  // Both ends of the range count: 1 to 3 March gives three files. Probe 0 is the one whose files
  // start with tha.
  choice.start = "20080301";
  choice.stop = "20080303";
  choice.probes[0] = true;
  choice.dataSets[static_cast<size_t>(ThemisDataSet::FGM)] = true;

  DownloadedFiles files;
  files.confirmList = true;
  ASSERT_EQ(FetchThemisChoice(f.doc.Services(), choice, files.paths), ThemisOutcome::Done);
  ASSERT_EQ(files.paths.size(), 3u);
  ASSERT_TRUE(BuildDownloadedDocument(f.doc, files));

  ASSERT_EQ(f.doc.Data.Data.size(), 3u);
  EXPECT_EQ(f.doc.Data.Data[0]->GetFileName(), "tha_l2_fgm_20080303_v01.cdf");  // newest first
  EXPECT_EQ(test::ValuesOf(f.doc, "Bz_gse"), (std::vector<double>{3, 6, 9}));
  // The third data set has its number in front of its field names. Its values equal those of the
  // first because the server sent the same file for each day.
  EXPECT_EQ(test::ValuesOf(f.doc, "3:Bz_gse"), (std::vector<double>{3, 6, 9}));
  EXPECT_EQ(f.doc.InternalData, 1);
  EXPECT_EQ(f.doc.GetTitle(), "Document1");
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_FALSE(f.doc.Page.Panels.empty());

  // The traces are drawn: the page strokes more with the downloaded data than without it.
  const int withData = StrokedPaths(f.doc, f.prompts);
  f.doc.Data.DeleteAll();
  // The same page without data may still stroke its frames and axes, so the test compares two
  // counts instead of asking for more than zero.
  EXPECT_GT(withData, StrokedPaths(f.doc, f.prompts));
}

TEST(DownloadDocument, SpaseFilesKeepTheirIdentifierAndMerge) {
  test::DocFixture f;
  test::TempDir folder;
  const auto first = test::WriteCdfCase(folder, "one.cdf", test::FgmFile("THEMIS"));
  const auto second = test::WriteCdfCase(folder, "two.cdf", test::FgmFile("THEMIS"));
  DownloadedFiles files;
  files.paths = {first.string(), second.string()};
  // The identifier and the dates travel with the file list and end up on the data sets, as the
  // second one shows below.
  files.identifier = "spase://VMO/NumericalData/x";
  files.start = "2008-01-01";
  files.stop = "2008-01-02";
  ASSERT_TRUE(BuildDownloadedDocument(f.doc, files));
  ASSERT_EQ(f.doc.Data.Data.size(), 2u);
  EXPECT_EQ(f.doc.Data.Data[1]->DataIdentifier, "spase://VMO/NumericalData/x");
  EXPECT_EQ(f.doc.Data.Data[1]->StartDate, "2008-01-01");
  EXPECT_EQ(f.doc.Data.Data[1]->StopDate, "2008-01-02");
  // Two files of three values each make one field of six, first file first, while both data sets
  // remain in the document.
  EXPECT_EQ(test::ValuesOf(f.doc, "tha_fgs_gse2"), (std::vector<double>{3, 6, 9, 3, 6, 9}));  // merged
}

TEST(DownloadDocument, EmptyListsAndRefusedListsAsFileNewHasThem) {
  test::DocFixture empty;
  // An empty list is no failure: the result is a titled document without data.
  ASSERT_TRUE(BuildDownloadedDocument(empty.doc, DownloadedFiles{}));
  EXPECT_TRUE(empty.doc.Data.Data.empty());
  EXPECT_EQ(empty.doc.GetTitle(), "Document1");

  test::DocFixture refused;
  // Queues a "no" for the file list. Since confirmList is set, the build asks, gets the refusal
  // and returns false with no data set added.
  refused.host.fileListAnswers.push_back(false);
  DownloadedFiles files;
  files.paths = {"/a.cdf", "/b.cdf"};
  files.confirmList = true;
  EXPECT_FALSE(BuildDownloadedDocument(refused.doc, files));
  EXPECT_TRUE(refused.doc.Data.Data.empty());
}

TEST(DownloadDocument, AddressGoesToTheChosenFileAndTextsAreKept) {
  test::LocalHttpServer server([](const std::string& path) {
    return path == "/pub/day.txt" ? test::HttpReply{200, "t,b\n1,2\n"} : test::HttpReply{404, "no"};
  });
  test::TempDir folder;
  const struct {
    std::string text;
    bool fetched;
    const char* message;
  } cases[] = {
      {"  " + server.Url("/pub/day.txt") + "  ", true, nullptr},
      {server.Url("/pub/gone.txt"), false, "Download failed\n\n"},
  };
  for (const auto& c : cases) {
    test::DocHost h;
    std::string proposed;
    // The first callback plays the file dialog: it receives the name proposed from the address and
    // fills in the path to save to.
    const auto files = FetchFromUrl(
        h.host.Services(), UrlRequest{c.text, "2008-01-01", "2008-01-02", true},
        [&](const std::string& name, std::string& chosen) {
          proposed = name;
          chosen = (folder / "saved.txt").string();
          return true;
        },
        [](const std::string&, const std::string&, std::string&) { return false; });
    EXPECT_EQ(files.has_value(), c.fetched) << c.text;
    // The proposal is the last part of the address. It is made before the server has answered, so
    // the missing file gets one too.
    EXPECT_EQ(proposed, c.fetched ? "day.txt" : "gone.txt");
    EXPECT_EQ(h.options.SpaseStart, "2008-01-01");  // kept for an address too
    EXPECT_EQ(h.options.URLSPASE.front(), 'h');     // trimmed
    if (c.fetched) {
      EXPECT_EQ(files->paths, std::vector<std::string>{(folder / "saved.txt").string()});
      // A plain address yields a path but no identifier.
      EXPECT_TRUE(files->identifier.empty());
      EXPECT_EQ(test::ReadFileBytes(folder / "saved.txt"), "t,b\n1,2\n");
    } else {
      ASSERT_EQ(h.prompts.texts().size(), 1u);
      // rfind with position 0 tests for a prefix, so whatever follows the blank line in the
      // message is left open.
      EXPECT_EQ(h.prompts.texts()[0].rfind(c.message, 0), 0u);
    }
  }
}

// The chosen file exists from the moment it is chosen, so that another download choosing
// it meanwhile hears that it is there; a failed download takes its name back. An address
// ending in the name download folders keep for their record is offered a visible name of its
// own; that name chosen in the file dialog is saved numbered.
TEST(DownloadDocument, AnAddressTakesItsFileBeforeTheBytesCome) {
  test::TempDir folder;
  std::filesystem::path target;  // the file the case downloads to
  // One entry per request, written on the server's thread: whether the target file was already
  // there when the request came in.
  std::vector<bool> presentAtRequest;
  std::mutex mutex;  // the server answers on a thread of its own
  test::LocalHttpServer server([&](const std::string& path) {
    std::lock_guard lock(mutex);
    presentAtRequest.push_back(std::filesystem::exists(target));
    return path == "/pub/gone.txt" ? test::HttpReply{404, "no"} : test::HttpReply{200, "t,b\n1,2\n"};
  });
  const struct {
    const char* url;
    const char* proposed;
    const char* chosen;
    const char* saved;  // nullptr: nothing fetched, nothing left
  } cases[] = {
      {"/pub/day.txt", "day.txt", "new.txt", "new.txt"},
      {"/pub/gone.txt", "gone.txt", "gone.txt", nullptr},
      {"/pub/.tavlin-origins", "download.tavlin-origins", nullptr, "download.tavlin-origins"},
      {"/pub/day.txt", "day.txt", ".TAVLIN-ORIGINS", ".TAVLIN-ORIGINS_2"},
  };
  for (const auto& c : cases) {
    // The cases share one folder. A file left by an earlier case would make the target exist too
    // soon or change the name that gets saved.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry);
    {
      std::lock_guard lock(mutex);
      presentAtRequest.clear();
      // The target must be set before the fetch starts, as the server reads it during the request.
      // The failing case has no saved name and watches the chosen one.
      target = folder / (c.saved ? c.saved : c.chosen);
    }
    test::DocHost h;
    std::string proposed;
    const auto files = FetchFromUrl(
        h.host.Services(), UrlRequest{server.Url(c.url), "", "", true},
        [&](const std::string& name, std::string& chosen) {
          proposed = name;
          // A case without a chosen name accepts the proposal as it stands.
          chosen = (folder / (c.chosen ? c.chosen : name)).string();
          return true;
        },
        [](const std::string&, const std::string&, std::string&) { return false; });
    EXPECT_EQ(proposed, c.proposed) << c.url;
    {
      std::lock_guard lock(mutex);
      // A single true says two things: there was exactly one request, and the file existed before
      // it was answered.
      EXPECT_EQ(presentAtRequest, std::vector<bool>{true}) << c.url;
    }
    if (!c.saved) {
      EXPECT_FALSE(files.has_value()) << c.url;
      // The file created at the moment of choosing must be gone again after the 404.
      EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.url;
      continue;
    }
    ASSERT_TRUE(files.has_value()) << c.url;
    EXPECT_EQ(files->paths, std::vector<std::string>{(folder / c.saved).string()}) << c.url;
    EXPECT_EQ(test::ReadFileBytes(folder / c.saved), "t,b\n1,2\n") << c.url;
  }
}

TEST(DownloadDocument, TrimmedLowerCaseSpaseIsAnIdentifier) {
  const struct {
    const char* text;
    bool identifier;
  } cases[] = {{"  spase://VMO/x  ", true}, {"Spase://VMO/x", false}};
  for (const auto& c : cases) {
    test::DocHost h;
    // Nothing listens on this port, so the identifier can't be resolved. The result still has a
    // value and carries the identifier.
    h.options.SpaseResolver = "http://127.0.0.1:" + std::to_string(test::ClosedLocalPort());
    bool askedForFile = false;
    const auto files = FetchFromUrl(
        h.host.Services(), UrlRequest{c.text, "a", "b", false},
        [&](const std::string&, std::string&) {
          askedForFile = true;
          // Declining the file ends the address case without a result, which is why has_value()
          // follows the identifier column.
          return false;
        },
        [](const std::string&, const std::string&, std::string&) { return false; });
    EXPECT_EQ(askedForFile, !c.identifier) << c.text;
    EXPECT_EQ(files.has_value(), c.identifier) << c.text;
    if (files) {
      EXPECT_EQ(files->identifier, "spase://VMO/x");
      // The request gave "a" as its start, but with its last member false the range isn't taken
      // over.
      EXPECT_EQ(files->start, "");  // the range box unchecked
    }
  }
}

}  // namespace
}  // namespace tavlin
