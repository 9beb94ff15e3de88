// The document's commands: adding and replacing data files, saving with data, themes.
#include "app/document/doc_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Drives the document's commands with scripted answers in place of dialogs: sessions for the data
// file list, paths for themes, portions for saving with data. A test opens the example day, queues
// the answers, runs one command and then checks document, options, prompts and host. Answers must
// be queued before the command, because it asks for them while running. OpenDay clears the
// modified flag and the prompts, so whatever shows up later comes from the command under test. The
// session tests at the start work on a bare CTavlinDataset and need no document.
struct Fixture : test::DocFixture {
  ScriptedCommandPort port;

  // The example day opened as a document: one time panel per field of data set 1.
  void OpenDay(const fs::path& folder) {
    // The csv is not opened here; it lies ready for the tests that add or swap in a second data
    // file.
    for (const char* name : {"mag_day.ffh", "mag_day.ffd", "mag_day.csv"}) {
      fs::copy_file(test::SourcePath("examples/data") / name, folder / name, fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(doc.OnOpenDocument((folder / "mag_day.ffh").string()));
    // Opening a data file leaves the document modified, which would hide whether a command changed
    // it.
    doc.SetModifiedFlag(false);
    prompts.Clear();
  }
  void QueueSession(ScriptedCommandPort::SessionScript script) { port.sessions.push_back(std::move(script)); }
};

// Keeps list order, so the checks cover the order of the entries as well as their numbers.
std::vector<int> Numbers(const CTavlinDataset& data) {
  std::vector<int> numbers;
  for (const auto& item : data.Data) numbers.push_back(item->DataNumber);
  return numbers;
}

TEST(OpenDataSession, NumbersEntriesAndReplacementsFollowTheLinksTheyReplace) {
  CTavlinDataset data;
  for (int number : {1, 2}) {
    data.Data.push_back(std::make_unique<CTavlinData>());
    data.Data.back()->DataNumber = number;
    data.Data.back()->SetDataPath("/d/old" + std::to_string(number) + ".txt");
  }
  // A recognisable setting on the second link, to see whether it is carried over to the file that
  // replaces it.
  data.Data[1]->CreateField("TIME", "s", 0, 0)->TimeFormat = 7;
  OpenDataSession session(data);
  // Takes away number 1. Number 2 moves to index 0, and the next file added gets 3, one above the
  // highest left.
  session.Remove(0);
  CTavlinData* added = session.AddDataFile("/d/new.csv");
  EXPECT_EQ(added->DataNumber, 3);  // a deleted number is not reused below a higher one
  EXPECT_EQ(OpenDataSession::EntryText(*added), "3) new.csv");

  // Index 0 now means the link numbered 2, and the replacement keeps that number, so whatever
  // refers to data set 2 still finds it.
  CTavlinData* replacing = session.ReplaceDataFile(0, "/d/other.lbl");
  EXPECT_EQ(replacing->DataNumber, 2);
  EXPECT_EQ(replacing->FileType, kFileTypeAscii);  // the old link's type, whatever the extension says
  ASSERT_EQ(replacing->Fields.size(), 1u);
  EXPECT_EQ(replacing->Fields[0]->TimeFormat, 7);
  EXPECT_EQ(data.Data.size(), 2u);  // the document's list is untouched until OK

  // Moves the session's result into the document: the replacement first, then the added file.
  session.Commit(data);
  EXPECT_EQ(Numbers(data), (std::vector<int>{2, 3}));
  EXPECT_EQ(data.Data[0]->FileName, "other.lbl");
}

TEST(OpenDataSession, DroppedFilesReplaceFromTheEntryOnAndAddTheRest) {
  CTavlinDataset data;
  for (int number : {1, 2}) {
    data.Data.push_back(std::make_unique<CTavlinData>());
    data.Data.back()->DataNumber = number;
  }
  OpenDataSession session(data);
  // Three files dropped on the first of two entries: a.des replaces number 1, b.des replaces
  // number 2, and c.des has nothing left to replace and is added as number 3.
  session.DropFiles(0, {"/a.des", "/b.des", "/c.des"});
  ASSERT_EQ(session.Items().size(), 3u);
  EXPECT_EQ(session.Items()[0]->FileName, "a.des");
  EXPECT_EQ(session.Items()[1]->DataNumber, 2);
  EXPECT_EQ(session.Items()[2]->DataNumber, 3);
  // No commit: the session frees what it made (the sanitizer checks) and the document keeps its links.
}

TEST(OpenDataFile, AddsAndLoadsANewDataFileThenRescalesWhatTheUserTicked) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  CTavlinTrace& trace = *f.doc.Page.Panels[0]->Traces[0];
  trace.FirstPoint = 90000;  // beyond the data: comes back to the first record
  // The script returns whether the link was made, and true stands for OK.
  f.QueueSession([&](OpenDataSession& s) { return s.AddDataFile((temp / "mag_day.csv").string()) != nullptr; });
  f.port.rescales.push_back({true, false});
  ASSERT_TRUE(OpenDataFile(f.doc, f.port));
  ASSERT_EQ(Numbers(f.doc.Data), (std::vector<int>{1, 2}));
  // Zero means the command has already loaded the new link, not merely listed it.
  EXPECT_EQ(f.doc.Data.Data[1]->NeedsLoad, 0);
  // The csv holds the same day, so both data sets must have equally many records.
  EXPECT_EQ(f.doc.Data.Data[1]->RecordCount, f.doc.Data.Data[0]->RecordCount);
  EXPECT_EQ(trace.FirstPoint, 0);
  // A thousand records, then the axis widened by its margin.
  EXPECT_GE(trace.LastPoint, 1000);
  EXPECT_LT(trace.LastPoint, 1100);
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_TRUE(f.doc.IsViewReady());
  // A lower bound, since how often the view is refreshed on the way does not matter.
  EXPECT_GE(f.host.viewUpdates, 1);
}

TEST(OpenDataFile, AFileThatCannotBeReadIsReportedAndTheDocumentKeepsItsData) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  const int64_t records = f.doc.Data.Data[0]->RecordCount;
  // Adding a link does not look for the file, so the session succeeds and the failure comes when
  // the command loads it.
  f.QueueSession([&](OpenDataSession& s) { return s.AddDataFile((temp / "missing.csv").string()) != nullptr; });
  // True although the file is unreadable: the dialog was accepted, and the failure is told through
  // the prompt.
  ASSERT_TRUE(OpenDataFile(f.doc, f.port));
  const std::vector<std::string> texts = f.prompts.texts();
  // Searched for among all messages, so others may come before or after it.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Unable to get column names from file:\n\tmissing.csv"), texts.end());
  EXPECT_EQ(f.doc.Data.Data[0]->RecordCount, records);
  EXPECT_NE(f.doc.Data.FindField("BX"), nullptr);
  EXPECT_TRUE(f.doc.IsViewReady());
}

