/*
 * Checks how folders of executables become a catalogue of fittings, and how a blue print, an
 * ordered list of fittings with arguments, is edited, saved and read back. Tests build a real
 * folder tree, scan it with ScanCatalogue() and then add fittings that FindFitting() locates by
 * name, so a scan has to come before the lookups. What is saved must load as the same names and
 * arguments, and input that cannot be kept is refused with a message. A ScriptedPrompter records
 * those messages and supplies the answer to the merge question, which must be queued before a load
 * into a blue print that already has entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "dataflow/rvn_dataflow.h"
#include "platform/prompts.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void MakeFile(const fs::path& path, bool executable) {
  fs::create_directories(path.parent_path());
  test::WriteFileBytes(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// Two fitting folders: "tools" with a sub-folder "filters", and "more".
struct Folders {
  Folders() {
    MakeFile(dir / "tools" / "scale", true);
    MakeFile(dir / "tools" / "write_flatfile.sh", true);
    MakeFile(dir / "tools" / "notes.txt", false);
    MakeFile(dir / "tools" / "filters" / "lowpass", true);
    MakeFile(dir / "more" / "scale", true);
    MakeFile(dir / "more" / "despike", true);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // Members are initialised before the constructor body runs, so the folder is ready when
  // MakeFile() needs it.
  TempDir dir;
};

// Flattens the catalogue to one string per category, such as "tools: scale write_flatfile", so
// that a single comparison covers both the order of categories and the order of fittings within
// them.
std::vector<std::string> CategoryNames(const CRVNDataFlow& flow) {
  std::vector<std::string> names;
  for (const auto& category : flow.categories()) {
    names.push_back(category->name + ":");
    for (const auto& fitting : category->fittings) names.back() += " " + fitting->name;
  }
  return names;
}

TEST(Catalogue, ScansFoldersIntoCategoriesInOrder) {
  Folders folders;
  ScriptedPrompter prompter;
  CRVNDataFlow flow(prompter);
  // The empty path in the middle must add no category. A sub-folder becomes a category of its own
  // right after its parent, and fittings come out by name: "despike" precedes "scale" although it
  // was created later.
  flow.ScanCatalogue({folders.Path("tools"), "", folders.Path("more")});
  EXPECT_EQ(CategoryNames(flow),
            (std::vector<std::string>{"tools: scale write_flatfile", "filters: lowpass", "more: despike scale"}));
  // Two in tools, one in filters and two in more: both "scale" files count, even though a lookup
  // by name reaches only the first.
  EXPECT_EQ(flow.all_fittings().size(), 5u);
  ASSERT_TRUE(flow.FindFitting("scale"));
  EXPECT_EQ(flow.FindFitting("scale")->executable, folders.Path("tools") + "/scale");  // earlier category wins
  // The name drops the extension while the path to run keeps it. Lookup is case-sensitive, and
  // notes.txt is absent because it lacks the execute permission.
  EXPECT_EQ(flow.FindFitting("write_flatfile")->executable, folders.Path("tools") + "/write_flatfile.sh");
  EXPECT_FALSE(flow.FindFitting("Write_Flatfile"));
  EXPECT_FALSE(flow.FindFitting("notes"));

  // A new scan replaces the catalogue instead of adding to it, so only the two fittings of "more"
  // remain.
  flow.ScanCatalogue({folders.Path("more") + "/*"});  // a pattern: fittings, no category
  EXPECT_TRUE(flow.categories().empty());
  EXPECT_EQ(flow.all_fittings().size(), 2u);
  EXPECT_TRUE(flow.FindFitting("despike"));
}

TEST(Catalogue, LinksBackUpAreFollowedOnce) {
  Folders folders;
  const fs::path tools = folders.dir / "tools";
  // Links to "." lead back into tools itself, and "up" leads from filters to tools, so a scan that
  // did not remember visited folders would go round in circles or list fittings repeatedly.
  for (const char* name : {"again", "once_more"}) fs::create_directory_symlink(".", tools / name);
  fs::create_directory_symlink("..", tools / "filters" / "up");
  ScriptedPrompter prompter;
  CRVNDataFlow flow(prompter);
  // The same folder given twice must also count once: 2 fittings in tools and 1 in filters make
  // the 3 expected.
  flow.ScanCatalogue({folders.Path("tools"), folders.Path("tools")});
  EXPECT_EQ(CategoryNames(flow), (std::vector<std::string>{"tools: scale write_flatfile", "filters: lowpass"}));
  EXPECT_EQ(flow.all_fittings().size(), 3u);
}

// Gives each test a scanned catalogue and an empty blue print. The declaration order matters: flow
// is constructed with prompter, so prompter has to be declared before it.
struct BluePrintFixture : ::testing::Test {
  BluePrintFixture() { flow.ScanCatalogue({folders.Path("tools"), folders.Path("more")}); }
  // Writes each entry as "name|arguments"; an entry without arguments ends in the bar, as in
  // "lowpass|".
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& fitting : flow.blue_print()) names.push_back(fitting->name + "|" + fitting->arguments);
    return names;
  }
  Folders folders;
  ScriptedPrompter prompter;
  CRVNDataFlow flow{prompter};
};

TEST_F(BluePrintFixture, SavesAndLoadsBpFiles) {
  flow.AddCopyOfFitting(*flow.FindFitting("scale"), true);
  flow.AddFitting("write_flatfile", "", "OUTFILE=x OVERWRITE=YES", true);
  EXPECT_TRUE(flow.modified());
  const std::string path = (folders.dir / "chain.bp").string();
  ASSERT_TRUE(flow.SaveBluePrint(path));
  // Lines end in CR LF, and the blank after the name is written even when no arguments follow.
  EXPECT_EQ(test::ReadFileBytes(path), "scale \r\nwrite_flatfile OUTFILE=x OVERWRITE=YES\r\n");

  // Mixes line endings, surplus blanks, a blank line and a name in the wrong case; only the last
  // of these costs an entry.
  test::WriteFileBytes(path, "  despike   WIDTH=3 \r\n   \r\nlowpass\nWrite_Flatfile A=1\nwrite_flatfile OUTFILE=y\n");
  // No replaces the blue print, so the two saved entries are gone and the result counts as
  // unmodified, with the file as its path.
  prompter.QueueAnswer(PromptAnswer::No);
  ASSERT_TRUE(flow.LoadBluePrint(path));
  EXPECT_EQ(Names(), (std::vector<std::string>{"despike|WIDTH=3", "lowpass|", "write_flatfile|OUTFILE=y"}));
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                  "Merge with current current blue print?",
                                  "Unable to locate fitting: Write_Flatfile\nFitting was not added to blue print."}));
  EXPECT_FALSE(flow.modified());
  EXPECT_EQ(flow.blue_print_path(), path);

  prompter.Clear();
  // Yes appends: three entries plus one give four, and the blue print is modified because it no
  // longer matches the file just read.
  prompter.QueueAnswer(PromptAnswer::Yes);
  test::WriteFileBytes(path, "scale F=2\r\n");
  ASSERT_TRUE(flow.LoadBluePrint(path));
  EXPECT_EQ(Names().back(), "scale|F=2");
  EXPECT_EQ(Names().size(), 4u);
  EXPECT_TRUE(flow.modified());

  EXPECT_FALSE(flow.LoadBluePrint((folders.dir / "none.bp").string()));
  EXPECT_EQ(prompter.texts().back(),
            "Unable to open file:\n\t" + (folders.dir / "none.bp").string() + "\n for reading.");
  // The folder "no" does not exist and saving does not create it, so the call fails.
  EXPECT_FALSE(flow.SaveBluePrint((folders.dir / "no" / "such.bp").string()));
}

TEST_F(BluePrintFixture, NamesWithBlanksAreQuotedAndReadBack) {
  MakeFile(folders.dir / "spaced" / "my fitting", true);
  MakeFile(folders.dir / "spaced" / "\"odd\" one", true);
  flow.ScanCatalogue({folders.Path("tools"), folders.Path("spaced")});
  flow.AddCopyOfFitting(*flow.FindFitting("my fitting"), true);
  flow.BluePrintFitting(0).arguments = "A=1";
  flow.AddCopyOfFitting(*flow.FindFitting("\"odd\" one"), true);
  flow.AddCopyOfFitting(*flow.FindFitting("scale"), true);
  const std::string path = (folders.dir / "spaced.bp").string();
  ASSERT_TRUE(flow.SaveBluePrint(path));
  // A name with blanks is wrapped in quotes and each quote inside it is doubled, so "odd" one
  // starts with three quotes: one opens the name and two stand for its own first quote. A plain
  // name such as scale stays bare.
  EXPECT_EQ(test::ReadFileBytes(path), "\"my fitting\" A=1\r\n\"\"\"odd\"\" one\" \r\nscale \r\n");
  prompter.QueueAnswer(PromptAnswer::No);
  ASSERT_TRUE(flow.LoadBluePrint(path));
  EXPECT_EQ(Names(), (std::vector<std::string>{"my fitting|A=1", "\"odd\" one|", "scale|"}));
  EXPECT_EQ(prompter.texts().size(), 1u);  // the merge question alone
}

// Whatever a fitting's file name holds, its ".bp" line reads back as the same fitting with
// the same arguments: a name with a quote anywhere, a blank, a tab or a control character
// is written in quotes (a quote inside doubled).
TEST_F(BluePrintFixture, EveryHostileNameIsWrittenSoThatItReadsBack) {
  const std::vector<std::string> names = {"q\"mid", "trail\"", "\"lead", "\"", "a\"\"b", "a b",    " lead",
                                          "trail ", "a\tb",    "x\x01y", "\r", "=A=1",   "\\back", "plain"};
  for (const std::string& name : names) MakeFile(folders.dir / "hostile" / name, true);
  const std::vector<std::string> folders_scanned = {folders.Path("hostile")};
  flow.ScanCatalogue(folders_scanned);
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const CRVNFitting* fitting = flow.FindFitting(name);
    ASSERT_NE(fitting, nullptr) << name;
    flow.AddCopyOfFitting(*fitting, true);
    // The quoted blank tests that arguments survive beside a difficult name, and the running
    // number would expose entries that swapped places.
    flow.BluePrintFitting(flow.BluePrintCount() - 1).arguments = "TITLE=\"a b\" N=" + std::to_string(expected.size());
    expected.push_back(name + "|" + flow.blue_print().back()->arguments);
  }
  const std::string path = (folders.dir / "hostile.bp").string();
  ASSERT_TRUE(flow.SaveBluePrint(path));
  // Clear() empties the catalogue as well as the blue print. The scan must therefore be repeated
  // before loading, and with no entries left the load asks no merge question, which is why no
  // prompts are expected.
  flow.Clear();
  flow.ScanCatalogue(folders_scanned);
  ASSERT_TRUE(flow.LoadBluePrint(path));
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
}

// Lines that older versions wrote, or that were edited by hand: a name with blanks written
// without quotes is found when a run of the line's leading words names a fitting (the
// longest such run; the first word alone still comes first, as it always did), and a
// quote left open is refused with the line named (split outside quotes, it would take the
// rest of the line, the connection's items among them, into one argument).
TEST_F(BluePrintFixture, OldUnquotedNamesAreFoundAndOpenQuotesAreRefusedByLine) {
  MakeFile(folders.dir / "spaced" / "my fit", true);
  MakeFile(folders.dir / "spaced" / "my fit two", true);
  flow.ScanCatalogue({folders.Path("tools"), folders.Path("more"), folders.Path("spaced")});
  std::istringstream in(
      "my fit A=1 B=2\r\n"
      "my fit\r\n"
      "my fit two  C=3\r\n"
      "scale TITLE=\"open\r\n"
      "\"unclosed name A=1\r\n"
      "despike TITLE=\"a b\" W=3\r\n"
      "my fitting A=1\r\n");
  // For "my fit two  C=3" both "my fit" and "my fit two" name fittings, and the longer wins.
  // Matching goes by whole words: "my fitting" does not count as "my fit", so that line fails and
  // the message gives its first word.
  flow.ReadBluePrintLines(in);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"my fit|A=1 B=2", "my fit|", "my fit two|C=3", "despike|TITLE=\"a b\" W=3"}));
  EXPECT_EQ(prompter.texts(),
            (std::vector<std::string>{
                "Line 4 of the blue print has an unterminated quote:\nscale TITLE=\"open\nFitting was not added to "
                "blue print.",
                "Line 5 of the blue print has an unterminated quote:\n\"unclosed name A=1\nFitting was not added to "
                "blue print.",
                "Unable to locate fitting: my\nFitting was not added to blue print."}));
}

// A ".bp" line cannot carry a line break, nor arguments that leave a quote open: a blue
// print with one is refused with the reason when saved, and no file is written.
TEST_F(BluePrintFixture, ALineBreakInANameOrArgumentsIsRefusedWhenSaving) {
  // A line break is legal in a file name here, so the scan can really deliver such a fitting. The
  // message shows the break as a blank to stay on one line.
  MakeFile(folders.dir / "spaced" / "two\nlines", true);
  flow.ScanCatalogue({folders.Path("tools"), folders.Path("spaced")});
  const std::string path = (folders.dir / "broken.bp").string();
  struct Case {
    const char* name;
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"two\nlines", "A=1",
       "The blue print cannot be saved: the name of the fitting \"two lines\" holds a line break, which a blue-print "
       "file cannot keep."},
      {"scale", "A=1\nB=2",
       "The blue print cannot be saved: the arguments of the fitting \"scale\" hold a line break, which a "
       "blue-print file cannot keep."},
      // Read back, the line would be refused for the open quote.
      {"scale", "TITLE=\"open",
       "The blue print cannot be saved: the arguments of the fitting \"scale\" leave a quote (\") open, which a "
       "blue-print file cannot keep."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    prompter.Clear();
    flow.Clear();
    // Needed on each round because Clear() has dropped the catalogue that the lookup below relies
    // on.
    flow.ScanCatalogue({folders.Path("tools"), folders.Path("spaced")});
    const CRVNFitting* fitting = flow.FindFitting(c.name);
    ASSERT_NE(fitting, nullptr);
    flow.AddCopyOfFitting(*fitting, true);
    flow.BluePrintFitting(0).arguments = c.arguments;
    EXPECT_FALSE(flow.SaveBluePrint(path));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
    // A refusal must not leave even an empty or partial file behind.
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(BluePrintFixture, ManyUnknownNamesGiveAFewMessagesAndOneSummary) {
  std::string text;
  for (int k = 0; k < 2000; ++k) text += "unknown" + std::to_string(k) + " A=1\n";
  text += "scale F=2\n";
  std::istringstream in(text);
  flow.ReadBluePrintLines(in);
  EXPECT_EQ(Names(), std::vector<std::string>{"scale|F=2"});
  const std::vector<std::string> asked = prompter.texts();
  // Three messages in full and then a summary: 2000 unknown names less the 3 reported leave 1,997.
  // The valid last line is still read, so the limit applies to messages and not to reading.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "Unable to locate fitting: unknown0\nFitting was not added to blue print.");
  EXPECT_EQ(asked[3], "... and 1,997 more lines could not be read.");
}

TEST(BluePrintLines, SplitIntoNameAndArguments) {
  struct Case {
    const char* line;
    const char* name;
    const char* arguments;
  };
  // Doubled quotes inside a quoted name stand for one, and blanks around name and arguments are
  // dropped. An unclosed name takes the rest of the line without any error here; it is
  // ReadBluePrintLines() that refuses such a line.
  for (const Case& c : {Case{"scale F=2 G=3", "scale", "F=2 G=3"}, Case{"  scale  ", "scale", ""},
                        Case{"\"a b\"  X=\"1 2\"", "a b", "X=\"1 2\""}, Case{"\"a \"\"b\"\"\"", "a \"b\"", ""},
                        Case{"\"unclosed name", "unclosed name", ""}, Case{"\"\" X=1", "", "X=1"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitBluePrintLine(c.line), std::make_pair(std::string(c.name), std::string(c.arguments)));
  }
}

TEST_F(BluePrintFixture, MovesAndRemovesFittings) {
  // None of these names is in the catalogue, yet they are added; the final false leaves the
  // modified flag alone.
  for (const char* name : {"a", "b", "c"}) flow.AddFitting(name, "", "", false);
  EXPECT_FALSE(flow.modified());
  // A move past either end returns 3 and changes nothing; a completed one returns 0. From a, b, c,
  // MoveUp(2) gives a, c, b and MoveDown(0) then gives c, a, b.
  EXPECT_EQ(flow.MoveUp(0), 3);
  EXPECT_EQ(flow.MoveDown(2), 3);
  EXPECT_EQ(flow.MoveUp(2), 0);
  EXPECT_EQ(flow.MoveDown(0), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c|", "a|", "b|"}));
  // With three entries the last index is 2, so 3 is refused; index 1 then removes "a".
  EXPECT_EQ(flow.RemoveFitting(3), 3);
  EXPECT_EQ(flow.RemoveFitting(1), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c|", "b|"}));
  flow.Clear();
  EXPECT_EQ(flow.BluePrintCount(), 0u);
  EXPECT_TRUE(flow.categories().empty());
}

}  // namespace
}  // namespace tavlin
