// Downloads with the progress window against a server of the test's own: the byte texts,
// the bar, cancel with its question, a stall mid-file, unknown sizes, HTTP errors, what a
// failed transfer leaves on disk, safe local names and the fetch-again rule.
#include "data/download/url_download.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>

#include "data/download/download_folder.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/replacing_path.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Values from 1 KB up are cut after their last shown digit, not rounded: 2047 / 1024 is 1.999 and
// shows as "1.99 KB", and 1048575 bytes stay "1023 KB" instead of becoming 1.00 MB. 2400000000
// does not fit a signed 32-bit number, so the counts are int64_t.
TEST(UrlDownload, ByteSizesAsTheFileDialogsShowThem) {
  // The last four are the documented examples of the Windows byte-size formatter.
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},     {512, "512 bytes"},   {1023, "1023 bytes"},    {1024, "1.00 KB"},  {2047, "1.99 KB"},
      {10240, "10.0 KB"}, {1048575, "1023 KB"}, {1048576, "1.00 MB"},    {532, "532 bytes"}, {1340, "1.30 KB"},
      {23506, "22.9 KB"}, {2400016, "2.28 MB"}, {2400000000, "2.23 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(UrlDownload, CallbackShowsCountsAndAsksBeforeCancelling) {
  HeadlessProgress progress;
  ScriptedPrompter prompter;
  CCallback callback(progress, prompter);
  // A position that no percentage in this test yields, so an untouched bar can be told from one
  // set to 0.
  progress.SetPos(7);
  EXPECT_TRUE(callback.OnProgress(512, 0));
  EXPECT_EQ(progress.statuses().back(), "Downloaded 512 bytes (total size unknown)");
  EXPECT_EQ(progress.position(), 7);  // the bar stays without a total
  EXPECT_TRUE(callback.OnProgress(512, 1024));
  EXPECT_EQ(progress.statuses().back(), "Downloaded 512 bytes of 1.00 KB");
  EXPECT_EQ(progress.position(), 50);
  EXPECT_TRUE(prompter.asked().empty());

  for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
    HeadlessProgress cancelled;
    // The first cancel check already reports a press, so a single OnProgress call reaches the
    // question. Yes must return false and stop the transfer, No must return true and let it run
    // on.
    cancelled.CancelAtCheck(1);
    ScriptedPrompter asked;
    asked.QueueAnswer(answer);
    CCallback confirming(cancelled, asked);
    EXPECT_EQ(confirming.OnProgress(1, 2), answer == PromptAnswer::No);
    EXPECT_EQ(asked.texts(), std::vector<std::string>{"Cancel data read?"});
  }
}

// The name is the last path segment once query and fragment are gone, percent-decoded and then cut
// again at slashes and backslashes: "..%2f..%2fetc%2fpasswd" decodes to "../../etc/passwd" and
// leaves "passwd". Control bytes and colons drop out, an empty name or one of dots alone becomes
// "download", and a leading dot gets "download" put before it.
TEST(UrlDownload, LocalNamesNeverLeaveTheFolder) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://host/a/b/file.cdf", "file.cdf"},
      {"http://host/a/file.cdf?x=1/../../y#z", "file.cdf"},
      {"ftp://host/dir/na%20me.txt", "na me.txt"},
      {"file:///tmp/x.cdf", "x.cdf"},
      {"http://host/", "download"},
      {"http://host", "download"},
      {"http://host/a/..", "download"},
      {"http://host/a/%2e%2E", "download"},
      {"http://host/a/...", "download"},
      {"http://host/a/..%2f..%2fetc%2fpasswd", "passwd"},
      {"http://host/a/x%5c..%5Cevil.cdf", "evil.cdf"},
      {"http://host/a/b%00c%0a.txt", "bc.txt"},
      {"http://host/a/c:name", "cname"},
      {"", "download"},
      // Never hidden, so never a lock file or temporary of our writers.
      {"http://host/a/.cdf", "download.cdf"},
      {"http://host/a/.doc.tvl.~tvllock", "download.doc.tvl.~tvllock"},
      {"http://host/a/%2e.data.cdf.~tvlAbC123", "download..data.cdf.~tvlAbC123"},
      // Only whole UTF-8 characters: a stray continuation byte or a cut character goes.
      {"http://host/a/caf%C3%A9.cdf", "caf\xC3\xA9.cdf"},
      {"http://host/a/caf%E9.cdf", "caf.cdf"},
      {"http://host/a/%80%BF%80", "download"},
      {"http://host/a/%80%80.cdf", "download.cdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalFileNameOfUrl(c.url), c.name) << c.url;
  // Continuation bytes longer than a folder entry, with and without an extension after them.
  std::string continuations;
  // Each "%80" decodes to one byte, so this makes 300 bytes without a single character start at
  // which a length cut could stop.
  for (int i = 0; i < 300; ++i) continuations += "%80";
  EXPECT_EQ(LocalFileNameOfUrl("http://host/a/" + continuations), "download");
  EXPECT_EQ(LocalFileNameOfUrl("http://host/a/" + continuations + ".cdf"), "download.cdf");
}

