// Two instances of the program saving one document at once, each a process of its own
// (forked), driven step by step through pipes so that each race runs the same way every
// time: every message box of an instance comes to this process, which answers it, and an
// instance that waits for another's save says so. The end is always one saved file that
// is exactly one instance's document, and a question or a message to the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "platform/replacing_path.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// What an instance says: its document's bytes once opened, a message box, that it waits
// for another save, the result of its save. What it is told: save, and the answers.
enum Kind : char {
  kOpened = 'o',
  kAsked = 'q',
  kWaiting = 'w',
  kSaved = 'r',
  kSave = 's',
  kFirstButton = 'y',
  kSecondButton = 'n'
};

struct Message {
  char kind = 0;
  std::string text;
};

// Long enough for a loaded machine; only a broken save ever reaches it.
constexpr int kPatienceMs = 120'000;

bool WriteAll(int descriptor, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ReadAll(int descriptor, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, kPatienceMs) <= 0) return false;
    const ssize_t got = ::read(descriptor, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void SendMessage(int descriptor, char kind, const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size());
  if (!WriteAll(descriptor, &kind, 1) || !WriteAll(descriptor, &size, sizeof size) ||
      !WriteAll(descriptor, text.data(), text.size())) {
    ::_exit(3);  // the test is gone
  }
}

// The instance's side: its message boxes ask the test.
class PipePrompter : public Prompter {
 public:
  PipePrompter(int in, int out) : in_(in), out_(out) {}
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon) override {
    SendMessage(out_, kAsked, std::string(text));
    char answer = 0;
    if (!ReadAll(in_, &answer, 1)) ::_exit(3);
    if (answer == kFirstButton) return FirstButtonOf(buttons);
    return buttons == PromptButtons::OkCancel ? PromptAnswer::Cancel : PromptAnswer::No;
  }

 private:
  int in_, out_;
};

// The instance's progress window: it tells the test when it starts waiting.
class PipeProgress : public Progress {
 public:
  explicit PipeProgress(int out) : out_(out) {}
  void SetStatus(std::string_view) override {}
  void SetRange(int, int) override {}
  void SetStep(int) override {}
  int SetPos(int) override { return 0; }
  int StepIt() override { return 0; }
  bool CheckCancel() override {
    if (!told_) SendMessage(out_, kWaiting, "");
    told_ = true;
    return false;
  }

 private:
  int out_;
  bool told_ = false;
};

// One instance: opens the document, makes its title its own, says so with the bytes a save
// writes, saves when told and says how that ended.
[[noreturn]] void RunInstance(const fs::path& path, const std::string& title, int in, int out) {
  PipePrompter prompts(in, out);
  COptions options;
  HeadlessDocumentHost host(DataServices(prompts, options));
  host.Services().SetProgressFactory([out] { return std::make_unique<PipeProgress>(out); });
  CTavlinDoc doc(host);
  if (!doc.OnOpenDocument(path.string())) ::_exit(2);
  doc.Page.Options.TitleString = title;
  doc.SetModifiedFlag(true);
  std::string bytes;
  {
    CArchive ar = CArchive::ForStoring(bytes, doc.Services());
    doc.Serialize(ar);
  }
  SendMessage(out, kOpened, bytes);
  char order = 0;
  if (!ReadAll(in, &order, 1) || order != kSave) ::_exit(2);
  SendMessage(out, kSaved, doc.DoSave() ? "1" : "0");
  ::_exit(0);
}

// The test's side of one instance.
class Instance {
 public:
  Instance(const fs::path& path, const std::string& title) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      RunInstance(path, title, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = fromChild[0];
    out_ = toChild[1];
    const Message opened = Next();
    if (opened.kind == kOpened) bytes_ = opened.text;
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(in_);
    ::close(out_);
  }

  bool IsOpen() const { return !bytes_.empty(); }
  // The bytes its save writes.
  const std::string& bytes() const { return bytes_; }
  int input() const { return in_; }

  void Tell(char what) const { ASSERT_TRUE(WriteAll(out_, &what, 1)); }
  Message Next() const {
    Message message;
    uint32_t size = 0;
    if (!ReadAll(in_, &message.kind, 1) || !ReadAll(in_, &size, sizeof size)) return {};
    message.text.resize(size);
    if (!ReadAll(in_, message.text.data(), size)) return {};
    return message;
  }
  // The text of the message box it shows next; empty when it shows none.
  std::string NextQuestion() const {
    const Message message = Next();
    return message.kind == kAsked ? message.text : std::string();
  }
  // Whether its save ended with success; it is gone afterwards.
  bool SaveResult() {
    const Message message = Next();
    const bool exited = Exited();
    return message.kind == kSaved && message.text == "1" && exited;
  }
  // Whether the process ended well (it exits right after saying how the save ended).
  bool Exited() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string bytes_;
};

// A document of a page with a title only: it opens without questions.
fs::path MakeDocument(const fs::path& folder) {
  const fs::path path = folder / "shared.tvl";
  test::WriteFileBytes(path,
                       "!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n<Page>\r\n<Options>\r\n"
                       "   TitleString = original\r\n</Options>\r\n</Page>\r\n</Document>\r\n");
  return path;
}

std::string ChangedQuestion(const fs::path& path) {
  return "The file " + path.string() +
         " has been changed on disk since it was opened or last saved.\nDo you want to replace it?";
}

std::string BusyMessage(const fs::path& path) {
  return "The file " + path.string() +
         " is being saved by another instance of Tavlin.\nThis document was not saved; save it again when that save "
         "has finished.";
}

