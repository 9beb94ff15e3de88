// The document's lifecycle headless: a data file opened as a new document through a
// scripted layout dialog (or refused before it), saved, reopened; the questions of the open
// and save paths.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/doc_paths.h"
#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using test::CopyExampleDay;
using test::FolderEntries;
using test::ValuesOf;

using Fixture = test::DocHost;

TEST(DocumentLifecycle, DataFileOpensAsNewDocumentSavesAndReopensWithTheSameValues) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "day");
  Fixture f;
  f.host.SetDocumentCounter(7);
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  EXPECT_EQ(doc.GetTitle(), "Document7");
  EXPECT_EQ(doc.GetPathName(), (temp / "day" / "mag_day.tvl").string());
  ASSERT_EQ(doc.Page.Panels.size(), 3u);  // BX, BY, BZ against TIME
  EXPECT_EQ(doc.Page.Options.TitleString, "%name");
  EXPECT_EQ(doc.Page.Options.MajorTickDiv, 4);
  EXPECT_TRUE(doc.IsModified());
  const CTavlinTrace& trace = *doc.Page.Panels[1]->Traces.front();
  EXPECT_EQ(trace.DataNameX, "TIME");
  EXPECT_EQ(trace.DataNameY, "BY");
  EXPECT_EQ(trace.FirstPoint, 0);
  // A thousand records first, then the window the X axis's rounded range covers.
  EXPECT_GE(trace.LastPoint, 1000);
  EXPECT_LT(trace.LastPoint, 1200);
  EXPECT_EQ(doc.Data.Data.front()->RecordCount, 83700);
  // Saved under the name taken from its data file, the document and its window are named
  // after that file (the save question then names it too).
  ASSERT_TRUE(doc.DoSave());
  EXPECT_EQ(doc.GetTitle(), "mag_day.tvl");
  EXPECT_EQ(f.host.shownTitle, "mag_day.tvl");
  doc.SetModifiedFlag(true);

  const fs::path saved = temp / "out" / "day.tvl";
  fs::create_directories(saved.parent_path());
  ASSERT_TRUE(doc.OnSaveDocument(saved.string()));
  EXPECT_FALSE(doc.IsModified());

  CTavlinDoc reopened(f.host);
  ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
  EXPECT_EQ(reopened.GetTitle(), "day.tvl");
  ASSERT_EQ(reopened.Page.Panels.size(), 3u);
  for (const char* name : {"TIME", "BX", "BY", "BZ"}) EXPECT_EQ(ValuesOf(reopened, name), ValuesOf(doc, name)) << name;
  for (size_t i = 0; i < 3; ++i) {
    const CTavlinPanel& before = *doc.Page.Panels[i];
    const CTavlinPanel& after = *reopened.Page.Panels[i];
    EXPECT_EQ(after.XAxis.Min, before.XAxis.Min);
    EXPECT_EQ(after.XAxis.Max, before.XAxis.Max);
    EXPECT_EQ(after.Traces.front()->DataNameY, before.Traces.front()->DataNameY);
    EXPECT_EQ(after.Traces.front()->LastPoint, before.Traces.front()->LastPoint);
  }
  EXPECT_TRUE(f.prompts.asked().empty()) << f.prompts.texts().front();

  // Write, read, write: the same bytes.
  const fs::path again = temp / "out" / "again.tvl";
  ASSERT_TRUE(reopened.OnSaveDocument(again.string()));
  EXPECT_EQ(test::ReadFileBytes(again), test::ReadFileBytes(saved));
}

TEST(DocumentLifecycle, CancelledLayoutDropsTheDataSets) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp.path());
  Fixture f;
  ScriptedLayoutPort cancel([](LayoutSession& session) {
    session.panels.push_back(std::make_unique<CTavlinPanel>());
    return false;
  });
  f.host.SetLayoutPort(cancel);
  CTavlinDoc doc(f.host);
  EXPECT_FALSE(doc.OnOpenDocument(data.string()));
  EXPECT_TRUE(doc.Data.Data.empty());
  EXPECT_TRUE(doc.Page.Panels.empty());
  EXPECT_EQ(cancel.runs(), 1);
}

