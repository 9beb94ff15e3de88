/*
 * Drives the layout dialog and the spectra layout dialog through their real widgets: a test clicks
 * buttons and selects rows, then reads the result back from the widgets, from the scripted
 * prompter or from the shared layout session. Many tests build the dialog without showing it,
 * since clicks and selections work on hidden widgets too. Where a dialog runs its own modal loop,
 * the steps inside it must be queued with WhenModal before the call that blocks. One QApplication,
 * made by a global test environment before the first test, serves them all. The last two tests are
 * disabled and put a dialog on screen for a few seconds.
 */
#include "app/models/ui/layout_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "app/models/ui/layout_spectra_dlg.h"
#include "app/models/ui/qt_layout_port.h"
#include "tests/app/models/layout_test_support.h"
#include "tests/data/loading_support.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// The test program may hold other Qt tests: the application is made once, by whoever
// comes first.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // With an application already there, app_ stays null and the reset in TearDown does nothing,
    // so the environment ends only what it made itself.
    if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  // Before the program's exit handlers, while Qt can still close its windows.
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps a reference to argc and the argv pointer for its whole life, so both are
  // members. They stand before app_, which is therefore destroyed first.
  int argc_ = 1;
  char name_[16] = "test_app_ui";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// Registered during static initialisation, hence before the tests run. googletest takes ownership
// of the environment and deletes it; the pointer here only gives the call a place to stand.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

using test::LayoutFixture;

// Runs `action` on the modal dialog that is up once the event loop turns.
void WhenModal(std::function<void(QWidget*)> action) {
  // A zero delay still waits for an event loop to turn. When the caller next blocks in a dialog's
  // exec(), that loop fires the timer and the new dialog is the active modal widget. With no modal
  // dialog up, the action gets null.
  QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
}

// Finds a button by its exact text among all descendants of the dialog, for buttons that have no
// accessor. The first match wins.
template <typename T>
T* ChildButton(QWidget* dialog, const QString& text) {
  for (T* button : dialog->findChildren<T*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// The session starts with four fields in the order TIME, BX, BY, BZ, so rows 0 to 3 of the
// dialog's lists stand for them. Row numbers in the tests rely on this order.
class LayoutDlgTest : public ::testing::Test {
 protected:
  LayoutDlgTest() {
    f.AddField("TIME", 0, 100, 1e9, 1.0);
    for (const char* name : {"BX", "BY", "BZ"}) f.AddField(name, 1, 100);
  }
  // Panels only, without the traces below them; the closing "New Panel" row is included.
  std::vector<std::string> TopLevelTexts(QTreeWidget* tree) {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) texts.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return texts;
  }
  LayoutFixture f;
  ScriptedPrompter prompts;
};

TEST_F(LayoutDlgTest, ApplyAndSpectraAreHiddenWithoutADocument) {
  CLayoutDlg without(f.session, prompts);
  // isHidden() tells whether the widget itself was hidden. isVisible() would be false for both
  // buttons in either case, because the dialog is not shown.
  EXPECT_TRUE(without.ApplyButton()->isHidden());
  EXPECT_TRUE(without.SpectraButton()->isHidden());
  f.WithDocument();
  // The document's presence is tested through a second dialog on the same session, as the first
  // was built before it was there.
  CLayoutDlg with(f.session, prompts);
  EXPECT_FALSE(with.ApplyButton()->isHidden());
  EXPECT_FALSE(with.SpectraButton()->isHidden());
}

TEST_F(LayoutDlgTest, TheListsShowTheFieldsAndAddWalksThroughY) {
  CLayoutDlg dialog(f.session, prompts);
  ASSERT_EQ(dialog.XList()->count(), 4);
  EXPECT_EQ(dialog.XList()->currentRow(), 0);
  EXPECT_TRUE(dialog.YList()->item(1)->isSelected());
  // Each click plots the selected Y field in a panel of its own and moves the selection on: BX,
  // BY, then BZ. At the last field the selection stays where it is.
  for (int i = 0; i < 3; ++i) dialog.AddTracesButton()->click();
  QTreeWidget* tree = dialog.Panels()->Tree();
  EXPECT_EQ(TopLevelTexts(tree),
            (std::vector<std::string>{"Panel 1 (1, 1)", "Panel 2 (2, 1)", "Panel 3 (3, 1)", "New Panel"}));
  // rfind with start 0 is a prefix test; whatever follows "(line)" in the trace text is left open.
  EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0).toStdString().rfind("BZ -vs- TIME (line)", 0), 0u);
  // "New Panel" stays current after each addition, which is why the next click makes another panel
  // instead of adding to the last one.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(3));
  EXPECT_TRUE(dialog.YList()->item(3)->isSelected());

  // Choosing in the widgets reaches the editor: two Y fields into the first panel.
  tree->setCurrentItem(tree->topLevelItem(0));
  // BZ is still selected from the third click and would be added as well, giving the panel four
  // traces instead of 1 + 2 = 3.
  dialog.YList()->clearSelection();
  dialog.YList()->item(1)->setSelected(true);
  dialog.YList()->item(2)->setSelected(true);
  dialog.AddTracesButton()->click();
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
  // The selection goes to the field after the last one added: rows 1 and 2 went in, so row 3 is
  // next.
  EXPECT_TRUE(dialog.YList()->item(3)->isSelected());
  EXPECT_FALSE(dialog.YList()->item(1)->isSelected());
}

