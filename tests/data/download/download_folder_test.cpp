// Names in a download folder that other downloads fill at the same time: the names of the
// record and of its lock file are reserved, names are claimed before the bytes come and
// their placeholders go when nothing comes, the record keeps every writer's lines, and two
// processes downloading into one folder at once.
#include "data/download/download_folder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "data/download/vo_download.h"
#include "data/services.h"
#include "platform/replacing_path.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a folder's record, sorted.
std::vector<std::string> RecordLines(const fs::path& folder) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : test::ReadFileBytes(folder / kDownloadOriginsFile)) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(DownloadFolder, TheRecordsNameIsReservedInEveryCase) {
  const struct {
    const char* name;
    bool reserved;
  } cases[] = {{".tavlin-origins", true},           {".TAVLIN-ORIGINS", true},
               {".Tavlin-Origins", true},           {".tavlin-origins_2", false},
               {"tavlin-origins", false},           {".tavlin-origins.cdf", false},
               {".tavlin-origin", false},           {"", false},
               {"..tavlin-origins.~tvllock", true}, {"..TAVLIN-ORIGINS.~TVLLOCK", true},
               {".tavlin-origins.~tvllock", false}, {"..tavlin-origins_2.~tvllock", false}};
  for (const auto& c : cases) EXPECT_EQ(IsReservedDownloadName(c.name), c.reserved) << c.name;

  const struct {
    const char* name;
    int number;
    const char* numbered;
  } numbers[] = {{"data.cdf", 1, "data.cdf"},
                 {"data.cdf", 2, "data_2.cdf"},
                 {"data", 3, "data_3"},
                 {"a.b.txt", 2, "a.b_2.txt"},
                 {".tavlin-origins", 2, ".tavlin-origins_2"}};
  for (const auto& c : numbers) EXPECT_EQ(NumberedFileName(c.name, c.number), c.numbered) << c.name;
}

// A URL that ends in a name one of our writers owns (the record, its lock, a document's
// lock file, a temporary of a save) downloads under a visible name of its own, also in a
// folder without a record yet. The record written after it stays the record, and a save
// beside the files two days later, which takes its lock and clears stale temporaries,
// leaves every downloaded file as it came.
TEST(DownloadFolder, AnAddressNeverNamesAFileOurWritersOwn) {
  test::TempDir folder;
  DownloadFolder downloads(folder.path().string());
  const struct {
    const char* url;
    const char* name;
  } cases[] = {{"http://host/a/.tavlin-origins", "download.tavlin-origins"},
               {"http://host/b/.TAVLIN-ORIGINS", "download.TAVLIN-ORIGINS"},
               {"http://host/c/%2Etavlin-origins", "download_2.tavlin-origins"},
               {"http://host/d/..tavlin-origins.~tvllock", "download..tavlin-origins.~tvllock"},
               {"http://host/e/.doc.tvl.~tvllock", "download.doc.tvl.~tvllock"},
               {"http://host/f/.data.cdf.~tvlAbC123", "download.data.cdf.~tvlAbC123"}};
  std::vector<std::string> expectedLines;
  for (const auto& c : cases) {
    const ClaimedName claimed = downloads.Claim(c.url);
    EXPECT_EQ(claimed.path, (folder / c.name).string()) << c.url;
    EXPECT_TRUE(claimed.fresh) << c.url;
    test::WriteFileBytes(claimed.path, c.url);
    downloads.Remember(claimed.path, c.url);
    fs::last_write_time(claimed.path, fs::file_time_type::clock::now() - std::chrono::hours(48));
    expectedLines.push_back(std::string(c.name) + "\t" + c.url);
  }
  std::string reason;
  ASSERT_TRUE(ReplaceFileContents(folder / "doc.tvl", "saved", reason)) << reason;
  ASSERT_TRUE(ReplaceFileContents(folder / "data.cdf", "saved", reason)) << reason;
  std::sort(expectedLines.begin(), expectedLines.end());
  EXPECT_EQ(RecordLines(folder.path()), expectedLines);
  for (const auto& c : cases) EXPECT_EQ(test::ReadFileBytes(folder / c.name), c.url);
  std::vector<std::string> expectedEntries{".tavlin-origins", "data.cdf", "doc.tvl"};
  for (const auto& c : cases) expectedEntries.push_back(c.name);
  std::sort(expectedEntries.begin(), expectedEntries.end());
  EXPECT_EQ(FolderEntries(folder.path()), expectedEntries);
}