// A CDF whose record-varying variables hold no record (a mission's skeleton, constants
// only) is refused as it is opened, by File > Open or File > New: the reader says so before
// any layout dialog offers constants that could plot nothing.
TEST(DocumentLifecycle, ACdfWithoutRecordsIsRefusedBeforeTheLayout) {
  test::TempDir temp;
  const fs::path skeleton = test::WriteCdfCase(temp, "skeleton.cdf", test::SkeletonFile());
  for (const bool fromNew : {false, true}) {
    SCOPED_TRACE(fromNew ? "File > New" : "File > Open");
    Fixture f;
    ScriptedLayoutPort layout(&ScriptedLayoutPort::OnePanelPerField);
    f.host.SetLayoutPort(layout);
    CTavlinDoc doc(f.host);
    if (fromNew) f.host.dataFileChoices.push_back({skeleton.string()});
    EXPECT_FALSE(fromNew ? doc.OnNewDocument() : doc.OnOpenDocument(skeleton.string()));
    EXPECT_EQ(layout.runs(), 0);
    EXPECT_EQ(f.prompts.texts(),
              (std::vector<std::string>{"File contains no data records.", "Unable to get column names"}));
    EXPECT_TRUE(doc.Page.Panels.empty());
  }
}

TEST(DocumentLifecycle, PathWithoutExtensionFindsTheFlatfileBesideIt) {
  test::TempDir temp;
  CopyExampleDay(temp.path());
  Fixture f;
  CTavlinDoc doc(f.host);
  EXPECT_TRUE(doc.OnOpenDocument((temp / "mag_day").string()));
  EXPECT_EQ(doc.GetPathName(), (temp / "mag_day.tvl").string());
  CTavlinDoc none(f.host);
  EXPECT_FALSE(none.OnOpenDocument((temp / "absent").string()));
  EXPECT_TRUE(f.prompts.asked().empty());
}

TEST(DocumentLifecycle, NewDocumentFromChosenFiles) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp.path());
  Fixture f;
  f.host.SetDocumentCounter(3);
  {
    CTavlinDoc cancelled(f.host);
    EXPECT_FALSE(cancelled.OnNewDocument());  // the chooser was cancelled
  }
  f.host.dataFileChoices.push_back({data.string()});
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetTitle(), "Document3");
  EXPECT_EQ(doc.GetPathName(), "Document3.tvl");
  EXPECT_EQ(doc.Untitled, 1);
  EXPECT_EQ(f.host.documentText, "Document3.tvl");
  EXPECT_EQ(f.host.dataFileText, data.string());

  f.host.dataFileChoices.push_back({data.string(), data.string()});
  f.host.fileListAnswers.push_back(false);  // two files: the list must be confirmed
  CTavlinDoc declined(f.host);
  EXPECT_FALSE(declined.OnNewDocument());
  CTavlinDoc internal(f.host);
  internal.InternalData = 1;  // analysis results fill it afterwards
  EXPECT_TRUE(internal.OnNewDocument());
  EXPECT_TRUE(internal.Page.Panels.empty());
}

// Keeps writes of this process under a size limit while it lives: a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(DocumentSave, FailedSaveLeavesThePreviousFileByteForByte) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "data");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  const fs::path target = temp / "day.tvl";
  const std::string previous = "the previous document\r\n";
  test::WriteFileBytes(target, previous);
  {
    const FileSizeLimit full(4096);  // the document is larger
    EXPECT_FALSE(doc.OnSaveDocument(target.string()));
  }
  EXPECT_EQ(test::ReadFileBytes(target), previous);
  EXPECT_EQ(FolderEntries(temp.path()), (std::vector<std::string>{"data", "day.tvl"}));  // no temporary left
  ASSERT_EQ(f.prompts.texts().size(), 1u);
  EXPECT_TRUE(f.prompts.texts()[0].starts_with("Unable to save the document " + target.string()))
      << f.prompts.texts()[0];
  EXPECT_TRUE(doc.IsModified());

  EXPECT_FALSE(doc.OnSaveDocument((temp / "no-such-folder" / "day.tvl").string()));
  EXPECT_TRUE(doc.OnSaveDocument(target.string()));
  EXPECT_NE(test::ReadFileBytes(target), previous);
  EXPECT_FALSE(doc.IsModified());
}

