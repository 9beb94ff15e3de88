// The keyboard in the running program: the first document's view has it once the program
// has started, and gets it back whenever a dialog, a property sheet or a message it opened
// closes. Nothing here activates the frame by hand: without a window manager, nothing but
// the program gives it the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "app/document/tavlin_doc.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/prompts.h"
#include "platform/qt/qt_prompter.h"
#include "plot/tavlin_marker.h"
#include "tests/app/main/app_fixture.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

// The program started on a saved document of the sample day.
class KeyboardFocus : public ::testing::Test, protected test::SampleDocumentProgram {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

  void TearDown() override {
    if (app) app->ExitInstance(0);
  }

  // The view has the keyboard in the active frame (within a bound: the window system
  // activates the frame when it gets to it).
  bool ViewHasTheKeyboard() const {
    return QTest::qWaitFor([this] { return view->hasFocus() && QApplication::activeWindow() == frame; }, 5000);
  }
};

TEST_F(KeyboardFocus, TheFirstDocumentsViewHasItAtStart) { EXPECT_TRUE(ViewHasTheKeyboard()); }

// Each dialog the view opens, closed by OK or Cancel, and a message over the view.
TEST_F(KeyboardFocus, ItComesBackToTheViewWhenADialogOrMessageCloses) {
  frame->activateWindow();
  view->setFocus();
  ASSERT_TRUE(ViewHasTheKeyboard());
  // The Fourier transform takes the marker under a right click.
  CTavlinPanel& first = *doc->Page.Panels.front();
  auto marker = std::make_unique<CTavlinMarker>();
  marker->Start = first.XAxis.Min + 0.25 * (first.XAxis.Max - first.XAxis.Min);
  marker->End = first.XAxis.Min + 0.3 * (first.XAxis.Max - first.XAxis.Min);
  const double middle = (marker->Start + marker->End) / 2;
  first.Markers.push_back(std::move(marker));
  view->resize(800, 600);
  view->grab();  // lays the page out: the panels get their frames
  view->Mouse().RightDown(first.DataToDevice(middle, (first.YAxis.Min + first.YAxis.Max) / 2));

  const struct {
    const char* what;
    const char* menuPath;  // a command of the view, its dialog closed as it shows; else a message
    bool accept;
  } cases[] = {
      {"Jump, OK", "&View/&Jump", true},
      {"Fourier Transform, Cancel", "&Analysis/&Fourier Transform...", false},
      {"the page sheet, OK", "&Graph/&Page Options...", true},
      {"the page sheet, Cancel", "&Graph/&Page Options...", false},
      {"Lock Axis Range, Cancel", "&Graph/Lock Axis Range", false},
      {"a message", nullptr, true},
  };
  for (const auto& c : cases) {
    test::WhenModalShown<QDialog>([&c](QDialog& dialog) { c.accept ? dialog.accept() : dialog.reject(); });
    if (c.menuPath != nullptr) {
      const ViewCommand* command = test::MenuCommand(*app, QString::fromUtf8(c.menuPath));
      ASSERT_NE(command, nullptr) << c.what;
      command->run(*doc, *view);
    } else {
      QtPrompter(view).Inform("The spectrum has 1024 points.");
    }
    EXPECT_TRUE(ViewHasTheKeyboard()) << c.what;
  }
}

}  // namespace
}  // namespace tavlin