TEST(UrlDownload, LongNamesFitAFolderEntryWhenNumbered) {
  test::TempDir folder;
  const std::string ascii = "http://host/" + std::string(300, 'x') + ".cdf";
  const std::string wide = "http://host/" + std::string(150, 'y');  // then 150 two-byte characters
  std::string wideUrl = wide;
  for (int i = 0; i < 150; ++i) wideUrl += "%C3%A9";
  const std::string asciiName = LocalFileNameOfUrl(ascii);
  EXPECT_LT(asciiName.size(), static_cast<size_t>(NAME_MAX));
  EXPECT_TRUE(asciiName.ends_with(".cdf")) << asciiName;
  const std::string wideName = LocalFileNameOfUrl(wideUrl);
  EXPECT_LT(wideName.size(), static_cast<size_t>(NAME_MAX));
  // After the 150 one-byte letters whole characters take two bytes each: a name of 240 bytes
  // leaves 90, which is even, while 241 would leave 91 and half a character.
  EXPECT_EQ((wideName.size() - 150) % 2, 0u) << "cut inside a character";
  // A second address of the same name is numbered, and both can be written.
  DownloadFolder downloads(folder.path().string());
  const std::string first = downloads.Claim(ascii).path;
  // The query is not part of the local name, so both addresses want the same one; as the addresses
  // differ, the second claim has to give another path.
  const std::string second = downloads.Claim(ascii + "?again").path;
  ASSERT_NE(first, second);
  for (const std::string& path : {first, second, downloads.Claim(wideUrl).path}) {
    EXPECT_TRUE(std::ofstream(path).good()) << path;
  }
}

TEST(UrlDownload, QueryTextsArePercentEncoded) {
  // Expectations from Python's urllib.parse.quote(text, safe='').
  EXPECT_EQ(PercentEncode("spase://VMO/NumericalData/x y&z"), "spase%3A%2F%2FVMO%2FNumericalData%2Fx%20y%26z");
  EXPECT_EQ(PercentEncode("2008-01-01 12:00"), "2008-01-01%2012%3A00");
  EXPECT_EQ(PercentEncode("a&b=c~_.-"), "a%26b%3Dc~_.-");
}

const std::string kBody = [] {
  std::string body;
  for (int i = 0; i < 40000; ++i) body += static_cast<char>('a' + i % 26);
  return body;
}();

// Paths without a case of their own get 200 and the whole body. "/slow" sends 40 pieces of 1000
// bytes 25 ms apart, about a second in all, which leaves time to cancel; "/stall-midway" goes
// quiet after 5000 of the 40000 bytes.
test::HttpReply Serve(const std::string& path) {
  test::HttpReply reply{200, kBody};
  if (path == "/missing") return {404, "not here"};
  if (path == "/unknown-size") reply.omitLength = true;
  if (path == "/slow") {
    reply.pieceSize = 1000;
    reply.pieceDelayMs = 25;
  }
  if (path == "/stall-midway") reply.stallAfter = 5000;
  return reply;
}

// The callback is built from progress and prompter, so it has to be declared after them: members
// are initialised in declaration order.
struct Fixture {
  test::TempDir folder;
  test::LocalHttpServer server{Serve};
  HeadlessProgress progress;
  ScriptedPrompter prompter;
  CCallback callback{progress, prompter};
  std::string Target() const { return (folder / "data.bin").string(); }
  bool LeftNothing() const { return !fs::exists(Target()) && !LeftTemporaries(); }
  bool LeftTemporaries() const {
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (IsOurTemporaryName(entry.path().filename().string())) return true;
    }
    return false;
  }
};