// Takes away the folder's room for new files while it lives: its write permission, and for
// root, whom that does not stop, a read-only bind mount of the folder over itself.
class FolderWithoutNewFiles {
 public:
  explicit FolderWithoutNewFiles(const fs::path& folder) : folder_(folder) {
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (::access(folder.c_str(), W_OK) != 0) return;
    mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      ::umount(folder.c_str());
      mounted_ = false;
    }
  }
  ~FolderWithoutNewFiles() {
    if (mounted_) ::umount(folder_.c_str());
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  }
  bool TakesNoNewFiles() const { return ::access(folder_.c_str(), W_OK) != 0; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// A folder that takes no new files takes neither the save's lock file nor its temporary
// file: the save says why in one message, and the file stays as it was.
TEST(DocumentSave, AFolderThatTakesNoNewFilesSaysWhy) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "data");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  fs::create_directory(temp / "shut");
  const fs::path target = temp / "shut" / "day.tvl";
  ASSERT_TRUE(doc.OnSaveDocument(target.string()));
  const std::string before = test::ReadFileBytes(target);
  doc.Page.Options.TitleString = "changed";
  {
    const FolderWithoutNewFiles shut(temp / "shut");
    if (!shut.TakesNoNewFiles()) GTEST_SKIP() << "no folder can be shut here";
    EXPECT_FALSE(doc.OnSaveDocument(target.string()));
  }
  ASSERT_EQ(f.prompts.texts().size(), 1u);
  const std::string prefix = "Unable to save the document " + target.string() + ":\n";
  EXPECT_TRUE(f.prompts.texts()[0].starts_with(prefix) && f.prompts.texts()[0].size() > prefix.size())
      << f.prompts.texts()[0];
  EXPECT_EQ(test::ReadFileBytes(target), before);
  EXPECT_EQ(FolderEntries(temp / "shut"), std::vector<std::string>{"day.tvl"});
}

// A name near the longest the folder allows still saves (the temporary name is a short
// one of its own); a symbolic link stays a link to the file it names, which gets the new
// document; a read-only file is replaced only when the user agrees, and stays read-only.
TEST(DocumentSave, LongNamesLinksAndReadOnlyFiles) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "data");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));

  for (const size_t length : {size_t{248}, size_t{255}}) {
    const fs::path longName = temp / (std::string(length - 4, 'd') + ".tvl");
    EXPECT_TRUE(doc.OnSaveDocument(longName.string())) << length;
    EXPECT_TRUE(fs::exists(longName)) << length;
    fs::remove(longName);
  }
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"data"});

  fs::create_directory(temp / "real");
  test::WriteFileBytes(temp / "real" / "day.tvl", "the previous document");
  fs::create_symlink("real/day.tvl", temp / "link.tvl");
  ASSERT_TRUE(doc.OnSaveDocument((temp / "link.tvl").string()));
  EXPECT_TRUE(fs::is_symlink(temp / "link.tvl"));
  EXPECT_TRUE(test::ReadFileBytes(temp / "real" / "day.tvl").starts_with("!Tavlin"))
      << test::ReadFileBytes(temp / "real" / "day.tvl").substr(0, 40);
  EXPECT_EQ(FolderEntries(temp / "real"), std::vector<std::string>{"day.tvl"});

  const fs::path readOnly = temp / "read_only.tvl";
  test::WriteFileBytes(readOnly, "kept");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  f.prompts.Clear();
  f.prompts.QueueAnswer(PromptAnswer::No);
  EXPECT_FALSE(doc.OnSaveDocument(readOnly.string()));
  EXPECT_EQ(test::ReadFileBytes(readOnly), "kept");
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"The file " + readOnly.string() +
                                                        " is read-only.\nDo you want to replace it anyway?"});
  f.prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_TRUE(doc.OnSaveDocument(readOnly.string()));
  EXPECT_NE(test::ReadFileBytes(readOnly), "kept");
  EXPECT_EQ(fs::status(readOnly).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Two instances with one document: the second save asks before it replaces what the first
// wrote since it was opened; a save of one's own changes asks nothing.
TEST(DocumentSave, AFileChangedOnDiskSinceItWasReadIsReplacedOnlyWhenTheUserAgrees) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp.path());
  const fs::path path = temp / "day.tvl";
  {
    Fixture f;
    CTavlinDoc maker(f.host);
    ASSERT_TRUE(maker.OnOpenDocument(data.string()));
    ASSERT_TRUE(maker.OnSaveDocument(path.string()));
  }
  Fixture f;
  CTavlinDoc first(f.host), second(f.host);
  ASSERT_TRUE(first.OnOpenDocument(path.string()));
  ASSERT_TRUE(second.OnOpenDocument(path.string()));
  first.SetModifiedFlag(true);
  second.SetModifiedFlag(true);
  EXPECT_TRUE(second.DoSave());
  EXPECT_TRUE(second.DoSave());  // its own save is no change by someone else
  EXPECT_TRUE(f.prompts.texts().empty());
  const std::string secondBytes = test::ReadFileBytes(path);
  const std::string question = "The file " + path.string() +
                               " has been changed on disk since it was opened or last saved.\nDo you want to "
                               "replace it?";
  f.prompts.QueueAnswer(PromptAnswer::No);
  EXPECT_FALSE(first.DoSave());
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{question});
  EXPECT_TRUE(first.IsModified());
  f.prompts.QueueAnswer(PromptAnswer::Yes);
  EXPECT_TRUE(first.DoSave());
  EXPECT_FALSE(first.IsModified());
  f.prompts.Clear();
  EXPECT_TRUE(first.DoSave());  // now the file is its own
  EXPECT_TRUE(f.prompts.texts().empty());
}

