// The document manager: the template by extension, the one title counter, what a path
// opens as, and the recent-file list kept as stored.
#include "app/document/document_manager.h"

#include <gtest/gtest.h>

#include "platform/profile_store.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// Stands in for the window side: each request becomes one line of text and is reported as
// successful, so a test can compare both the order and the choice of template.
class RecordingWindows : public DocumentWindows {
 public:
  bool NewDocumentWindow(const CDocTemplate& docTemplate) override {
    calls.push_back("new " + docTemplate.name);
    return true;
  }
  bool OpenDocumentWindow(const CDocTemplate& docTemplate, const std::string& path, OpenKind kind) override {
    // The word in front tells the two kinds apart: "open" for a document, "data" for a new
    // document made from a data file.
    calls.push_back((kind == OpenKind::Document ? "open " : "data ") + docTemplate.name + " " + path);
    return true;
  }
  std::vector<std::string> calls;
};

TEST(DocumentManager, FindsTheTemplateByExtensionIgnoringCase) {
  DocumentManager manager;
  for (const char* extension : {".tvl", ".TVL", ".Des", ".ffh", ".lbl"}) {
    ASSERT_NE(manager.FindTemplateForExtension(extension), nullptr) << extension;
    EXPECT_EQ(manager.FindTemplateForExtension(extension)->name, "Tavlin");
  }
  // The match needs the whole extension with its dot: neither the shorter .tv nor the longer .tvlx
  // finds .tvl, and a bare separator finds nothing.
  for (const char* extension : {".cdf", "", ".", "tvl", ".tv", ".tvlx", ";"}) {
    EXPECT_EQ(manager.FindTemplateForExtension(extension), nullptr) << extension;
  }
  // Empty items between semicolons are passed over, and an empty extension doesn't match them
  // either.
  EXPECT_TRUE(ExtensionListHolds(";;.a;;.B;", ".b"));
  EXPECT_FALSE(ExtensionListHolds(";;", ""));
  // .tvl is now in two lists. The template added earlier keeps it, so the order of adding matters.
  manager.AddTemplate({"Other", "", ".tvl;.xyz"});
  EXPECT_EQ(manager.FindTemplateForExtension(".TVL")->name, "Tavlin");  // the first match wins
  EXPECT_EQ(manager.FindTemplateForExtension(".XYZ")->name, "Other");
}

TEST(DocumentManager, TitlesCountForTheWholeRun) {
  DocumentManager manager;
  EXPECT_EQ(manager.TakeDocumentTitle(), "Document1");
  EXPECT_EQ(manager.TakeDocumentTitle(), "Document2");
  EXPECT_EQ(manager.nextDocumentNumber(), 3);
}

TEST(DocumentManager, PathsOpenAsDocumentsOrAsNewDocumentsFromData) {
  DocumentManager manager;
  RecordingWindows windows;
  // The dot in /d.x/bare belongs to the folder, so that path has no extension. It still opens, as
  // data with the Tavlin template, although the lookup by extension finds none for an empty
  // string.
  for (const char* path : {"/d/a.tvl", "/d/b.CDA", "/d/c.ffh", "/d/e.DES", "/d/f.lbl", "/d.x/bare", "C:\\d\\g.Tvl"}) {
    EXPECT_TRUE(manager.OpenDocumentFile(windows, path));
  }
  EXPECT_EQ(windows.calls,
            (std::vector<std::string>{"open Tavlin /d/a.tvl", "open Tavlin /d/b.CDA", "data Tavlin /d/c.ffh",
                                      "data Tavlin /d/e.DES", "data Tavlin /d/f.lbl", "data Tavlin /d.x/bare",
                                      "open Tavlin C:\\d\\g.Tvl"}));
}

TEST(DocumentManager, NewDocumentFallsBackToTheFirstTemplateWithAMessage) {
  ScriptedPrompter prompter;
  RecordingWindows windows;
  DocumentManager manager;
  EXPECT_TRUE(manager.NewDocument(windows, prompter));
  EXPECT_TRUE(prompter.texts().empty());

  DocumentManager odd;
  // With .tvl taken out of the list, the search for the document extension fails, which leads to
  // the message and the first template.
  const_cast<CDocTemplate&>(*odd.templates().front()).filterExtensions = ".DES";
  EXPECT_TRUE(odd.NewDocument(windows, prompter));
  EXPECT_EQ(prompter.texts(),
            std::vector<std::string>{"Could not find a document template for \".TVL\" documents.\nUsing default."});
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"new Tavlin", "new Tavlin"}));
}

TEST(DocumentManager, RecentFilesAreShownAndWrittenAsStored) {
  MemoryProfileStore store;
  store.SetString("Recent File List", "File1", "/d/one.tvl");
  store.SetString("Recent File List", "File2", "/d/two.tvl");
  store.SetString("Recent File List", "File9", "/d/ninth.tvl");  // beyond the eight
  DocumentManager manager;
  manager.ReadRecentFiles(store);
  EXPECT_EQ(manager.recentFiles(), (std::vector<std::string>{"/d/one.tvl", "/d/two.tvl"}));
  RecordingWindows windows;
  manager.OpenDocumentFile(windows, "/d/three.tvl");
  EXPECT_EQ(manager.recentFiles().size(), 2u);  // opening adds nothing

  // A fresh store shows exactly what is written: two entries, with no File3 for the path just
  // opened and no empty slots.
  MemoryProfileStore written;
  manager.WriteRecentFiles(written);
  EXPECT_EQ(written.GetString("Recent File List", "File1", ""), "/d/one.tvl");
  EXPECT_EQ(written.GetString("Recent File List", "File2", ""), "/d/two.tvl");
  EXPECT_FALSE(written.Contains("Recent File List", "File3"));
}

}  // namespace
}  // namespace tavlin
