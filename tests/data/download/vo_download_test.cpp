// The virtual-observatory download: the identifier test, the resolver's query and answer,
// and whole runs against a resolver and file server of the test's own (files listed,
// ".ffd" halves left out, hostile names, a missing file, cancel, no files, no resolver).
#include "data/download/vo_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "data/download/download_folder.h"
#include "data/services.h"
#include "tests/support/forwarding_progress.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// The test is a case-sensitive look at the first five characters: "spase" alone is enough, and
// neither a leading blank nor a capital is forgiven.
TEST(VoDownload, OnlyLowerCaseSpaseNamesAResource) {
  const struct {
    const char* text;
    bool spase;
  } cases[] = {{"spase://VMO/NumericalData/x", true},
               {"spase", true},
               {"Spase://x", false},
               {"SPASE://x", false},
               {"spas", false},
               {"", false},
               {" spase://x", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSpaseIdentifier(c.text), c.spase) << c.text;
}

TEST(VoDownload, QueryEscapesEveryValue) {
  EXPECT_EQ(ResolverQueryUrl("http://127.0.0.1:8080/", "spase://VMO/x y&z", "2008-01-01", "2008-01-02 12:00"),
            "http://127.0.0.1:8080/registry/resolver?id=spase%3A%2F%2FVMO%2Fx%20y%26z&g=yes&b=2008-01-01"
            "&e=2008-01-02%2012%3A00&u=yes");
}

// White space around an address is trimmed, an empty pair of tags yields no entry, and a URL tag
// that is not closed runs to the end of the answer. The ".ffd" address is dropped, and a later
// acknowledgement replaces an earlier one.
TEST(VoDownload, AnswerListsFilesAndTheLastAcknowledgement) {
  const struct {
    const char* answer;
    std::vector<std::string> urls;
    const char* acknowledgement;
  } cases[] = {
      {"<URL>http://h/a.ffh</URL><URL>http://h/a.ffd</URL>", {"http://h/a.ffh"}, ""},
      {"<Result>\n <URL>\n  http://h/1.cdf \n </URL>\n <URL>http://h/2.cdf</URL>\n</Result>",
       {"http://h/1.cdf", "http://h/2.cdf"},
       ""},
      {"<Acknowledgement>first</Acknowledgement><Acknowledgement>second one</Acknowledgement>", {}, "second one"},
      {"<URL></URL><URL>http://h/unclosed.cdf", {"http://h/unclosed.cdf"}, ""},
      {"no tags at all", {}, ""},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    const ResolverAnswer parsed = ParseResolverAnswer(c.answer);
    EXPECT_EQ(parsed.urls, c.urls) << c.answer;
    EXPECT_EQ(parsed.acknowledgement, c.acknowledgement) << c.answer;
  }
}

const char kIdentifier[] = "spase://VMO/NumericalData/Test/PT1M";

// One server plays both the resolver and the file host. It is declared last because its handler
// uses the members above, which must exist before it starts and outlive it. The answer is filled
// in afterwards, as the file addresses in it need the running server's own address.
struct Resolver {
  std::string answer;
  std::mutex mutex;
  std::vector<std::string> paths;
  test::LocalHttpServer server{[this](const std::string& path) {
    {
      std::lock_guard lock(mutex);
      paths.push_back(path);
    }
    // With position 0, rfind can match only at the start, so this is a prefix test.
    if (path.rfind("/registry/resolver?", 0) == 0) return test::HttpReply{200, answer};
    if (path == "/files/missing.cdf") return test::HttpReply{404, "gone"};
    // The body repeats the request path as it came, still percent-encoded, so a file's contents
    // tell which address it was fetched from.
    test::HttpReply reply{200, "contents of " + path};
    reply.omitLength = path == "/files/quiet.cdf";  // neither size nor date for a header request
    if (path == "/files/slow.cdf") {
      reply.body = std::string(20000, 's');
      // 20000 / 500 gives 40 pieces 20 ms apart, about 0.8 s for a cancel to fall into.
      reply.pieceSize = 500;
      reply.pieceDelayMs = 20;
    }
    return reply;
  }};
  std::string FileUrl(const std::string& name) { return server.Url("/files/" + name); }
};

struct SpaseRun {
  test::TempDir folder;
  COptions options;
  ScriptedPrompter prompter;
  HeadlessProgress progress;
  DataServices services{prompter, options};
  int folderQuestions = 0;
  std::string startFolder;
  std::vector<std::string> paths;

  explicit SpaseRun(const std::string& resolver) {
    options.SpaseResolver = resolver;
    options.mBrowseRootURL = "/somewhere/before";
    // Each window asked for is a new object that the receiver owns and that passes on to the one
    // progress member, so titles and cancel checks add up over a whole run. The lambda holds this,
    // so a SpaseRun must stay where it was built.
    services.SetProgressFactory([this] { return std::make_unique<test::ForwardingProgress>(progress); });
  }
  bool Download(const std::string& identifier, bool chooseFolder = true) {
    return DownloadSpaseFiles(
        services,
        [&](const std::string& title, const std::string& start, std::string& chosen) {
          ++folderQuestions;
          EXPECT_EQ(title, "Pick a Directory to Download QZT Files to:");
          startFolder = start;
          // Set even when the answer is no, so a refused run shows that the return value decides
          // and the chosen text is then ignored.
          chosen = folder.path().string();
          return chooseFolder;
        },
        identifier, "2008-01-01", "2008-01-02", paths);
  }
};

TEST(VoDownload, FilesOfTheAnswerLandInTheChosenFolder) {
  Resolver resolver;
  // Of these five addresses the ".ffd" one is left out before counting, so the titles say "of 4".
  // The missing file is number 3, and b.cdf after it shows that one failure does not end the run.
  resolver.answer = "<URL>" + resolver.FileUrl("a.ffh") + "</URL><URL>" + resolver.FileUrl("a.ffd") + "</URL><URL>" +
                    resolver.FileUrl("..%2F..%2Fevil.cdf") + "</URL><URL>" + resolver.FileUrl("missing.cdf") +
                    "</URL><URL>" + resolver.FileUrl("b.cdf") +
                    "</URL><Acknowledgement>Thanks to the team.</Acknowledgement>";
  SpaseRun run(resolver.server.Url("/"));
  ASSERT_TRUE(run.Download(kIdentifier));

  const std::string folder = run.folder.path().string();
  EXPECT_EQ(run.paths, (std::vector<std::string>{folder + "/a.ffh", folder + "/evil.cdf", folder + "/b.cdf"}));
  EXPECT_EQ(test::ReadFileBytes(run.folder / "a.ffh"), "contents of /files/a.ffh");
  EXPECT_EQ(test::ReadFileBytes(run.folder / "evil.cdf"), "contents of /files/..%2F..%2Fevil.cdf");
  EXPECT_FALSE(fs::exists(run.folder / "missing.cdf"));
  EXPECT_FALSE(fs::exists(run.folder / "a.ffd"));
  EXPECT_TRUE(fs::exists(run.folder / kDownloadOriginsFile));  // the three files and the record of their origin
  EXPECT_EQ(std::distance(fs::directory_iterator(run.folder.path()), fs::directory_iterator()), 4);
  EXPECT_EQ(run.startFolder, "/somewhere/before");
  EXPECT_EQ(run.options.mBrowseRootURL, folder);
  EXPECT_EQ(
      resolver.paths.front(),
      "/registry/resolver?id=spase%3A%2F%2FVMO%2FNumericalData%2FTest%2FPT1M&g=yes&b=2008-01-01&e=2008-01-02&u=yes");
  EXPECT_EQ(run.progress.titles(), (std::vector<std::string>{"Downloading file 1 of 4", "Downloading file 2 of 4",
                                                             "Downloading file 3 of 4", "Downloading file 4 of 4"}));
  EXPECT_EQ(run.prompter.texts(),
            (std::vector<std::string>{"Download failed:\n" + resolver.FileUrl("missing.cdf") + ": HTTP 404",
                                      "When using this data please include the following acknowledgements:\n\n"
                                      "Thanks to the team.\n"}));
}

// Files of one last name from different addresses each keep their own bytes, also beside
// a file of that name that came from elsewhere; a second run finds its copies again.
TEST(VoDownload, EveryAddressGetsAFileOfItsOwn) {
  Resolver resolver;
  resolver.answer = "<URL>" + resolver.FileUrl("a/data.cdf") + "</URL><URL>" + resolver.FileUrl("b/data.cdf") +
                    "</URL><URL>" + resolver.FileUrl("c/data") + "</URL><URL>" + resolver.FileUrl("d/data") + "</URL>";
  SpaseRun run(resolver.server.Url(""));
  test::WriteFileBytes(run.folder / "data_2.cdf", "the user's own");
  ASSERT_TRUE(run.Download(kIdentifier));
  const std::string folder = run.folder.path().string();
  const std::vector<std::string> expected = {folder + "/data.cdf", folder + "/data_3.cdf", folder + "/data",
                                             folder + "/data_2"};
  EXPECT_EQ(run.paths, expected);
  EXPECT_EQ(test::ReadFileBytes(run.folder / "data.cdf"), "contents of /files/a/data.cdf");
  EXPECT_EQ(test::ReadFileBytes(run.folder / "data_3.cdf"), "contents of /files/b/data.cdf");
  EXPECT_EQ(test::ReadFileBytes(run.folder / "data_2"), "contents of /files/d/data");
  EXPECT_EQ(test::ReadFileBytes(run.folder / "data_2.cdf"), "the user's own");

  // Listed the other way round, each address still finds its own file.
  resolver.answer =
      "<URL>" + resolver.FileUrl("b/data.cdf") + "</URL><URL>" + resolver.FileUrl("a/data.cdf") + "</URL>";
  run.paths.clear();
  // The names must come from the stored origins, not from the order of the answer; going by order
  // would swap the two files.
  ASSERT_TRUE(run.Download(kIdentifier));
  EXPECT_EQ(run.paths, (std::vector<std::string>{folder + "/data_3.cdf", folder + "/data.cdf"}));
  EXPECT_EQ(test::ReadFileBytes(run.folder / "data.cdf"), "contents of /files/a/data.cdf");
  // Four downloads, the user's file and the record make six: the second run added nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(run.folder.path()), fs::directory_iterator()), 6);
}

// An answer naming a file like the folder's record: the file gets a visible name of its own,
// the record stays the record and is never listed as data.
TEST(VoDownload, AFileNamedLikeTheRecordGetsANameOfItsOwn) {
  Resolver resolver;
  resolver.answer =
      "<URL>" + resolver.FileUrl(".tavlin-origins") + "</URL><URL>" + resolver.FileUrl("b.cdf") + "</URL>";
  SpaseRun run(resolver.server.Url(""));
  ASSERT_TRUE(run.Download(kIdentifier));
  const std::string folder = run.folder.path().string();
  EXPECT_EQ(run.paths, (std::vector<std::string>{folder + "/download.tavlin-origins", folder + "/b.cdf"}));
  EXPECT_EQ(test::ReadFileBytes(run.folder / "download.tavlin-origins"), "contents of /files/.tavlin-origins");
  // One line per file with name, tab and address, in name order here: b.cdf comes first although
  // the answer lists it second.
  EXPECT_EQ(test::ReadFileBytes(run.folder / kDownloadOriginsFile), "b.cdf\t" + resolver.FileUrl("b.cdf") +
                                                                        "\ndownload.tavlin-origins\t" +
                                                                        resolver.FileUrl(".tavlin-origins") + "\n");
  EXPECT_TRUE(run.prompter.texts().empty());

  // A new name's empty placeholder is no current copy, even where the server tells nothing
  // that a copy could be compared with.
  resolver.answer = "<URL>" + resolver.FileUrl("quiet.cdf") + "</URL>";
  run.paths.clear();
  // An existing copy is kept when the server gives neither size nor date, so a placeholder taken
  // for a copy would stay empty and still be listed as data.
  ASSERT_TRUE(run.Download(kIdentifier));
  EXPECT_EQ(run.paths, std::vector<std::string>{folder + "/quiet.cdf"});
  EXPECT_EQ(test::ReadFileBytes(run.folder / "quiet.cdf"), "contents of /files/quiet.cdf");
}

TEST(VoDownload, CancelStopsTheRemainingFiles) {
  Resolver resolver;
  resolver.answer = "<URL>" + resolver.FileUrl("slow.cdf") + "</URL><URL>" + resolver.FileUrl("b.cdf") + "</URL>";
  SpaseRun run(resolver.server.Url(""));
  // The count runs over all windows of the run, so checks made while the resolver is asked use up
  // some of the eight.
  run.progress.CancelAtCheck(8);  // within the slow file, after the answer came
  run.prompter.QueueAnswer(PromptAnswer::Yes);
  ASSERT_TRUE(run.Download(kIdentifier));
  EXPECT_TRUE(run.paths.empty());
  // An empty folder means that the partial file, the claimed name and the record of origins are
  // all gone, not just the data.
  EXPECT_TRUE(fs::is_empty(run.folder.path()));
  // A single text: the cancel is not reported as a failed download as well, and the second file
  // brings no question of its own.
  EXPECT_EQ(run.prompter.texts(), std::vector<std::string>{"Cancel data read?"});
}

TEST(VoDownload, NothingIsDownloadedWithoutFilesFolderOrResolver) {
  Resolver resolver;
  resolver.answer = "<Result></Result>";
  SpaseRun empty(resolver.server.Url(""));
  ASSERT_TRUE(empty.Download(kIdentifier));
  // The folder is asked for only once there are files to put into it.
  EXPECT_EQ(empty.folderQuestions, 0);
  EXPECT_EQ(empty.prompter.texts(),
            std::vector<std::string>{"There are no files found for that Spase ID and that date."});

  resolver.answer = "<URL>" + resolver.FileUrl("b.cdf") + "</URL>";
  SpaseRun refused(resolver.server.Url(""));
  ASSERT_TRUE(refused.Download(kIdentifier, false));
  EXPECT_TRUE(refused.paths.empty());
  EXPECT_TRUE(fs::is_empty(refused.folder.path()));
  EXPECT_EQ(refused.options.mBrowseRootURL, "/somewhere/before");

  SpaseRun unreachable("http://127.0.0.1:" + std::to_string(test::ClosedLocalPort()));
  ASSERT_TRUE(unreachable.Download(kIdentifier));
  ASSERT_EQ(unreachable.prompter.texts().size(), 1u);
  // Just the start is compared, since the reason that follows depends on how the connection
  // failed. The size is asserted first because [0] needs an entry.
  EXPECT_EQ(unreachable.prompter.texts()[0].rfind("Unable to read the resolver's answer:\n", 0), 0u);

  SpaseRun unset("");
  ASSERT_TRUE(unset.Download(kIdentifier));
  EXPECT_EQ(unset.prompter.texts().size(), 1u);
  EXPECT_EQ(unset.folderQuestions + unreachable.folderQuestions, 0);

  // Taken before the call, as earlier runs have already used this server; an equal count
  // afterwards shows that a text not recognised as an identifier sends no request.
  const int requests = resolver.server.requests();
  SpaseRun address(resolver.server.Url(""));
  EXPECT_FALSE(address.Download("Spase://VMO/x"));
  EXPECT_EQ(resolver.server.requests(), requests);
}

}  // namespace
}  // namespace tavlin