// Save As of a name without an extension: the answer to the standard-extension question
// decides the file written, and from then on the document is that file: its name, its
// title (which the question on closing names), the path bar, and what every later Save
// writes and asks. No keeps the name as typed, and the next Save asks again.
TEST(DocumentSave, AfterTheExtensionQuestionTheDocumentIsTheFileWritten) {
  struct Case {
    std::vector<PromptAnswer> answers;  // to the extension question, at Save As and the Saves after
    const char* file;                   // the document's file at the end
    std::vector<std::string> entries;   // the folder at the end
  };
  const Case cases[] = {
      {{PromptAnswer::Yes}, "named.tvl", {"day", "named.tvl"}},
      {{PromptAnswer::No, PromptAnswer::No, PromptAnswer::No}, "named", {"day", "named"}},
      {{PromptAnswer::No, PromptAnswer::Yes}, "named.tvl", {"day", "named", "named.tvl"}},
  };
  const std::string question =
      "The file does not have the standard Tavlin extension of \"TVL\".\nWould you like to save it with the "
      "standard extension?";
  for (const Case& c : cases) {
    test::TempDir temp;
    const fs::path data = CopyExampleDay(temp / "day");
    Fixture f;
    CTavlinDoc doc(f.host);
    ASSERT_TRUE(doc.OnOpenDocument(data.string()));
    for (const PromptAnswer answer : c.answers) f.prompts.QueueAnswer(answer);
    f.host.savePaths.push_back((temp / "named").string());
    ASSERT_TRUE(doc.DoSaveAs());
    for (int later = 0; later < 2; ++later) {
      doc.SetModifiedFlag(true);
      ASSERT_TRUE(doc.DoSave());
    }
    const std::string file = (temp / c.file).string();
    EXPECT_EQ(doc.GetPathName(), file) << c.file;
    EXPECT_EQ(doc.GetTitle(), c.file);
    EXPECT_EQ(f.host.shownTitle, c.file);
    EXPECT_EQ(f.host.documentText, file);
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>(c.answers.size(), question)) << c.file;
    EXPECT_EQ(FolderEntries(temp.path()), c.entries) << c.file;
  }
}

// The file the extension was added to is the one the next Save looks at, so a save of it
// by another instance meanwhile is asked about before it is replaced.
TEST(DocumentSave, AFileSavedWithTheStandardExtensionAddedIsWatchedToo) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp.path());
  Fixture f;
  CTavlinDoc first(f.host);
  ASSERT_TRUE(first.OnOpenDocument(data.string()));
  f.host.savePaths.push_back((temp / "named").string());
  ASSERT_TRUE(first.DoSaveAs());  // the extension question: Yes
  const fs::path written = temp / "named.tvl";
  ASSERT_TRUE(fs::exists(written));
  {
    CTavlinDoc second(f.host);
    ASSERT_TRUE(second.OnOpenDocument(written.string()));
    second.SetModifiedFlag(true);
    ASSERT_TRUE(second.DoSave());
  }
  const std::string secondBytes = test::ReadFileBytes(written);
  f.prompts.Clear();
  f.prompts.QueueAnswer(PromptAnswer::No);  // do not replace the other save
  EXPECT_FALSE(first.DoSave());
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"The file " + written.string() +
                                                        " has been changed on disk since it was opened or last "
                                                        "saved.\nDo you want to replace it?"});
  EXPECT_EQ(test::ReadFileBytes(written), secondBytes);
}

