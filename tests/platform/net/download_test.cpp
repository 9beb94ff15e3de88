// Downloads against a server of the test's own on 127.0.0.1: replies, HTTP errors, a
// closed port, a stalled server (bounded by the time-outs), cancel, and the file target
// that appears only when complete.
#include "platform/net/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// The paths are the vocabulary of the tests below, and any other path gets a 404 with a body.
// HttpReply is filled by position, and its fourth field holds raw header lines that must bring
// their own line end.
test::HttpReply Serve(const std::string& path) {
  if (path == "/page.txt") return {200, "hello\nworld\n"};
  if (path == "/big") return {200, std::string(1 << 20, 'x')};
  if (path == "/stall") return {200, "", true};
  // Redirects to itself, so only the client's own limit ends the chain.
  if (path == "/loop") return {302, "", false, "Location: /loop\r\n"};
  if (path == "/to-file") return {302, "", false, "Location: file:///etc/passwd\r\n"};
  if (path == "/to-page") return {301, "", false, "Location: /page.txt\r\n"};
  // 100 << 20 is 104,857,600 bytes, above the 64 MB that a download to memory accepts.
  if (path == "/huge") return {200, std::string(100 << 20, 'x')};
  if (path == "/huge-unannounced") return {200, std::string(100 << 20, 'x'), false, "", true};
  return {404, "no such page"};
}

TEST(Download, ToMemoryReportsBodyAndStatus) {
  test::LocalHttpServer server(Serve);
  // The preset text shows that a successful download replaces the string instead of appending to
  // it. Below, the same text shows that a failed one leaves it alone.
  std::string body = "untouched";
  DownloadResult result = DownloadToMemory(server.Url("/page.txt"), body);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(body, "hello\nworld\n");

  body = "untouched";
  result = DownloadToMemory(server.Url("/missing"), body);
  // The server does send a body with its 404, but that text must not reach the caller's string.
  EXPECT_EQ(result.status, DownloadStatus::HttpError);
  EXPECT_EQ(result.httpStatus, 404);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(body, "untouched");
}

TEST(Download, ClosedPortFailsWithAMessage) {
  std::string body;
  const DownloadResult result =
      DownloadToMemory("http://127.0.0.1:" + std::to_string(test::ClosedLocalPort()) + "/", body, {1000, 2000, {}});
  EXPECT_EQ(result.status, DownloadStatus::Failed);
  // No reply was received, so there is no HTTP status to report and the field stays 0.
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_FALSE(result.error.empty());
}

TEST(Download, StalledServerEndsAtTheTotalTimeout) {
  test::LocalHttpServer server(Serve);
  std::string body;
  // A steady clock keeps a change of the system time from distorting the measurement. The bound of
  // five seconds is far above the 500 given as the total limit, so a slow machine has room.
  const auto start = std::chrono::steady_clock::now();
  const DownloadResult result = DownloadToMemory(server.Url("/stall"), body, {1000, 500, {}});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.status, DownloadStatus::TimedOut);
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(Download, ProgressSeesTheBytesAndCanCancel) {
  test::LocalHttpServer server(Serve);
  std::string body;
  int64_t last_received = 0;
  DownloadOptions options;
  // Returning true lets the transfer continue and false cancels it. The lambda holds a reference
  // to last_received, which must live as long as the options are used.
  options.onProgress = [&](int64_t received, int64_t) {
    last_received = received;
    return true;
  };
  ASSERT_TRUE(DownloadToMemory(server.Url("/big"), body, options).ok());
  // The last report has to carry the full count, 1,048,576 bytes, and not stop at an earlier
  // chunk.
  EXPECT_EQ(last_received, 1 << 20);

  options.onProgress = [](int64_t, int64_t) { return false; };
  EXPECT_EQ(DownloadToMemory(server.Url("/big"), body, options).status, DownloadStatus::Cancelled);
}

TEST(Download, FileAppearsOnlyWhenComplete) {
  test::LocalHttpServer server(Serve);
  test::TempDir folder;
  // The first download creates this file, and the failures below run against the same path, so
  // they would reveal a target that was emptied or replaced too early.
  const std::string target = (folder / "page.txt").string();
  ASSERT_TRUE(DownloadToFile(server.Url("/page.txt"), target).ok());
  EXPECT_EQ(test::ReadFileBytes(target), "hello\nworld\n");

  // A failed or cancelled transfer leaves the old file and no temporary behind.
  DownloadOptions cancel;
  cancel.onProgress = [](int64_t, int64_t) { return false; };
  EXPECT_EQ(DownloadToFile(server.Url("/big"), target, cancel).status, DownloadStatus::Cancelled);
  EXPECT_EQ(DownloadToFile(server.Url("/missing"), target).status, DownloadStatus::HttpError);
  EXPECT_EQ(test::ReadFileBytes(target), "hello\nworld\n");
  // Counts the entries of the folder: the target is the only one allowed, and a leftover temporary
  // file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // A folder that does not exist makes the download fail.
  EXPECT_FALSE(DownloadToFile(server.Url("/page.txt"), (folder / "no/such/folder/x").string()).ok());
}

// Only http and https, asked for or redirected to; a few redirects only.
TEST(Download, OnlyHttpIsFetchedAndRedirectsAreBounded) {
  test::LocalHttpServer server(Serve);
  test::TempDir folder;
  // A real, readable file, so the file address is refused for its scheme and not because there is
  // nothing to read.
  test::WriteFileBytes(folder / "secret.txt", "local");
  struct Case {
    std::string url;
    std::string error;  // a part of the message; empty: the page arrives
  };
  const Case cases[] = {
      {server.Url("/to-page"), ""},
      {"file://" + (folder / "secret.txt").string(), "only http and https"},
      {server.Url("/to-file"), "only http and https"},
      {server.Url("/loop"), "too many redirects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string body;
    // Each address goes through both the memory and the file download, so the rules are checked
    // for both entry points.
    const DownloadResult result = DownloadToMemory(c.url, body);
    const std::string target = (folder / "copy").string();
    const DownloadResult copied = DownloadToFile(c.url, target);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok() && copied.ok()) << result.error << copied.error;
      EXPECT_EQ(body, "hello\nworld\n");
      // The cases share one target path. Without this removal the later checks that no file exists
      // would find the copy from this case.
      std::filesystem::remove(target);
      continue;
    }
    EXPECT_EQ(result.status, DownloadStatus::Failed);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(copied.status, DownloadStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // Counts both entry points: one request each for /to-file, two each for /to-page, and for /loop
  // the first request plus kMaxRedirects more. The file address adds nothing, as it must never
  // reach the server.
  EXPECT_LE(server.requests(), 2 + 2 * 2 + 2 * (1 + kMaxRedirects));
}

TEST(Download, AnAnswerInMemoryIsBounded) {
  test::LocalHttpServer server(Serve);
  // Both bodies have the same size and the replies differ only in the last field. Either way the
  // download must end with the same message and leave the string as it was.
  for (const char* path : {"/huge", "/huge-unannounced"}) {
    SCOPED_TRACE(path);
    std::string body = "untouched";
    const DownloadResult result = DownloadToMemory(server.Url(path), body);
    EXPECT_EQ(result.status, DownloadStatus::Failed);
    EXPECT_EQ(result.error, "the answer is larger than 64 MB");
    EXPECT_EQ(body, "untouched");
  }
}

}  // namespace
}  // namespace tavlin
