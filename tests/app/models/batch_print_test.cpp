// Printing several documents in a row: progress texts, skipped files, and Cancel.
#include "app/models/batch_print.h"

#include <gtest/gtest.h>

#include "app/document/document_manager.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// Answers false for a path containing "broken", so a test chooses which files fail by naming them,
// and keeps the paths in the order they were tried.
class RecordingPrinter : public BatchPrintTarget {
 public:
  bool PrintFile(const std::string& path) override {
    printed.push_back(path);
    return path.find("broken") == std::string::npos;
  }
  std::vector<std::string> printed;
};

TEST(BatchPrint, PrintsEveryFileInOrderAndSkipsThoseThatDoNotOpen) {
  DocumentManager documents;
  HeadlessProgress progress;
  ScriptedPrompter prompter;
  RecordingPrinter printer;
  // The result counts the files that printed, while the progress texts number the files tried: the
  // broken one still takes its turn as 2 of 3, and no prompt reports it.
  EXPECT_EQ(PrintMultipleFiles({"a.tvl", "broken.tvl", "c.tvl"}, documents, progress, prompter, printer), 2);
  EXPECT_EQ(printer.printed, (std::vector<std::string>{"a.tvl", "broken.tvl", "c.tvl"}));
  EXPECT_EQ(progress.statuses(),
            (std::vector<std::string>{"Initializing...", "Printing document 1 of 3...", "Printing document 2 of 3...",
                                      "Printing document 3 of 3..."}));
  EXPECT_EQ(progress.upper(), 3);
  EXPECT_TRUE(prompter.texts().empty());
}

TEST(BatchPrint, CancelAfterTheFirstStopsOnlyWhenConfirmed) {
  for (PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
    DocumentManager documents;
    HeadlessProgress progress;
    progress.CancelAtCheck(2);  // Cancel pressed while the first file printed
    ScriptedPrompter prompter;
    prompter.QueueAnswer(answer);
    RecordingPrinter printer;
    const int printed = PrintMultipleFiles({"a.tvl", "b.tvl", "c.tvl"}, documents, progress, prompter, printer);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Cancel printing?"});
    // Yes ends the run with the one file already printed. No prints the remaining two as well, and
    // the question is asked just once either way.
    EXPECT_EQ(printed, answer == PromptAnswer::Yes ? 1 : 3);
  }
}

TEST(BatchPrint, OneFileNeedsNoCancelCheckAndNoTemplateStops) {
  DocumentManager documents;
  HeadlessProgress progress;
  progress.CancelAtCheck(1);
  ScriptedPrompter prompter;
  RecordingPrinter printer;
  EXPECT_EQ(PrintMultipleFiles({"only.tvl"}, documents, progress, prompter, printer), 1);
  // Cancel is set for the very first check, so a count of zero shows that a single file never gets
  // to one.
  EXPECT_EQ(progress.checks(), 0);

  DocumentManager none;
  // The cast gets past the const access to the template. With ".des" as its filter no template
  // takes "a.tvl", and the run ends with a message and 0.
  const_cast<CDocTemplate&>(*none.templates().front()).filterExtensions = ".des";
  EXPECT_EQ(PrintMultipleFiles({"a.tvl"}, none, progress, prompter, printer), 0);
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"No match for document template"});
}

}  // namespace
}  // namespace tavlin