TEST(UrlDownload, WholeFilesArriveWithKnownAndUnknownSizes) {
  for (const char* path : {"/file", "/unknown-size"}) {
    Fixture f;
    const fs::path interrupted = f.folder / ".data.bin.~tvlRun001";
    test::WriteFileBytes(interrupted, "left over from a run killed two days ago");
    // Set two days back so that the leftover counts as abandoned, not as the temporary of a
    // download still running. The check for temporaries below then demands that the new download
    // has removed it.
    fs::last_write_time(interrupted, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const DownloadResult result = DownloadWithProgress(f.server.Url(path), f.Target(), f.callback);
    ASSERT_TRUE(result.ok()) << path << ": " << result.error;
    EXPECT_EQ(test::ReadFileBytes(f.Target()), kBody) << path;
    EXPECT_FALSE(f.LeftTemporaries()) << path;
  }
}

// The temporary file of a download fits the folder whatever the length of the file's name.
TEST(UrlDownload, FileNamesUpToTheLongestTheFolderAllows) {
  Fixture f;
  // A temporary named like the leftover above adds 12 bytes to the target's name: a dot in front,
  // ".~tvl" and six characters behind. 248 + 12 is 260, over the 255 that Linux file systems
  // commonly allow, so these names cannot go into it whole.
  for (const size_t length : {size_t{248}, size_t{255}}) {
    const std::string target = (f.folder / std::string(length, 'l')).string();
    const DownloadResult result = DownloadWithProgress(f.server.Url("/file"), target, f.callback);
    ASSERT_TRUE(result.ok()) << length << ": " << result.error;
    EXPECT_EQ(test::ReadFileBytes(target), kBody) << length;
  }
  EXPECT_FALSE(f.LeftTemporaries());
}

TEST(UrlDownload, FailuresLeaveNoFileAndSayWhy) {
  Fixture f;
  test::WriteFileBytes(f.Target(), "an older copy");
  DownloadResult result = DownloadWithProgress(f.server.Url("/missing"), f.Target(), f.callback);
  EXPECT_EQ(result.status, DownloadStatus::HttpError);
  EXPECT_EQ(DescribeFailure(result), "HTTP 404");
  EXPECT_EQ(test::ReadFileBytes(f.Target()), "an older copy");  // a 404 page never replaces data

  // The older copy must go first, as LeftNothing also fails on a file under the target name.
  fs::remove(f.Target());
  DownloadLimits limits;
  limits.stallTimeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  result = DownloadWithProgress(f.server.Url("/stall-midway"), f.Target(), f.callback, limits);
  EXPECT_EQ(result.status, DownloadStatus::TimedOut);
  EXPECT_EQ(DescribeFailure(result), "timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(f.LeftNothing());
  // The progress window was served all along the stall, not once at the end.
  EXPECT_GE(f.progress.checks(), 20);
}

TEST(UrlDownload, CancelInTheMiddleAfterYes) {
  Fixture f;
  f.progress.CancelAtCheck(5);
  f.prompter.QueueAnswer(PromptAnswer::Yes);
  const DownloadResult result = DownloadWithProgress(f.server.Url("/slow"), f.Target(), f.callback);
  EXPECT_EQ(result.status, DownloadStatus::Cancelled);
  EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Cancel data read?"});
  EXPECT_TRUE(f.LeftNothing());

  // A fresh fixture, so that the check count, the queued answers and the folder start anew. After
  // No the same transfer must run to its last byte.
  Fixture going_on;
  going_on.progress.CancelAtCheck(5);
  going_on.prompter.QueueAnswer(PromptAnswer::No);
  EXPECT_TRUE(DownloadWithProgress(going_on.server.Url("/slow"), going_on.Target(), going_on.callback).ok());
  EXPECT_EQ(test::ReadFileBytes(going_on.Target()), kBody);
}

// Modification time of a file, seconds since 1970.
void SetModifiedTime(const std::string& path, time_t seconds) {
  // Access and modification time are both set, without microseconds, because HTTP dates carry
  // whole seconds.
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  // ASSERT_EQ returns from this helper alone, which is why the helper must be void; the calling
  // test runs on with the failure recorded.
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// 1000000000 is Sun, 09 Sep 2001 01:46:40 GMT, so the server dates lie one day before or after it.
// A differing size (5 bytes against 40000) forces a fetch despite the older date, while a server
// giving neither size nor date leaves the copy alone, even with other contents.
TEST(UrlDownload, ACopyIsFetchedAgainOnlyWhenTheServerHasANewerOrOtherFile) {
  // Last-Modified texts from Python's email.utils.formatdate(t, usegmt=True) around the
  // local copy's 1000000000.
  const struct {
    const char* name;
    std::string headers;
    std::string local;
    bool omitLength;
    bool fetched;
  } cases[] = {
      {"missing copy", "", "", false, true},
      {"older on the server", "Last-Modified: Sat, 08 Sep 2001 01:46:40 GMT\r\n", kBody, false, false},
      {"newer on the server", "Last-Modified: Mon, 10 Sep 2001 01:46:40 GMT\r\n", kBody, false, true},
      {"other size", "Last-Modified: Sat, 08 Sep 2001 01:46:40 GMT\r\n", "short", false, true},
      {"server says nothing", "", "short", true, false},
  };
  for (const auto& c : cases) {
    test::TempDir folder;
    test::LocalHttpServer server([&](const std::string&) {
      test::HttpReply reply{200, kBody};
      reply.headers = c.headers;
      reply.omitLength = c.omitLength;
      return reply;
    });
    const std::string path = (folder / "copy.cdf").string();
    // An empty local text stands for no file at all, not for an empty file.
    if (!c.local.empty()) {
      test::WriteFileBytes(path, c.local);
      SetModifiedTime(path, 1000000000);
    }
    HeadlessProgress progress;
    ScriptedPrompter prompter;
    CCallback callback(progress, prompter);
    ASSERT_TRUE(FetchUnlessCurrent(server.Url("/copy.cdf"), path, callback).ok()) << c.name;
    EXPECT_EQ(test::ReadFileBytes(path), c.fetched ? kBody : c.local) << c.name;
    // Header requests may be spent on the comparison and are taken off; what remains are the
    // transfers of the body, one or none.
    EXPECT_EQ(server.requests() - server.headRequests(), c.fetched ? 1 : 0) << c.name;
  }
}

}  // namespace
}  // namespace tavlin
