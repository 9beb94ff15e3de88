// The document's lifecycle headless: a data file opened as a new document through a
// scripted layout dialog, saved, reopened; the questions of the open and save paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/doc_paths.h"
#include "app/tavlin_doc.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Takes documents through open, save and reopen without a window: the host answers for the
// application, scripted ports for its dialogs. Each document test copies the example flatfile pair
// into a temporary folder, builds CTavlinDoc over the fixture's host, and then looks at the
// document, the host and the recorded prompts. Choices and ports have to be in place before the
// open call that uses them. Inside the fixture, prompts and options stand before host because
// members are constructed in declaration order and host is built from both. The last test needs no
// document and checks the path helpers alone.
struct Fixture {
  Fixture() : host(DataServices(prompts, options)) {}
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host;
};

// Puts header and data side by side under one base name and returns the path of the header, the
// half that gets opened. A folder that already exists is fine.
fs::path CopyExampleDay(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : {"mag_day.ffh", "mag_day.ffd"}) {
    fs::copy_file(test::SourcePath("examples/data") / name, folder / name, fs::copy_options::overwrite_existing);
  }
  return folder / "mag_day.ffh";
}

// Copies the values, so the result does not depend on the document afterwards. A field that is
// missing or has no values gives an empty vector.
std::vector<double> ValuesOf(const CTavlinDoc& doc, const std::string& name) {
  const CTavlinField* field = doc.Data.FindField(name);
  if (!field || !field->Values()) return {};
  return std::vector<double>(field->Values(), field->Values() + field->DataPoints);
}

TEST(DocumentLifecycle, DataFileOpensAsNewDocumentSavesAndReopensWithTheSameValues) {
  test::TempDir temp;
  const fs::path data = CopyExampleDay(temp / "day");
  Fixture f;
  // The counter supplies the number in the title, so 7 becomes "Document7", while the path is
  // taken from the data file.
  f.host.SetDocumentCounter(7);
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnOpenDocument(data.string()));
  EXPECT_EQ(doc.GetTitle(), "Document7");
  EXPECT_EQ(doc.GetPathName(), (temp / "day" / "mag_day.tvl").string());
  ASSERT_EQ(doc.Page.Panels.size(), 3u);  // BX, BY, BZ against TIME
  EXPECT_EQ(doc.Page.Options.TitleString, "%name");
  EXPECT_EQ(doc.Page.Options.MajorTickDiv, 4);
  // Nothing has been saved yet, so a document made from a data file starts out modified.
  EXPECT_TRUE(doc.IsModified());
  const CTavlinTrace& trace = *doc.Page.Panels[1]->Traces.front();
  EXPECT_EQ(trace.DataNameX, "TIME");
  EXPECT_EQ(trace.DataNameY, "BY");
  EXPECT_EQ(trace.FirstPoint, 0);
  // A thousand records first, then the window the X axis's rounded range covers.
  EXPECT_GE(trace.LastPoint, 1000);
  // Far below the 83700 records loaded: the first view shows the start of the day, not all of it.
  EXPECT_LT(trace.LastPoint, 1200);
  EXPECT_EQ(doc.Data.Data.front()->RecordCount, 83700);

  const fs::path saved = temp / "out" / "day.tvl";
  fs::create_directories(saved.parent_path());
  ASSERT_TRUE(doc.OnSaveDocument(saved.string()));
  EXPECT_FALSE(doc.IsModified());

  CTavlinDoc reopened(f.host);
  ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
  EXPECT_EQ(reopened.GetTitle(), "day.tvl");
  ASSERT_EQ(reopened.Page.Panels.size(), 3u);
  // Exact equality of doubles: saving and reopening may not round any value.
  for (const char* name : {"TIME", "BX", "BY", "BZ"}) EXPECT_EQ(ValuesOf(reopened, name), ValuesOf(doc, name)) << name;
  for (size_t i = 0; i < 3; ++i) {
    const CTavlinPanel& before = *doc.Page.Panels[i];
    const CTavlinPanel& after = *reopened.Page.Panels[i];
    EXPECT_EQ(after.XAxis.Min, before.XAxis.Min);
    EXPECT_EQ(after.XAxis.Max, before.XAxis.Max);
    EXPECT_EQ(after.Traces.front()->DataNameY, before.Traces.front()->DataNameY);
    EXPECT_EQ(after.Traces.front()->LastPoint, before.Traces.front()->LastPoint);
  }
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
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
  // Adds a panel and then returns false, the dialog's cancel, so the session's work must be thrown
  // away along with the data sets.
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

TEST(DocumentLifecycle, PathWithoutExtensionFindsTheFlatfileBesideIt) {
  test::TempDir temp;
  CopyExampleDay(temp.path());
  Fixture f;
  CTavlinDoc doc(f.host);
  EXPECT_TRUE(doc.OnOpenDocument((temp / "mag_day").string()));
  EXPECT_EQ(doc.GetPathName(), (temp / "mag_day.tvl").string());
  CTavlinDoc none(f.host);
  // With no file to find, the open fails quietly; the check below covers both documents.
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
  // The cancelled attempt above had no choice queued. It did not use up the number either, since
  // this document still becomes Document3.
  f.host.dataFileChoices.push_back({data.string()});
  CTavlinDoc doc(f.host);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetTitle(), "Document3");
  EXPECT_EQ(doc.GetPathName(), "Document3.tvl");
  EXPECT_EQ(doc.Untitled, 1);
  EXPECT_EQ(f.host.documentText, "Document3.tvl");
  EXPECT_EQ(f.host.dataFileText, data.string());
}

TEST(DocumentPaths, ExtensionComesFromTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* extension;
    const char* document;
  };
  // A dot counts only after the last slash or backslash. Without an extension the path comes back
  // unchanged; otherwise only the last part is replaced, so a.b.c becomes a.b.tvl.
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
  // The comparison ignores case, and in the second path .tvl.d belongs to a folder.
  EXPECT_TRUE(IsDocumentExtension("x.TvL"));
  EXPECT_FALSE(IsDocumentExtension("x.tvl.d/y"));
}

}  // namespace
}  // namespace tavlin
