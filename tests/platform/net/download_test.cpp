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

test::HttpReply Serve(const std::string& path) {
  if (path == "/page.txt") return {200, "hello\nworld\n"};
  if (path == "/big") return {200, std::string(1 << 20, 'x')};
  if (path == "/stall") return {200, "", true};
  return {404, "no such page"};
}

TEST(Download, ToMemoryReportsBodyAndStatus) {
  test::LocalHttpServer server(Serve);
  std::string body = "untouched";
  DownloadResult result = DownloadToMemory(server.Url("/page.txt"), body);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(body, "hello\nworld\n");

  body = "untouched";
  result = DownloadToMemory(server.Url("/missing"), body);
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
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_FALSE(result.error.empty());
}

TEST(Download, StalledServerEndsAtTheTotalTimeout) {
  test::LocalHttpServer server(Serve);
  std::string body;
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
  options.onProgress = [&](int64_t received, int64_t) {
    last_received = received;
    return true;
  };
  ASSERT_TRUE(DownloadToMemory(server.Url("/big"), body, options).ok());
  EXPECT_EQ(last_received, 1 << 20);

  options.onProgress = [](int64_t, int64_t) { return false; };
  EXPECT_EQ(DownloadToMemory(server.Url("/big"), body, options).status, DownloadStatus::Cancelled);
}

TEST(Download, FileAppearsOnlyWhenComplete) {
  test::LocalHttpServer server(Serve);
  test::TempDir folder;
  const std::string target = (folder / "page.txt").string();
  ASSERT_TRUE(DownloadToFile(server.Url("/page.txt"), target).ok());
  EXPECT_EQ(test::ReadFileBytes(target), "hello\nworld\n");

  // A failed or cancelled transfer leaves the old file and no temporary behind.
  DownloadOptions cancel;
  cancel.onProgress = [](int64_t, int64_t) { return false; };
  EXPECT_EQ(DownloadToFile(server.Url("/big"), target, cancel).status, DownloadStatus::Cancelled);
  EXPECT_EQ(DownloadToFile(server.Url("/missing"), target).status, DownloadStatus::HttpError);
  EXPECT_EQ(test::ReadFileBytes(target), "hello\nworld\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  EXPECT_FALSE(DownloadToFile(server.Url("/page.txt"), (folder / "no/such/folder/x").string()).ok());
}

}  // namespace
}  // namespace tavlin
