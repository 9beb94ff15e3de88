// File > Save As to a name without an extension in the running program: after Yes to the
// standard extension, the window's title, the path bar, the next Save and the question on
// closing all name the ".tvl" file written, and no file of the typed name appears.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/view/ui/child_frame.h"
#include "platform/prompts.h"
#include "tests/app/main/app_fixture.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

TEST(SaveAsWithoutExtension, WindowPathBarSaveAndCloseNameTheFileWritten) {
  test::SampleDocumentProgram program;
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const test::Stores& stores = program.stores;
  CTavlinApp& app = *program.app;
  CMainFrame& frame = *program.frame;
  CChildFrame* window = program.window;
  CTavlinDoc& doc = *program.doc;
  ScriptedPrompter& prompter = program.prompter;

  const std::filesystem::path typed = stores.folder / "named";
  test::WhenModalShown<QFileDialog>([&typed](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(typed.string()));
    static_cast<QDialog&>(dialog).accept();  // the file dialog checks the name as its OK does
  });
  prompter.QueueAnswer(PromptAnswer::Yes);  // the standard extension
  frame.FindAction(QStringLiteral("Save &As..."))->trigger();
  const std::string written = typed.string() + ".tvl";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("named.tvl"));
  EXPECT_EQ(frame.documentText().toStdString(), written);

  doc.SetModifiedFlag(true);
  frame.FindAction(QStringLiteral("&Save"))->trigger();
  EXPECT_FALSE(doc.IsModified());
  doc.SetModifiedFlag(true);
  prompter.QueueAnswer(PromptAnswer::Yes);  // save the changes on closing
  frame.FindAction(QStringLiteral("&Close"))->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&frame] { return frame.CurrentWindow() == nullptr; }, 10000));
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                  "The file does not have the standard Tavlin extension of \"TVL\".\nWould you like "
                                  "to save it with the standard extension?",
                                  "Save changes to named.tvl?"}));
  EXPECT_TRUE(std::filesystem::exists(written));
  EXPECT_FALSE(std::filesystem::exists(typed));
  app.ExitInstance(0);
}

}  // namespace
}  // namespace tavlin
