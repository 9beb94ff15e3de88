// Which document window the commands act on in the running program: the window an
// analysis has just opened, at once, and still when the window system hands the focus back
// late to the source document's view.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "analysis/ui/fourier_dlg.h"
#include "analysis/ui/spectral_sheet.h"
#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/view/ui/child_frame.h"
#include "app/view/ui/tavlin_view.h"
#include "platform/prompts.h"
#include "plot/tavlin_marker.h"
#include "tests/app/main/app_fixture.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

// The program on a saved document of the sample day, changed since it was saved, with a
// marker over the middle of its first panel's window highlighted by a right click: the
// analyses take the marker's interval.
class CurrentWindow : public ::testing::Test, protected test::SampleDocumentProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    view->resize(800, 600);
    view->grab();  // lays the page out: the panels get their frames

    CTavlinPanel& first = *doc->Page.Panels.front();
    auto marker = std::make_unique<CTavlinMarker>();  // the middle of the window
    marker->Start = first.XAxis.Min + 0.25 * (first.XAxis.Max - first.XAxis.Min);
    marker->End = first.XAxis.Min + 0.75 * (first.XAxis.Max - first.XAxis.Min);
    const double middle = (marker->Start + marker->End) / 2;
    first.Markers.push_back(std::move(marker));
    view->Mouse().RightDown(first.DataToDevice(middle, (first.YAxis.Min + first.YAxis.Max) / 2));
    ASSERT_EQ(view->Mouse().CurrentPanel(), &first);
    ASSERT_NE(view->Mouse().HighlightedMarker(), nullptr);
    doc->SetModifiedFlag();  // closing it would ask whether to save it
  }

  void TearDown() override {
    if (!app) return;
    for (QMdiSubWindow* window : frame->mdiArea()->subWindowList()) {
      qobject_cast<CChildFrame*>(window)->document()->SetModifiedFlag(false);
    }
    app->ExitInstance(0);
  }

  std::string Windows() const { return test::Titles(*app).join(QLatin1Char('|')).toStdString(); }

  QString Current() const {
    QMdiSubWindow* window = frame->CurrentWindow();
    return window ? window->windowTitle() : QString();
  }

  // Runs an analysis of the context menu with its dialog accepted as it opens.
  template <class Dialog>
  void RunAnalysis(const char* menuPath) {
    const ViewCommand* command = test::MenuCommand(*app, QString::fromUtf8(menuPath));
    ASSERT_NE(command, nullptr);
    bool shown = false;
    test::WhenModalShown<Dialog>([&shown](Dialog& dialog) {
      shown = true;
      dialog.accept();
    });
    command->run(*doc, *view);
    ASSERT_TRUE(shown);
  }

  // File > Close, answering No should it ask to save; true once the window is gone.
  bool CloseCurrent() {
    prompter.QueueAnswer(PromptAnswer::No);
    frame->FindAction(QStringLiteral("&Close"))->trigger();
    return QTest::qWaitFor([this] { return Windows() == "sample.tvl"; }, 10000);
  }

  // Closing the analysis windows may ask whether to save them, never about the source.
  bool AskedAboutTheSource() const {
    const std::vector<std::string> texts = prompter.texts();
    return std::any_of(texts.begin(), texts.end(),
                       [](const std::string& text) { return text.find("sample.tvl") != std::string::npos; });
  }
};

TEST_F(CurrentWindow, CloseAndThePathBarTakeTheAnalysisWindowAtOnce) {
  RunAnalysis<CFourierDlg>("&Analysis/&Fourier Transform...");
  ASSERT_EQ(Windows(), "sample.tvl|FFT");
  EXPECT_EQ(Current(), QStringLiteral("FFT"));
  EXPECT_EQ(frame->documentText(), QString());  // the result has no file yet
  EXPECT_EQ(frame->dataFileText(), QStringLiteral("* Internal *"));
  ASSERT_TRUE(CloseCurrent());
  EXPECT_EQ(Current(), QStringLiteral("sample.tvl"));
  EXPECT_EQ(frame->documentText().toStdString(), doc->GetPathName());

  RunAnalysis<CSpectralSheet>("&Analysis/Spectral Analysis...");
  ASSERT_EQ(Windows(), "sample.tvl|Spectra-sample.tvl");
  EXPECT_EQ(Current(), QStringLiteral("Spectra-sample.tvl"));
  EXPECT_EQ(frame->dataFileText(), QStringLiteral("* Internal *"));
  ASSERT_TRUE(CloseCurrent());

  EXPECT_FALSE(AskedAboutTheSource());
  EXPECT_TRUE(doc->IsModified());
}

// The user opens a menu (a click in the frame, outside the document windows), then the
// window system hands the focus back to the source document's view.
TEST_F(CurrentWindow, FocusHandedBackLateLeavesTheAnalysisWindowCurrent) {
  for (const bool spectral : {false, true}) {
    if (spectral) {
      RunAnalysis<CSpectralSheet>("&Analysis/Spectral Analysis...");
    } else {
      RunAnalysis<CFourierDlg>("&Analysis/&Fourier Transform...");
    }
    const QString made = spectral ? QStringLiteral("Spectra-sample.tvl") : QStringLiteral("FFT");
    ASSERT_EQ(Windows(), "sample.tvl|" + made.toStdString());
    QTest::mouseClick(frame->statusBar(), Qt::LeftButton);
    view->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(Current(), made);  // at once
    EXPECT_EQ(frame->dataFileText(), QStringLiteral("* Internal *"));
    ASSERT_TRUE(CloseCurrent());
    EXPECT_EQ(Current(), QStringLiteral("sample.tvl"));
  }
  EXPECT_FALSE(AskedAboutTheSource());
  EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace tavlin