TEST_F(LayoutDlgTest, RowAndColumnFollowTheTreeSelection) {
  CLayoutDlg dialog(f.session, prompts);
  dialog.AddTracesButton()->click();
  dialog.AddTracesButton()->click();
  QTreeWidget* tree = dialog.Panels()->Tree();
  QSpinBox* row = dialog.Panels()->RowSpin();
  EXPECT_EQ(row->minimum(), 1);
  EXPECT_EQ(row->maximum(), 32767);
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  // Row and column belong to a panel, so with a trace selected there is nothing for the spin box
  // to set.
  EXPECT_FALSE(row->isEnabled());
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_TRUE(row->isEnabled());
  EXPECT_EQ(row->value(), 2);
  row->setValue(5);
  dialog.Panels()->ColumnSpin()->setValue(2);
  // Leaving the panel shows both directions: panel 2 keeps the typed (5, 2), and the spin box
  // loads row 1 of panel 1 without writing the old 5 into it.
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Panel 2 (5, 2)");
  EXPECT_EQ(row->value(), 1);
}

TEST_F(LayoutDlgTest, ArrowButtonsMoveTheSelectedPanel) {
  CLayoutDlg dialog(f.session, prompts);
  dialog.AddTracesButton()->click();
  dialog.AddTracesButton()->click();
  QTreeWidget* tree = dialog.Panels()->Tree();
  EXPECT_EQ(dialog.Panels()->UpButton()->arrowType(), Qt::UpArrow);
  tree->setCurrentItem(tree->topLevelItem(1));
  dialog.Panels()->UpButton()->click();
  // The two panels trade places on the page while each keeps its name: panel 2 goes from (2, 1) to
  // (1, 1), and panel 1 the other way.
  EXPECT_EQ(TopLevelTexts(tree), (std::vector<std::string>{"Panel 2 (1, 1)", "Panel 1 (2, 1)", "New Panel"}));
  // The selection follows the moved panel, so repeated clicks keep moving the same one.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  tree->setCurrentItem(nullptr);
  dialog.Panels()->DownButton()->click();
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Select one panel item and try again."});
}