TEST(OpenDataFile, CancelLeavesTheDocumentAsItWas) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  // Kept as a pointer to show later that the very same object is still in place, not an equal one
  // loaded again.
  CTavlinData* first = f.doc.Data.Data[0].get();
  f.QueueSession([&](OpenDataSession& s) {
    s.AddDataFile((temp / "mag_day.csv").string());
    s.AddDataFile((temp / "mag_day.csv").string());
    s.Remove(0);
    // False is cancel, given after two additions and a removal, so there are edits to discard.
    return false;
  });
  EXPECT_FALSE(OpenDataFile(f.doc, f.port));
  ASSERT_EQ(f.doc.Data.Data.size(), 1u);
  EXPECT_EQ(f.doc.Data.Data[0].get(), first);
  EXPECT_FALSE(f.doc.IsModified());
}

TEST(OpenDataFile, ADeletedDataSetThatThePageUsesAsksToReassignAndNoLeavesTheNewLinksUnloaded) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  f.QueueSession([&](OpenDataSession& s) {
    // Removes the sole data set, so the traces on the page lose the columns they name.
    s.Remove(0);
    return s.AddDataFile((temp / "mag_day.csv").string()) != nullptr;
  });
  // The answer to the question about reassigning the column names, queued before the command asks
  // it.
  f.prompts.QueueAnswer(PromptAnswer::No);
  ASSERT_TRUE(OpenDataFile(f.doc, f.port));
  ASSERT_EQ(f.prompts.texts().size(), 1u);
  const std::string text = f.prompts.texts()[0];
  EXPECT_TRUE(text.starts_with("Unable to find columns: TIME, BX, ")) << text;
  EXPECT_TRUE(text.ends_with(", in Flatfile mag_day.csv.\n Flatfile not opened. Reassign data column names?")) << text;
  ASSERT_EQ(Numbers(f.doc.Data), (std::vector<int>{1}));  // the emptied list numbers from 1 again
  // After No the link stays in the list but is not read, and the view still has to become ready.
  EXPECT_EQ(f.doc.Data.Data[0]->NeedsLoad, 1);
  EXPECT_TRUE(f.doc.IsViewReady());
}

TEST(Themes, SetThemeColoursTextAndTurnsOnlyPanelsOfTheOppositeColour) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  ASSERT_GE(f.doc.Page.Panels.size(), 3u);
  // Colours hold red in the lowest byte. Red is neither black nor white, so both themes below must
  // leave this panel alone.
  f.doc.Page.Panels[1]->Background = 0x0000FF;  // red
  SetTheme(f.doc, kWhiteOnBlackTheme);
  EXPECT_EQ(f.doc.Page.Options.Background, 0x000000u);
  EXPECT_EQ(f.doc.Page.Options.TextColor, 0xFFFFFFu);
  EXPECT_EQ(f.doc.Page.Panels[0]->Background, 0x000000u);
  EXPECT_EQ(f.doc.Page.Panels[1]->Background, 0x0000FFu);
  EXPECT_EQ(f.doc.Page.Panels[0]->YAxis.AnnotateColor, 0xFFFFFFu);
  EXPECT_EQ(f.doc.Page.Panels[0]->FrameColor, 0xFFFFFFu);
  EXPECT_TRUE(f.doc.IsModified());

  // Going back from the dark theme, the black panel turns white again although the page itself
  // becomes gray.
  SetTheme(f.doc, kBlackOnGrayTheme);
  EXPECT_EQ(f.doc.Page.Options.Background, 0xDEDFDFu);
  EXPECT_EQ(f.doc.Page.Panels[0]->Background, 0xFFFFFFu);
  EXPECT_EQ(f.doc.Page.Panels[1]->Background, 0x0000FFu);
  EXPECT_EQ(f.doc.Page.Panels[0]->LabelColor, 0x000000u);
}