// A claimed name is a file at once; it goes again when the download is abandoned or the
// batch ends without it, but never once someone else's file took its place.
TEST(DownloadFolder, PlaceholdersHoldNamesUntilTheBytesComeOrNothingDoes) {
  test::TempDir folder;
  test::WriteFileBytes(folder / "data.cdf", "the user's own");
  const std::string url = "http://host/a/data.cdf";
  {
    DownloadFolder downloads(folder.path().string());
    const ClaimedName claimed = downloads.Claim(url);
    EXPECT_EQ(claimed.path, (folder / "data_2.cdf").string());
    EXPECT_TRUE(claimed.fresh);
    EXPECT_EQ(test::ReadFileBytes(claimed.path), "");  // taken before any byte came
    EXPECT_EQ(downloads.Claim("http://host/b/data.cdf").path, (folder / "data_3.cdf").string());
    downloads.Abandon(claimed.path);
    EXPECT_FALSE(fs::exists(claimed.path));
  }  // the batch ends with data_3.cdf neither remembered nor abandoned
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"data.cdf"});

  DownloadFolder downloads(folder.path().string());
  const ClaimedName claimed = downloads.Claim(url);
  ASSERT_EQ(claimed.path, (folder / "data_2.cdf").string());
  // Another program's file renamed over the name, empty as well.
  test::WriteFileBytes(folder / "other", "");
  fs::rename(folder / "other", claimed.path);
  downloads.Abandon(claimed.path);
  EXPECT_TRUE(fs::exists(claimed.path));

  // A kept name is the address's own the next time.
  fs::remove(claimed.path);
  DownloadFolder later(folder.path().string());
  const ClaimedName again = later.Claim(url);
  ASSERT_EQ(again.path, claimed.path);
  test::WriteFileBytes(again.path, "bytes of a");
  later.Remember(again.path, url);
  DownloadFolder next(folder.path().string());
  const ClaimedName found = next.Claim(url);
  EXPECT_EQ(found.path, again.path);
  EXPECT_FALSE(found.fresh);
  next.Abandon(found.path);
  EXPECT_EQ(test::ReadFileBytes(found.path), "bytes of a");
}

TEST(DownloadFolder, AFolderThatTakesNoFileSaysWhy) {
  test::TempDir folder;
  const std::string missing = (folder / "missing").string();
  DownloadFolder downloads(missing);
  const ClaimedName claimed = downloads.Claim("http://host/data.cdf");
  EXPECT_TRUE(claimed.path.empty());
  EXPECT_EQ(claimed.error, "cannot create " + missing + "/data.cdf: No such file or directory");
}

// Two batches into one folder at once (two dialogs, or a reopen beside a download) take
// names of their own and both end up in the record.
TEST(DownloadFolder, BatchesAtOnceTakeDistinctNamesAndKeepEachOthersLines) {
  test::TempDir folder;
  DownloadFolder first(folder.path().string());
  DownloadFolder second(folder.path().string());
  const std::array<std::string, 2> urls = {"http://one/data.cdf", "http://two/data.cdf"};
  const ClaimedName a = first.Claim(urls[0]);
  const ClaimedName b = second.Claim(urls[1]);
  ASSERT_NE(a.path, b.path);
  test::WriteFileBytes(a.path, "one");
  test::WriteFileBytes(b.path, "two");
  first.Remember(a.path, urls[0]);
  second.Remember(b.path, urls[1]);
  EXPECT_EQ(RecordLines(folder.path()),
            (std::vector<std::string>{"data.cdf\thttp://one/data.cdf", "data_2.cdf\thttp://two/data.cdf"}));
}

// Waits, up to the test's patience, until `ready` holds.
template <typename Condition>
bool WaitFor(Condition ready) {
  const auto deadline = Clock::now() + kPatience;
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// --- Two instances of the program downloading into one folder at once -----------------

// Writes one byte to a pipe at its first cancel check: the download's transfer has begun,
// so its file name has been chosen.
class SignallingProgress : public HeadlessProgress {
 public:
  explicit SignallingProgress(int pipe) : pipe_(pipe) {}
  bool CheckCancel() override {
    if (pipe_ >= 0 && ::write(pipe_, "r", 1) == 1) pipe_ = -1;
    return HeadlessProgress::CheckCancel();
  }

 private:
  int pipe_;
};

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    for (int& end : ends) Close(end);
  }
  static void Close(int& end) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  int& read() { return ends[0]; }
  int& write() { return ends[1]; }
};