TEST_F(LayoutDlgTest, EditIsOffUntilTheSheetsExistButNewPanelAnswers) {
  CLayoutDlg dialog(f.session, prompts);
  dialog.AddTracesButton()->click();
  QTreeWidget* tree = dialog.Panels()->Tree();
  EXPECT_TRUE(dialog.Panels()->EditButton()->isEnabled());  // "New Panel" is selected
  dialog.Panels()->EditButton()->click();
  EXPECT_EQ(prompts.texts(),
            std::vector<std::string>{"Selected panel is not fully defined. You can not currently edit it."});
  // A real panel and, below, its trace both switch the button off; only the "New Panel" row leaves
  // it on to give its message.
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_FALSE(dialog.Panels()->EditButton()->isEnabled());
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  EXPECT_FALSE(dialog.Panels()->EditButton()->isEnabled());
  EXPECT_FALSE(dialog.Panels()->EditVariablesButton()->isEnabled());
}

TEST_F(LayoutDlgTest, VariablesButtonsWorkOnTheList) {
  CLayoutDlg dialog(f.session, prompts);
  // BX is selected when the dialog opens, so this makes two selected fields and the variable
  // button adds both, BX before BZ.
  dialog.YList()->item(3)->setSelected(true);
  dialog.Panels()->AddVariableButton()->click();
  QListWidget* list = dialog.Panels()->VariablesList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text().toStdString(), "BZ");
  EXPECT_EQ(list->currentRow(), 1);
  dialog.Panels()->VariableUpButton()->click();
  EXPECT_EQ(list->item(0)->text().toStdString(), "BZ");
  dialog.Panels()->RemoveVariableButton()->click();
  EXPECT_EQ(list->count(), 1);
  // The session's own list is already one shorter, although OK was not pressed.
  EXPECT_EQ(f.session.variables.size(), 1u);
}

TEST_F(LayoutDlgTest, OkCommitsTheTreeAndCancelLeavesTheOpenersPage) {
  // The opener's page, of which the session holds copies.
  CTavlinPanel page;
  page.ID = 1;
  page.Row = 1;
  f.session.panels.push_back(std::make_unique<CTavlinPanel>());
  f.session.panels[0]->CopyPanel(&page, true, true);
  QtLayoutPort port;
  // Queued first, because RunLayout does not return until the dialog closes. An ASSERT in the
  // lambda leaves only the lambda.
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<CLayoutDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->Panels()->RemoveButton()->click();
    dialog->CancelButton()->click();
  });
  EXPECT_FALSE(port.RunLayout(f.session));
  EXPECT_EQ(page.ID, 1);  // untouched whatever the dialog removed

  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<CLayoutDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->AddTracesButton()->click();
    dialog->OkButton()->click();
  });
  EXPECT_TRUE(port.RunLayout(f.session));
  ASSERT_EQ(f.session.panels.size(), 1u);
  EXPECT_EQ(f.session.panels[0]->Traces.size(), 1u);
}