// B looks at the file and asks a question of its own (the file is read-only) before
// writing; A saves while B's question is open. B then finds A's file and asks before it
// replaces it: No leaves A's file, Yes puts B's in its place. Never do both succeed unasked.
TEST(DocumentSaveRace, ASaveWhileAnotherAsksIsFoundBeforeTheOtherWrites) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "B replaces A's file" : "B keeps A's file");
    test::TempDir temp;
    const fs::path path = MakeDocument(temp.path());
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string readOnly = "The file " + path.string() + " is read-only.\nDo you want to replace it anyway?";
    Instance a(path, "A"), b(path, "B");
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());

    b.Tell(kSave);
    ASSERT_EQ(b.NextQuestion(), readOnly);
    a.Tell(kSave);
    ASSERT_EQ(a.NextQuestion(), readOnly);
    a.Tell(kFirstButton);
    EXPECT_TRUE(a.SaveResult());
    EXPECT_EQ(test::ReadFileBytes(path), a.bytes());

    b.Tell(kFirstButton);  // B's read-only question: replace it
    ASSERT_EQ(b.NextQuestion(), ChangedQuestion(path));
    b.Tell(replace ? kFirstButton : kSecondButton);
    EXPECT_EQ(b.SaveResult(), replace);
    EXPECT_EQ(test::ReadFileBytes(path), replace ? b.bytes() : a.bytes());
    EXPECT_EQ(test::FolderEntries(temp.path()), std::vector<std::string>{"shared.tvl"});
  }
}

// How each instance's save ended, and the message boxes it showed meanwhile.
struct SaveOutcome {
  std::vector<std::string> shown;
  bool ended = false;
  bool saved = false;
};

// Runs both saves to their end, answering every message box with `answer`.
std::vector<SaveOutcome> RunToTheEnd(const std::vector<Instance*>& instances, char answer) {
  std::vector<SaveOutcome> outcomes(instances.size());
  for (;;) {
    std::vector<pollfd> ready;
    for (size_t k = 0; k < instances.size(); ++k) {
      ready.push_back({outcomes[k].ended ? -1 : instances[k]->input(), POLLIN, 0});
    }
    if (std::all_of(outcomes.begin(), outcomes.end(), [](const SaveOutcome& o) { return o.ended; }) ||
        ::poll(ready.data(), ready.size(), kPatienceMs) <= 0) {
      return outcomes;
    }
    for (size_t k = 0; k < instances.size(); ++k) {
      if (ready[k].revents == 0) continue;
      const Message message = instances[k]->Next();
      if (message.kind == kAsked) {
        outcomes[k].shown.push_back(message.text);
        instances[k]->Tell(answer);
      } else if (message.kind != kWaiting) {
        outcomes[k].ended = true;
        const bool exited = instances[k]->Exited();
        outcomes[k].saved = message.kind == kSaved && message.text == "1" && exited;
      }
    }
  }
}

// Both instances save while a third writer holds the file's lock: both wait, then take
// turns. One saves without a word; the other finds its file and asks (here No), or, when
// its wait ran out first on a loaded machine, says the file is being saved.
TEST(DocumentSaveRace, TwoSavesWaitingForTheLockTakeTurns) {
  test::TempDir temp;
  const fs::path path = MakeDocument(temp.path());
  Instance a(path, "A"), b(path, "B");
  ASSERT_TRUE(a.IsOpen() && b.IsOpen());
  ReplaceLock held;
  ASSERT_EQ(held.TryTake(path), ReplaceLock::State::Held);
  a.Tell(kSave);
  b.Tell(kSave);
  ASSERT_EQ(a.Next().kind, kWaiting);
  ASSERT_EQ(b.Next().kind, kWaiting);
  held.Release();

  const std::vector<SaveOutcome> outcomes = RunToTheEnd({&a, &b}, kSecondButton);
  ASSERT_TRUE(outcomes[0].ended && outcomes[1].ended);
  ASSERT_NE(outcomes[0].saved, outcomes[1].saved);
  const size_t winner = outcomes[0].saved ? 0 : 1;
  EXPECT_TRUE(outcomes[winner].shown.empty());
  const std::vector<std::string>& told = outcomes[1 - winner].shown;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0] == ChangedQuestion(path) || told[0] == BusyMessage(path)) << told[0];
  EXPECT_EQ(test::ReadFileBytes(path), (winner == 0 ? a : b).bytes());
  EXPECT_EQ(test::FolderEntries(temp.path()), std::vector<std::string>{"shared.tvl"});
}

// Another writer holds the lock for longer than a save may wait: the save gives up with a
// message, and the file stays as that writer left it.
TEST(DocumentSaveRace, ASaveThatCannotGetTheLockSaysSo) {
  test::TempDir temp;
  const fs::path path = MakeDocument(temp.path());
  const std::string before = test::ReadFileBytes(path);
  Instance b(path, "B");
  ASSERT_TRUE(b.IsOpen());
  ReplaceLock held;
  ASSERT_EQ(held.TryTake(path), ReplaceLock::State::Held);
  b.Tell(kSave);
  ASSERT_EQ(b.Next().kind, kWaiting);
  const std::vector<SaveOutcome> outcomes = RunToTheEnd({&b}, kFirstButton);
  ASSERT_TRUE(outcomes[0].ended);
  EXPECT_FALSE(outcomes[0].saved);
  EXPECT_EQ(outcomes[0].shown, std::vector<std::string>{BusyMessage(path)});
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

}  // namespace
}  // namespace tavlin
