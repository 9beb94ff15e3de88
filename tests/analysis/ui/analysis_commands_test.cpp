// The commands with their dialogs answered by a timer: OK runs the engine command (the
// spectra reach the window callback), Cancel changes nothing but the picks.
#include "analysis/ui/analysis_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <memory>

#include "app/document/tavlin_doc.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"
#include "tests/app/commands/command_fixture.h"

namespace tavlin {
namespace {

// Runs the Fourier, filter and statistics commands on a small document while a timer closes the
// dialog each one opens. The answer has to be queued before the command is called, once per
// dialog, because the command does not return until its dialog closes. Each test then checks what
// the command left behind: fields, traces, the picks, the document handed to the callback or the
// modified flag.
constexpr int64_t kRecords = 20;

// Answers the next modal dialog with OK or Cancel once it is shown.
void AnswerNextDialog(bool accept) {
  // A zero delay still waits for an event loop, here the one the modal dialog runs, so the lambda
  // fires while the command is blocked.
  QTimer::singleShot(0, [accept] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (accept) {
      dialog->accept();
    } else {
      dialog->reject();
    }
  });
}

struct CommandFixture : test::DocumentFixture {
  CTavlinPanel* panel = nullptr;

  CommandFixture() {
    std::vector<double> t, y;
    for (int64_t j = 0; j < kRecords; ++j) {
      t.push_back(static_cast<double>(j));
      y.push_back(static_cast<double>(j % 3));
    }
    test::AddPlottedSeries(doc, t, y, 0, 9);
    panel = doc.Page.Panels[0].get();
  }
};

TEST(AnalysisCommands, FourierOkShowsTheSpectraCancelShowsNothing) {
  CommandFixture f;
  std::unique_ptr<CTavlinDoc> shown;
  // Takes ownership, so the spectra can be examined after the command returns; a null pointer
  // means nothing was shown.
  const ShowDocument show = [&](std::unique_ptr<CTavlinDoc> document) { shown = std::move(document); };
  AnswerNextDialog(false);
  RunFourierCommand(f.doc, f.panel, nullptr, show, nullptr);
  EXPECT_EQ(shown, nullptr);
  // The trace is still picked after Cancel, so the next run needs no click in the tree.
  EXPECT_EQ(f.panel->Traces[0]->Selected, 1);

  AnswerNextDialog(true);
  RunFourierCommand(f.doc, f.panel, nullptr, show, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetTitle(), "FFT");
  const CTavlinField* amplitude = shown->Data.FindField("Amplitude(y)");
  ASSERT_NE(amplitude, nullptr);
  EXPECT_EQ(amplitude->ValueCount(), 5);  // records 0 .. 9: N = 9, L = 5
  EXPECT_EQ(shown->Page.Panels.size(), 2u);
  EXPECT_EQ(f.doc.Data.FindField("Amplitude(y)"), nullptr);
}

TEST(AnalysisCommands, FilterOkAddsTheFilteredTraceStatisticsChangeNothing) {
  CommandFixture f;
  AnswerNextDialog(false);
  RunFilterCommand(f.doc, f.panel, FilterMethod::Boxcar, nullptr);
  EXPECT_EQ(f.doc.Data.FindField("Boxcary"), nullptr);
  AnswerNextDialog(true);
  RunFilterCommand(f.doc, f.panel, FilterMethod::Despike, nullptr);
  EXPECT_NE(f.doc.Data.FindField("Mediany"), nullptr);
  EXPECT_EQ(f.panel->Traces.size(), 2u);

  // Clears what the filter run may have set, so the flag speaks for the statistics command alone.
  f.doc.SetModifiedFlag(false);
  AnswerNextDialog(true);
  RunStatisticsCommand(f.doc, f.panel, nullptr);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_EQ(f.panel->Traces.size(), 2u);
}

}  // namespace
}  // namespace tavlin