TEST_F(LayoutDlgTest, SpectraRunsOnTheSameListsAndThenClosesTheLayoutDialog) {
  f.WithDocument();
  f.WithFieldMaker();
  f.AddField("E1", 1, 100, 1.0, 1.0, 3);
  f.AddField("E2", 1, 100, 2.0, 1.0, 3);
  CLayoutDlg dialog(f.session, prompts);
  dialog.AddTracesButton()->click();
  // Set inside the queued action, so that the test cannot pass without the spectra dialog having
  // come up.
  bool ran = false;
  WhenModal([&ran](QWidget* modal) {
    auto* spectra = qobject_cast<CLayoutSpectraDlg*>(modal);
    ASSERT_NE(spectra, nullptr);
    ran = true;
    using Axis = SpectraLayoutEditor::FieldAxis;
    QTreeWidget* z = spectra->FieldTree(Axis::kZ);
    // The four single fields give a root each; E1 and E2, added with the same last argument, share
    // the fifth, with one child per channel.
    ASSERT_EQ(z->topLevelItemCount(), 5);
    EXPECT_EQ(z->topLevelItem(4)->childCount(), 2);
    spectra->FieldTree(Axis::kX)->setCurrentItem(spectra->FieldTree(Axis::kX)->topLevelItem(0));
    spectra->FieldTree(Axis::kY)->setCurrentItem(spectra->FieldTree(Axis::kY)->topLevelItem(1));
    z->setCurrentItem(z->topLevelItem(4));
    spectra->Panels()->Tree()->setCurrentItem(nullptr);  // a new panel, not the selected one
    spectra->AddTraceButton()->click();
    // Adding a trace from a whole group makes a merged field, appended as a sixth root and
    // selected. It is merged already, so the merge button goes off.
    EXPECT_EQ(z->topLevelItemCount(), 6);
    EXPECT_EQ(z->currentItem()->text(0).toStdString(), "E1_merged");
    EXPECT_FALSE(ChildButton<QPushButton>(spectra, "MergeZ")->isEnabled());
    spectra->reject();  // whichever button ends it, the layout dialog closes with OK
  });
  // Blocks in the spectra dialog's loop until the queued action rejects it; the checks below see
  // the finished state.
  dialog.SpectraButton()->click();
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The first panel comes from the layout dialog's own button, the second from the spectra dialog:
  // both edit the same session.
  ASSERT_EQ(f.session.panels.size(), 2u);
  EXPECT_EQ(f.session.panels[1]->Traces.at(0)->PlotStyle, 1);
}

// Not a check: shows the dialog over the example magnetometer day as a new document opens
// it, after three presses of "Add>", for a look or a screenshot under a real display:
//   xvfb-run test_app_ui --gtest_also_run_disabled_tests --gtest_filter='*ShowOverMagDay'
TEST(LayoutDlgShow, DISABLED_ShowOverMagDay) {
  test::LoadingHarness h;
  // Owns the fields that the session points to, so it is declared before the session and outlives
  // it.
  CTavlinDataset dataset;
  dataset.Data.push_back(h.Open(test::SourcePath("examples/data/mag_day.ffh")));
  ASSERT_EQ(dataset.Data[0]->ReadColumnNames(h.services, false), 1);
  LayoutSession session;
  for (const auto& field : dataset.Data[0]->Fields) session.fields.push_back(field.get());
  CLayoutDlg dialog(session, h.prompter);
  dialog.show();
  for (int i = 0; i < 3; ++i) dialog.AddTracesButton()->click();
  // Zero when the variable is unset or not a number, and then the dialog stays for 5 seconds.
  // Naming the dialog as the timer's context cancels the timer if the dialog is destroyed first.
  const int seconds = qEnvironmentVariableIntValue("TAVLIN_SHOW_SECONDS");
  QTimer::singleShot(1000 * (seconds > 0 ? seconds : 5), &dialog, &QDialog::reject);
  dialog.exec();
  EXPECT_EQ(session.panels.size(), 3u);
}

// Likewise the spectra layout dialog, over fields with one group of four channels.
TEST(LayoutDlgShow, DISABLED_ShowSpectraDialog) {
  LayoutFixture f;
  f.AddField("TIME", 0, 10, 1e9, 60.0);
  for (const char* name : {"FLUX_E1", "FLUX_E2", "FLUX_E3", "FLUX_E4"}) f.AddField(name, 1, 10, 1.0, 1.0, 2);
  f.AddField("ENERGY", 1, 10);
  f.WithDocument();
  ScriptedPrompter prompts;
  CLayoutSpectraDlg dialog(f.session, prompts);
  // Opens the group, so that its four channels are in view along with the root.
  dialog.FieldTree(SpectraLayoutEditor::kY)->expandAll();
  const int seconds = qEnvironmentVariableIntValue("TAVLIN_SHOW_SECONDS");
  QTimer::singleShot(1000 * (seconds > 0 ? seconds : 5), &dialog, &QDialog::reject);
  dialog.exec();
}

}  // namespace
}  // namespace tavlin