// Reads what the pipe has, waiting at most until the deadline: true with some bytes,
// false at its end or when nothing came in time (`ended` tells which).
bool ReadSome(int pipe, Clock::time_point deadline, std::string& text, bool* ended = nullptr) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd entry{pipe, POLLIN, 0};
  if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
  char buffer[4096];
  const ssize_t got = ::read(pipe, buffer, sizeof buffer);
  if (ended) *ended = got == 0;
  if (got <= 0) return false;
  text.append(buffer, static_cast<size_t>(got));
  return true;
}

// The child: one program downloading the identifier's files into the folder, from the
// resolver whose address comes through `go`. It writes the local paths it got, one a line,
// then each message it showed after "!", and exits.
[[noreturn]] void RunInstance(int go, const std::string& identifier, const std::string& folder, int ready,
                              int results) {
  std::string resolver;
  bool ended = false;
  const auto deadline = Clock::now() + 2 * kPatience;
  while (ReadSome(go, deadline, resolver, &ended)) {
  }
  if (!ended) ::_exit(2);
  COptions options;
  options.SpaseResolver = resolver;
  ScriptedPrompter prompter;
  DataServices services(prompter, options);
  int made = 0;
  // The first progress window serves the resolver's answer, the second the files.
  services.SetProgressFactory([&] { return std::make_unique<SignallingProgress>(++made == 2 ? ready : -1); });
  std::vector<std::string> paths;
  DownloadSpaseFiles(
      services,
      [&](const std::string&, const std::string&, std::string& chosen) {
        chosen = folder;
        return true;
      },
      identifier, "2008-01-01", "2008-01-02", paths);
  std::string report;
  for (const std::string& path : paths) report += path + "\n";
  for (std::string text : prompter.texts()) {
    std::replace(text.begin(), text.end(), '\n', '|');
    report += "!" + text + "\n";
  }
  const bool sent = ::write(results, report.data(), report.size()) == static_cast<ssize_t>(report.size());
  ::_exit(sent ? 0 : 1);
}

// A child process; one still running when the test ends (an assertion failed) is killed,
// so that no process outlives the test.
struct Instance {
  pid_t pid = -1;
  Pipe go, ready, results;
  std::string report;
  bool ended = false;
  int status = 0;
  ~Instance() { Finish(Clock::now()); }

  // Waits for the report and the end; by the deadline the child is killed.
  void Finish(Clock::time_point deadline) {
    if (pid <= 0) return;
    while (ReadSome(results.read(), deadline, report, &ended)) {
    }
    if (!ended) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
};

TEST(DownloadFolder, TwoProcessesDownloadingIntoOneFolderAtOnce) {
  test::TempDir folder;
  const fs::path record = folder / kDownloadOriginsFile;
  // A child of a process with threads may inherit a lock some thread held (the memory
  // allocator's): the instances are made before the servers' threads start.
  ASSERT_EQ(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()), 1);
  std::array<Instance, 2> instances;
  const std::array<std::string, 2> identifiers = {"spase://one", "spase://two"};
  for (size_t i = 0; i < instances.size(); ++i) {
    Instance& instance = instances[i];
    instance.pid = ::fork();
    ASSERT_GE(instance.pid, 0);
    if (instance.pid == 0) {
      for (Instance& other : instances) {
        for (Pipe* pipe : {&other.go, &other.ready, &other.results}) {
          if (&other != &instance) Pipe::Close(pipe->write());
          if (&other != &instance || pipe != &other.go) Pipe::Close(pipe->read());
        }
      }
      Pipe::Close(instance.go.write());
      RunInstance(instance.go.read(), identifiers[i], folder.path().string(), instance.ready.write(),
                  instance.results.write());
    }
    Pipe::Close(instance.go.read());
    Pipe::Close(instance.ready.write());
    Pipe::Close(instance.results.write());
  }