TEST(Themes, SavedThemeLoadsIntoAnotherDocumentAndTheNextDialogOpensInItsFolder) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  SetTheme(f.doc, kWhiteOnBlackTheme);
  const std::string themeFile = (temp / "dark.thm").string();
  f.port.themePaths.push_back(themeFile);
  ASSERT_TRUE(SaveTheme(f.doc, f.port));
  // The option keeps the folder with a pattern instead of the file just saved; the next theme
  // dialog starts from it.
  EXPECT_EQ(f.options.ThemePath, (temp / "*.thm").string());

  // Built on the same host and so over the same options, which is how the remembered folder
  // reaches the second document.
  CTavlinDoc other(f.host);
  ASSERT_TRUE(other.OnOpenDocument((temp / "mag_day.ffh").string()));
  f.port.themePaths.push_back(themeFile);
  ASSERT_TRUE(LoadTheme(other, f.port));
  EXPECT_EQ(f.port.themeInitialNames.back(), (temp / "*.thm").string());
  EXPECT_EQ(other.Page.Options.Background, 0x000000u);
  EXPECT_EQ(other.Page.Panels[0]->Background, 0x000000u);
  EXPECT_TRUE(other.IsModified());
}

TEST(Themes, AThemeFileThatCannotBeOpenedOrCreatedChangesNothing) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  // The folder is absent, so the file can be neither read nor created; both directions report it
  // with the same text and leave the document unmodified.
  const std::string missing = (temp / "none" / "x.thm").string();
  EXPECT_FALSE(LoadThemeFile(f.doc, missing));
  EXPECT_FALSE(SaveThemeFile(f.doc, missing));
  EXPECT_EQ(f.prompts.texts(),
            (std::vector<std::string>{"Unable to opne file: " + missing, "Unable to opne file: " + missing}));
  EXPECT_FALSE(f.doc.IsModified());
  f.port.themePaths.push_back("");
  EXPECT_FALSE(LoadTheme(f.doc, f.port));  // cancelled
}

TEST(SaveWithData, KeepsTheChosenPortionInsideTheDocumentAndRemembersTheChoice) {
  test::TempDir temp;
  Fixture f;
  f.OpenDay(temp.path());
  f.options.DataSave = 1;
  // -1 is cancel in the portion dialog: nothing is saved and the data stay outside the document.
  f.port.portions.push_back(-1);
  EXPECT_FALSE(SaveWithData(f.doc, f.port));
  EXPECT_EQ(f.doc.InternalData, 0);

  const std::string saved = (temp / "inside.tvl").string();
  // Portion 0 keeps the fields the plot uses, as the check for BZ at the end shows.
  f.port.portions.push_back(0);
  f.host.savePaths.push_back(saved);
  // Dropping the other panels leaves BY and BZ unused, so there is something to leave out of the
  // file.
  f.doc.Page.Panels.resize(1);  // the page uses TIME and BX only
  ASSERT_TRUE(SaveWithData(f.doc, f.port));
  // Both dialogs opened with 1 preset: the cancelled one did not change the remembered choice,
  // while the accepted one then stores 0.
  EXPECT_EQ(f.port.presetPortions, (std::vector<int>{1, 1}));
  EXPECT_EQ(f.options.DataSave, 0);
  // With its data inside the document, the link no longer carries the name of the flatfile.
  EXPECT_EQ(f.doc.Data.Data[0]->FileName, "Dataset01");
  // Copied out as the reference for the values read back below.
  const std::vector<double> bx(f.doc.Data.FindField("BX")->Values(),
                               f.doc.Data.FindField("BX")->Values() + f.doc.Data.FindField("BX")->DataPoints);

  fs::remove(temp / "mag_day.ffd");  // the data must come from the document itself
  // A second fixture with its own options and host, so nothing can carry over from the document
  // that was saved.
  Fixture g;
  ASSERT_TRUE(g.doc.OnOpenDocument(saved));
  const CTavlinField* reread = g.doc.Data.FindField("BX");
  ASSERT_NE(reread, nullptr);
  // The counts must agree before the comparison below walks both arrays.
  ASSERT_EQ(reread->DataPoints, static_cast<int64_t>(bx.size()));
  EXPECT_TRUE(std::equal(bx.begin(), bx.end(), reread->Values()));
  EXPECT_EQ(g.doc.Data.FindField("BZ"), nullptr);  // not used by the plot, not kept
}

}  // namespace
}  // namespace tavlin