// A save clears what a killed save left in its folder a day ago or more, and nothing else.
TEST(DocumentSave, ClearsStaleTemporariesOfOursInItsFolder) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "data");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  const fs::path stale = temp / ".day.tvl.~tvlK1lled";
  test::WriteFileBytes(stale, std::string(1 << 16, 'x'));
  const fs::path young = temp / ".day.tvl.~tvlW0rkin";
  test::WriteFileBytes(young, "another instance is writing it");
  const fs::file_time_type twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(stale, twoDaysAgo);
  ASSERT_TRUE(doc.OnSaveDocument((temp / "day.tvl").string()));
  EXPECT_EQ(FolderEntries(temp.path()), (std::vector<std::string>{".day.tvl.~tvlW0rkin", "data", "day.tvl"}));
}

TEST(DocumentSave, QuestionsBeforeWriting) {
  test::TempDir temp;
  Fixture f;
  CTavlinDoc doc(f.host);
  CTavlinData* data = doc.AppendDataSet("");
  data->RecordCount = 1;
  data->AddFieldWithValues("x", "", 1, std::make_unique<double[]>(1), 1);
  f.prompts.QueueAnswer(PromptAnswer::No);  // internally defined data: do not save
  EXPECT_FALSE(doc.OnSaveDocument((temp / "a.tvl").string()));
  f.prompts.QueueAnswer(PromptAnswer::Yes);
  f.prompts.QueueAnswer(PromptAnswer::Yes);  // the standard extension
  EXPECT_TRUE(doc.OnSaveDocument((temp / "a.txt").string()));
  EXPECT_TRUE(fs::exists(temp / "a.tvl"));
  EXPECT_FALSE(fs::exists(temp / "a.txt"));
  const std::vector<std::string> texts = f.prompts.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0],
            "Some data in the document is interally defined.\nSaving the document without saving the data with "
            "it\ncould make the document invalid.\n\nContinue?");
  EXPECT_EQ(texts[2],
            "The file does not have the standard Tavlin extension of \"TVL\".\nWould you like to save it with the "
            "standard extension?");
  doc.InternalData = 1;
  f.prompts.Clear();
  EXPECT_TRUE(doc.OnSaveDocument((temp / "b.cda").string()));
  EXPECT_TRUE(f.prompts.asked().empty());
  EXPECT_TRUE(fs::exists(temp / "b.cda"));
}

TEST(DocumentPaths, ExtensionComesFromTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* extension;
    const char* document;
  };
  const Case cases[] = {
      {"/data/run.v2/day", "", "/data/run.v2/day"},
      {"/home/u/.cache/day.ffh", "ffh", "/home/u/.cache/day.tvl"},
      {"C:\\x.y\\day", "", "C:\\x.y\\day"},
      {"day.CDA", "CDA", "day.tvl"},
      {"a.b.c", "c", "a.b.tvl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(WithTavlinExtension(c.path), c.document) << c.path;
  }
  EXPECT_TRUE(IsDocumentExtension("x.TvL"));
  EXPECT_FALSE(IsDocumentExtension("x.tvl.d/y"));
}