  // The file server answers nothing until both instances have begun a transfer, so each
  // has chosen its file's name before either file is complete.
  std::mutex mutex;
  std::condition_variable opened;
  bool bothStarted = false;
  test::LocalHttpServer server([&](const std::string& path) {
    std::unique_lock lock(mutex);
    opened.wait_for(lock, kPatience, [&] { return bothStarted; });
    return test::HttpReply{200, "bytes of " + path + (path.find("two") != std::string::npos ? " and more" : "")};
  });
  const std::string port = std::to_string(server.port());
  const auto fileUrl = [&](const char* name) { return "http://127.0.0.1:" + port + "/files/" + name + "/data.cdf"; };
  test::LocalHttpServer resolver([&](const std::string& path) {
    const std::string which = path.find("one") != std::string::npos ? "one" : "two";
    return test::HttpReply{200, "<URL>" + fileUrl(which.c_str()) + "</URL>"};
  });
  for (Instance& instance : instances) {
    const std::string address = resolver.Url("");
    EXPECT_EQ(::write(instance.go.write(), address.data(), address.size()), static_cast<ssize_t>(address.size()));
    Pipe::Close(instance.go.write());
  }

  // Both have chosen a name and wait for their bytes; the record's lock is held meanwhile,
  // so that both must wait for it before they note their files.
  const auto deadline = Clock::now() + kPatience;
  bool bothReady = true;
  for (Instance& instance : instances) {
    std::string signal;
    bothReady = ReadSome(instance.ready.read(), deadline, signal) && bothReady;
  }
  ReplaceLock held;
  ASSERT_EQ(held.TakeWithin(record, kPatience), ReplaceLock::State::Held);
  {
    std::lock_guard lock(mutex);
    bothStarted = true;
  }
  opened.notify_all();
  // Both files are complete: each instance goes on to note its file in the record.
  const std::set<std::string> bytes = {"bytes of /files/one/data.cdf", "bytes of /files/two/data.cdf and more"};
  const bool bothComplete = WaitFor([&] {
    std::set<std::string> found;
    for (const char* name : {"data.cdf", "data_2.cdf"}) {
      std::ifstream in(folder / name, std::ios::binary);
      found.insert(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return found == bytes;
  });
  // A third writer adds its line while they wait: the record is not there yet.
  EXPECT_EQ(ReplaceFileIfUnchanged(record, "user.cdf\thttp://elsewhere/user.cdf\n", DiskStamp()).outcome,
            ReplaceResult::Outcome::Replaced);
  held.Release();
  for (Instance& instance : instances) instance.Finish(deadline + kPatience);

  EXPECT_TRUE(bothReady) << "the instances did not both begin their transfers within 5 s";
  EXPECT_TRUE(bothComplete) << "the instances did not both complete their files within 5 s";
  for (size_t i = 0; i < instances.size(); ++i) {
    const Instance& instance = instances[i];
    EXPECT_TRUE(instance.ended) << "instance " << i << " did not end within its time";
    EXPECT_TRUE(WIFEXITED(instance.status) && WEXITSTATUS(instance.status) == 0) << "instance " << i;
  }
  // Each got a file of its own holding its own bytes, and the record names all three.
  const std::string one = folder.path().string() + "/data.cdf\n";
  const std::string two = folder.path().string() + "/data_2.cdf\n";
  ASSERT_TRUE((instances[0].report == one && instances[1].report == two) ||
              (instances[0].report == two && instances[1].report == one))
      << instances[0].report << "---\n"
      << instances[1].report;
  const bool oneFirst = instances[0].report == one;
  const std::string nameOfOne = oneFirst ? "data.cdf" : "data_2.cdf";
  const std::string nameOfTwo = oneFirst ? "data_2.cdf" : "data.cdf";
  EXPECT_EQ(test::ReadFileBytes(folder / nameOfOne), "bytes of /files/one/data.cdf");
  EXPECT_EQ(test::ReadFileBytes(folder / nameOfTwo), "bytes of /files/two/data.cdf and more");
  std::vector<std::string> expected = {nameOfOne + "\t" + fileUrl("one"), nameOfTwo + "\t" + fileUrl("two"),
                                       "user.cdf\thttp://elsewhere/user.cdf"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(RecordLines(folder.path()), expected);
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{".tavlin-origins", "data.cdf", "data_2.cdf"}));
}

}  // namespace
}  // namespace tavlin
