// The dialog over real fittings: the catalogue tree, building a blue print by double
// click, Run with Capture ending in a new document, and the blue-print file list.
#include "dataflow/ui/data_flow_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>

#include "data/ui/progress_dlg.h"
#include "tests/app/commands/data_flow_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;

QTreeWidgetItem* FindFittingItem(QTreeWidget* tree, const QString& name) {
  const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : found) {
    if (item->parent()) return item;
  }
  return nullptr;
}

QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

struct DialogFixture : test::DataFlowDocument {
  std::unique_ptr<DataFlowSession> session;
  std::unique_ptr<CDataFlow> dialog;

  DialogFixture() {
    options.BluePrintRecent = {"/earlier/a.bp"};
    test::AddDataSet(doc, 10, 1.0e9, 0.0);
    session = std::make_unique<DataFlowSession>(doc, options);
    dialog = std::make_unique<CDataFlow>(*session, show);
    dialog->SetSaveChooser([] { return QString(); });  // never a file dialog
  }
};

TEST_F(DialogFixture, OpensOnTheCatalogueTheHistoryAndTheOptions) {
  QTreeWidget* tree = dialog->FittingTree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "fittings");
  EXPECT_NE(FindFittingItem(tree, "passthrough"), nullptr);
  EXPECT_NE(FindFittingItem(tree, "write_flatfile"), nullptr);
  EXPECT_EQ(Texts(dialog->BluePrintFiles()), QStringList{"/earlier/a.bp"});
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("capture")->isChecked());
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("template")->isChecked());
  EXPECT_EQ(dialog->Status()->text(), "Idle");
  EXPECT_FALSE(dialog->RunningButton()->isEnabled());
}

TEST_F(DialogFixture, RunWithCaptureShowsTheCapturedDocument) {
  host.SetDocumentCounter(2);
  QTreeWidget* tree = dialog->FittingTree();
  dialog->AddFitting(tree->topLevelItem(0));  // a category: nothing
  EXPECT_EQ(dialog->BluePrintList()->count(), 0);
  dialog->AddFitting(FindFittingItem(tree, "passthrough"));
  dialog->AddFitting(FindFittingItem(tree, "scale"));
  EXPECT_EQ(Texts(dialog->BluePrintList()), (QStringList{"passthrough", "scale"}));

  dialog->RunBluePrint();
  EXPECT_EQ(dialog->Status()->text(), "Running");
  EXPECT_TRUE(dialog->RunningButton()->isEnabled());
  EXPECT_FALSE(dialog->findChild<QPushButton*>("run")->isEnabled());
  EXPECT_TRUE(test::WaitFor(
      [&] {
        dialog->PollFittings();
        return dialog->Status()->text() == "Idle";
      },
      60s));
  EXPECT_FALSE(dialog->RunningButton()->isEnabled());
  EXPECT_TRUE(prompter.texts().empty());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->GetTitle(), "Document2");
  const CTavlinField* bx = shown.front()->Data.FindField("BX");
  ASSERT_NE(bx, nullptr);
  EXPECT_EQ(bx->Values()[9], 9.0);
  // The capture fitting came and went again.
  EXPECT_EQ(Texts(dialog->BluePrintList()), (QStringList{"passthrough", "scale"}));
}

// A fitting that never reads holds the feed up until the user stops it. The dialog is
// modal, as the view's commands run it: the progress window is its transient child, which
// the modal dialog does not shut out, and comes forward again with the focus when the
// dialog is activated (a window manager may raise the dialog above it when it is clicked),
// so a click on Cancel and Escape both reach it and stop the run.
TEST_F(DialogFixture, TheRunsProgressStaysInFrontOfTheDialogAndStopsTheRun) {
  test::AddDataSet(doc, 300000, 3.0e9, 0.0);  // megabytes: far more than a pipe holds
  dialog->findChild<QCheckBox*>("capture")->setChecked(false);
  dialog->AddFitting(FindFittingItem(dialog->FittingTree(), "hang"));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    CProgressDlg* progress = nullptr;
    bool stopped_by_the_user = false;
    QTimer::singleShot(0, dialog.get(), [&] {
      progress = dialog->findChild<CProgressDlg*>();
      if (!progress) return;
      EXPECT_FALSE(dialog->isEnabled());
      EXPECT_EQ(progress->windowHandle()->transientParent(), dialog->windowHandle());
      dialog->activateWindow();  // the user clicks the greyed dialog
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == progress; }, 5000));
      if (escape) {
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
      } else {
        const QPoint cancel = progress->CancelButton()->mapTo(progress, progress->CancelButton()->rect().center());
        QTest::mouseClick(progress->windowHandle(), Qt::LeftButton, {}, cancel);
      }
      stopped_by_the_user = true;
    });
    // Should the user's stop not arrive, the run is ended anyway, so that the test fails
    // rather than hangs.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, dialog.get(), [&] {
      stopped_by_the_user = false;
      if (CProgressDlg* shown = dialog->findChild<CProgressDlg*>()) shown->reject();
    });
    fallback.start(30000);
    dialog->RunBluePrint();
    fallback.stop();
    EXPECT_NE(progress, nullptr);
    EXPECT_TRUE(stopped_by_the_user);
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_TRUE(test::WaitFor(
        [&] {
          dialog->PollFittings();
          return dialog->Status()->text() == "Idle";
        },
        10s));
  }
  EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(DialogFixture, RunWithAnEmptyBluePrintOnlySaysSo) {
  dialog->RunBluePrint();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"No blue print is defined."});
  EXPECT_EQ(dialog->Status()->text(), "Idle");
}

TEST_F(DialogFixture, SavedAndLoadedFilesJoinTheHistoryKeptOnClosing) {
  test::TempDir dir;
  const QString path = QString::fromStdString((dir / "chain.bp").string());
  dialog->AddFitting(FindFittingItem(dialog->FittingTree(), "passthrough"));
  dialog->SaveFile(path);
  prompter.QueueAnswer(PromptAnswer::No);  // do not merge: replace
  dialog->LoadFile(path, true);
  EXPECT_EQ(Texts(dialog->BluePrintList()), QStringList{"passthrough"});
  dialog->LoadFile(path, false);  // a double click in the history adds nothing to it
  EXPECT_EQ(Texts(dialog->BluePrintFiles()), (QStringList{"/earlier/a.bp", path, path}));

  // Cancel with a modified blue print asks to save it, through the chooser.
  int chosen = 0;
  dialog->SetSaveChooser([&] {
    ++chosen;
    return QString();
  });
  prompter.Clear();
  dialog->reject();
  EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Blue print has been modified.\nSave blue print?"});
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(options.BluePrintRecent,
            (std::vector<std::string>{"/earlier/a.bp", path.toStdString(), path.toStdString()}));
}

TEST_F(DialogFixture, OkKeepsTheOptionsAndDoesNotAskToSave) {
  dialog->AddFitting(FindFittingItem(dialog->FittingTree(), "passthrough"));
  dialog->findChild<QCheckBox*>("capture")->setChecked(false);
  dialog->findChild<QCheckBox*>("template")->setChecked(true);
  dialog->accept();
  EXPECT_TRUE(prompter.texts().empty());
  EXPECT_EQ(options.BluePrintCapture, 0);
  EXPECT_EQ(options.BluePrintTemplate, 1);
}

}  // namespace
}  // namespace tavlin