TEST(DocumentSave, SaveAndSaveAsCommands) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp.path());
  const fs::path other = temp / "mag_day.tvl";
  test::WriteFileBytes(other, "another document");
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  ASSERT_EQ(doc.GetPathName(), other.string());
  f.prompts.QueueAnswer(PromptAnswer::No);  // do not replace the other document
  EXPECT_FALSE(doc.DoSave());
  EXPECT_EQ(f.prompts.texts(),
            std::vector<std::string>{"The file " + other.string() + " already exists.\nDo you want to replace it?"});
  EXPECT_EQ(test::ReadFileBytes(other), "another document");

  // Save As cancelled keeps the untitled state; chosen, it saves and clears it.
  doc.Untitled = 1;
  EXPECT_FALSE(doc.DoSave());
  EXPECT_EQ(doc.Untitled, 1);
  EXPECT_EQ(f.host.proposedSaveNames.back(), (temp / "mag_day").string());
  f.host.savePaths.push_back((temp / "chosen.cda").string());
  EXPECT_TRUE(doc.DoSave());
  EXPECT_EQ(doc.Untitled, 0);
  EXPECT_TRUE(fs::exists(temp / "chosen.cda"));
  EXPECT_EQ(doc.GetPathName(), (temp / "chosen.tvl").string());
  EXPECT_EQ(f.host.documentText, (temp / "chosen.tvl").string());

  // An older .cda: Yes saves it as .tvl, deleting the old file only after the new one was
  // written when asked to; No saves it back into the .cda, and the next Save asks again.
  struct Case {
    std::vector<int> answers;
    bool tvlWritten, cdaKept;
  };
  for (const Case& c :
       {Case{{0}, true, true}, Case{{1}, true, false}, Case{{-1}, false, true}, Case{{-1, 1}, true, false}}) {
    fs::remove(temp / "chosen.tvl");
    CTavlinDoc old(f.host);
    ASSERT_TRUE(old.OnOpenDocument((temp / "chosen.cda").string()));
    ASSERT_EQ(old.GetPathName(), (temp / "chosen.tvl").string());
    old.Page.Options.TitleString = "Saved " + std::to_string(c.answers.size()) + " " + std::to_string(c.answers[0]);
    for (const int answer : c.answers) {
      f.host.cdaAnswers.push_back(answer);
      EXPECT_TRUE(old.DoSave());
    }
    EXPECT_TRUE(f.host.cdaAnswers.empty());
    EXPECT_EQ(fs::exists(temp / "chosen.tvl"), c.tvlWritten) << c.answers.size() << c.answers[0];
    EXPECT_EQ(fs::exists(temp / "chosen.cda"), c.cdaKept) << c.answers.size() << c.answers[0];
    const fs::path written = temp / (c.tvlWritten ? "chosen.tvl" : "chosen.cda");
    EXPECT_NE(test::ReadFileBytes(written).find(old.Page.Options.TitleString), std::string::npos);
    if (!c.cdaKept) fs::copy_file(temp / "chosen.tvl", temp / "chosen.cda");  // for the next case
  }
}

// A document copied with its data reads the copy beside it; Save As names the data by the
// full path it was saved with while that file is there, and keeps the copy otherwise.
TEST(DocumentSave, SaveAsTakesBackTheSavedDataLocationWhileItExists) {
  test::TempDir temp;
  Fixture f;
  {
    CTavlinDoc original(f.host);
    ASSERT_TRUE(original.OnOpenDocument(CopyExampleDay(temp / "A").string()));
    ASSERT_TRUE(original.OnSaveDocument((temp / "A" / "doc.tvl").string()));
  }
  fs::copy(temp / "A", temp / "B");
  for (const bool originalKept : {true, false}) {
    if (!originalKept) fs::remove_all(temp / "A");
    CTavlinDoc copy(f.host);
    ASSERT_TRUE(copy.OnOpenDocument((temp / "B" / "doc.tvl").string()));
    CTavlinData& data = *copy.Data.Data.front();
    ASSERT_EQ(data.DataPath, (temp / "B" / "mag_day.ffh").string());
    f.host.savePaths.push_back((temp / "B" / "new.tvl").string());
    ASSERT_TRUE(copy.DoSaveAs());
    EXPECT_EQ(data.DataPath, (temp / (originalKept ? "A" : "B") / "mag_day.ffh").string()) << originalKept;
  }
}

TEST(DocumentOpen, OlderPanelsGetAGridPlaceAndQuestionsComeInOrder) {
  test::TempDir temp;
  std::string text = "!Tavlin version=\"1.0\"\r\n<Document>\r\n   Version =  4.09\r\n";
  for (int i = 0; i < 2; ++i) text += "<Apply>\r\n   Type = 1\r\n   X = x\r\n   Y = y\r\n   Z = z\r\n</Apply>\r\n";
  text += "<Program>\r\na = 1\r\n</Program>\r\n<Page>\r\n<Options>\r\n   GraphCols = 2\r\n</Options>\r\n";
  for (int i = 0; i < 5; ++i) text += "<Panel>\r\n</Panel>\r\n";
  text += "</Page>\r\n</Document>\r\n";
  test::WriteFileBytes(temp / "old.tvl", text);
  Fixture f;
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument((temp / "old.tvl").string()));
  EXPECT_EQ(f.prompts.texts(),
            (std::vector<std::string>{"Note: Transformations have been applied to data.\nReapply now?",
                                      "Run stored programs?"}));
  std::vector<std::pair<int, int>> places;
  for (const auto& panel : doc.Page.Panels) places.emplace_back(panel->Row, panel->Column);
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}}));
}

}  // namespace
}  // namespace tavlin
