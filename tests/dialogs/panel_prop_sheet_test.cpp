/*
 * Drives the panel property sheet and the layout edit hooks through their own widgets: a test
 * shows a page, types into fields, clicks buttons and then reads the panels the sheet was opened
 * on. Some tests build the sheet and use it without a modal loop; the others call a blocking run
 * function, with the clicks queued on a zero timer beforehand. Edits can reach the panels before
 * OK, so several tests end in a reject or cancel and check that the starting values return.
 * Messages go to a scripted prompter and apply calls to a counter, so both can be compared.
 */
#include "dialogs/panel_prop_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "app/document/document_host.h"
#include "app/document/layout_port.h"
#include "app/document/tavlin_doc.h"
#include "dialogs/color_combo.h"
#include "dialogs/layout_sheet_hooks.h"
#include "dialogs/trace_sheet.h"
#include "platform/prompts.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// Panels A (row 1, traces a1 a2 a3), B (row 2, trace b1) and C (row 3, trace c1) in one
// column; B laid out 144 pixels wide at 96 pixels per inch.
struct PanelPropFixture : testing::Test {
  // Panels with fewer than three traces pad their row with null pointers, which the inner loop
  // skips. IDs count from 0 but rows from 1, so panel A has ID 0 and row 1.
  PanelPropFixture() {
    const char* names[][3] = {{"a1", "a2", "a3"}, {"b1", nullptr, nullptr}, {"c1", nullptr, nullptr}};
    for (int i = 0; i < 3; ++i) {
      auto panel = std::make_unique<CTavlinPanel>();
      panel->ID = i;
      panel->Row = i + 1;
      for (const char* name : names[i]) {
        if (name) panel->AddTraceByNames("time", name, "", "");
      }
      panels.push_back(std::move(panel));
    }
    // The width is right minus left, 154 - 10 = 144 pixels. The other two panels get no bounds
    // here, so a test of laid-out sizes must open on panel B.
    panels[1]->BoundsRect = {10, 20, 154, 116};
    services.applied = [this] { ++applies; };
  }
  std::vector<CTavlinPanel*> List() const { return {panels[0].get(), panels[1].get(), panels[2].get()}; }
  // The editTrace replacement renames the trace before it returns the answer, so a refused trace
  // has already been changed when the sheet learns of the refusal. It reads editAnswer through the
  // fixture, which lets a test flip the answer while the sheet is open.
  std::unique_ptr<PanelPropSheet> Open(size_t current = 0) {
    auto sheet = std::make_unique<PanelPropSheet>(List(), panels[current].get(), services, nullptr, &prompter);
    TracePage(*sheet).editTrace = [this](CTavlinTrace& trace) {
      trace.DataNameY = "new";
      return editAnswer;
    };
    return sheet;
  }
  static PanelTracePage& TracePage(PanelPropSheet& sheet) { return static_cast<PanelTracePage&>(*sheet.page(0)); }
  // Switches to the layout page before handing it out, so a following Apply or panel switch
  // happens with that page in front.
  static PanelLayoutPage& LayoutPage(PanelPropSheet& sheet) {
    sheet.ShowPage(1);
    return static_cast<PanelLayoutPage&>(*sheet.page(1));
  }
  static std::vector<std::string> Names(const CTavlinPanel& panel) {
    std::vector<std::string> names;
    for (const auto& trace : panel.Traces) names.push_back(trace->DataNameY);
    return names;
  }

  // Owns the panels. The sheet works on the plain pointers from List(), so these objects must
  // outlive any sheet opened on them.
  std::vector<std::unique_ptr<CTavlinPanel>> panels;
  PanelSheetServices services;
  ScriptedPrompter prompter;
  int applies = 0;
  bool editAnswer = true;
};

TEST_F(PanelPropFixture, LayoutLengthsAreStoredInWholePoints) {
  auto sheet = Open(1);
  EXPECT_EQ(sheet->windowTitle(), "Panel Properties");
  PanelLayoutPage& page = LayoutPage(*sheet);
  // Not fixed: the laid-out size in points (144 px at 96 per inch is 108 pt).
  EXPECT_EQ(page.lengthEdit(kWidth)->text(), "108");
  EXPECT_EQ(page.unitCombo(kWidth)->currentText(), "pt.");
  EXPECT_FALSE(page.lengthEdit(kWidth)->isEnabled());
  struct Case {
    LayoutLength row;
    const char* value;
    int unit;
    int points;
  };
  // A point is 1/72 inch and fractions are cut off, not rounded: 5 cm is 5 / 2.54 * 72 = 141.7,
  // stored as 141, and 10 mm is 28.3, stored as 28.
  for (const Case& c :
       {Case{kWidth, "1", kInches, 72}, Case{kHeight, "5", kCentimetres, 141}, Case{kLeft, "10", kMillimetres, 28}}) {
    page.fixedCheck(c.row)->setChecked(true);
    EXPECT_TRUE(page.lengthEdit(c.row)->isEnabled());
    page.lengthEdit(c.row)->setText(c.value);
    // The unit is chosen after the number is typed. The number must stay as typed and only be read
    // in the new unit; if the change converted it, 1 pt would become a fraction of an inch and the
    // width would not be 72.
    page.unitCombo(c.row)->setCurrentIndex(c.unit);
  }
  sheet->applyButton()->click();
  EXPECT_EQ(panels[1]->UseFixedWidth, 1);
  EXPECT_EQ(panels[1]->FixedWidth, 72);
  EXPECT_EQ(panels[1]->FixedHeight, 141);
  EXPECT_EQ(panels[1]->FixedLeft, 28);
  // The top row was never checked, so Apply must leave it unfixed while it stores the three
  // others.
  EXPECT_EQ(panels[1]->UseFixedTop, 0);
  EXPECT_EQ(applies, 1);
}

TEST_F(PanelPropFixture, ClipFlagsAndTraceOrderGoToThePanel) {
  auto sheet = Open();
  PanelTracePage& page = TracePage(*sheet);
  page.clipTopCheck()->setChecked(true);
  page.clipBottomCheck()->setChecked(true);
  page.traceList()->setCurrentRow(2);
  // The selection has to travel with the moved trace: a1 a2 a3 becomes a1 a3 a2, then a3 a1 a2. If
  // it stayed on row 2, the second click would move a2 up again and restore the first order.
  page.upButton()->click();
  page.upButton()->click();
  page.upButton()->click();  // at the top: nothing
  sheet->applyButton()->click();
  // Both clip boxes share one field, where the two flags add up to 3.
  EXPECT_EQ(panels[0]->Clip, 3);
  EXPECT_EQ(Names(*panels[0]), (std::vector<std::string>{"a3", "a1", "a2"}));
}

TEST_F(PanelPropFixture, TraceButtonsWithoutSelectionAsk) {
  auto sheet = Open();
  PanelTracePage& page = TracePage(*sheet);
  page.traceList()->setCurrentRow(-1);
  // The buttons are clicked in the order of the expected messages, one message each. Delete, Down
  // and Set Same must refuse an empty selection just as Up does, without touching the traces.
  for (QPushButton* button : {page.deleteButton(), page.upButton(), page.downButton(), page.setSameButton()}) {
    button->click();
  }
  EXPECT_EQ(prompter.texts(),
            (std::vector<std::string>{
                "Select a trace and try again.", "Select one or more Y-Axis fields and try again.",
                "Select a trace and try again.", "Select a trace to set all other like and try again."}));
}

TEST_F(PanelPropFixture, DeletedTracesStayAliveUntilTheSheetCloses) {
  auto sheet = Open();
  PanelTracePage& page = TracePage(*sheet);
  // Taken before the deletion, so the test can read the object after it has left the panel's list.
  const CTavlinTrace* first = panels[0]->Traces[0].get();
  page.traceList()->setCurrentRow(0);
  page.deleteButton()->click();
  EXPECT_EQ(page.traceList()->currentRow(), -1);  // the first deleted: no selection left
  // The deletion shows in the panel at once, with no Apply. That is why the sheet must keep the
  // removed trace: reject has to put it back in its old first place.
  EXPECT_EQ(Names(*panels[0]), (std::vector<std::string>{"a2", "a3"}));
  EXPECT_EQ(first->DataNameY, "a1");  // still a live object (the sanitizer would tell)
  sheet->reject();
  EXPECT_EQ(Names(*panels[0]), (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST_F(PanelPropFixture, AddKeepsOnlyTracesTheUserConfirmed) {
  auto sheet = Open();
  PanelTracePage& page = TracePage(*sheet);
  page.addButton()->click();
  EXPECT_EQ(Names(*panels[0]).back(), "new");
  EXPECT_EQ(page.traceList()->count(), 4);
  EXPECT_EQ(page.traceList()->currentRow(), 3);
  // From here the edit is refused. The trace offered for editing must not remain in the list, so
  // the count stays at 4 and OK keeps just the first added trace.
  editAnswer = false;
  page.addButton()->click();
  EXPECT_EQ(page.traceList()->count(), 4);
  sheet->okButton()->click();
  EXPECT_EQ(Names(*panels[0]), (std::vector<std::string>{"a1", "a2", "a3", "new"}));
}

TEST_F(PanelPropFixture, PanelSwitchCommitsAndSetAllSharesLayoutAndStyles) {
  auto sheet = Open();
  PanelLayoutPage& page = LayoutPage(*sheet);
  page.titleEdit()->setText("Field");
  page.placeField(0)->setText("7");
  // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so the
  // signal is emitted by hand. The switch must store the edits of panel A before it loads panel B.
  emit page.panelCombo()->activated(1);
  EXPECT_EQ(panels[0]->Title, "Field");
  EXPECT_EQ(panels[0]->Row, 7);
  EXPECT_EQ(sheet->currentPanel(), panels[1].get());
  // Both colours are set directly on the panels, after the switch. Set All pairs traces by
  // position: the first trace of A takes the colour of b1, while the second has nothing to pair
  // with and keeps its own.
  panels[1]->Traces[0]->TraceColor = 0x0000FF;
  panels[0]->Traces[1]->TraceColor = 0x00FF00;
  page.backgroundCombo()->setColorName("yellow");
  page.setAllButton()->click();
  for (const auto& panel : panels) {
    EXPECT_EQ(panel->Background, panels[1]->Background);
    EXPECT_EQ(panel->Title, "");  // the title shown (panel B's) goes everywhere
  }
  EXPECT_EQ(panels[0]->Row, 7);  // the grid place stays
  EXPECT_EQ(panels[0]->Traces[0]->TraceColor, 0x0000FFu);
  EXPECT_EQ(panels[0]->Traces[1]->TraceColor, 0x00FF00u);  // no partner in B
  // Reject undoes more than the fields on show: it also takes back what the panel switch stored
  // and what Set All wrote to panels that were not current.
  sheet->reject();
  EXPECT_EQ(panels[0]->Row, 1);
  EXPECT_EQ(panels[0]->Title, "");
  EXPECT_EQ(panels[2]->Background, 0xFFFFFFu);
}

TEST_F(PanelPropFixture, OverlayPutsThePanelAfterItsBaseOnce) {
  std::vector<std::unique_ptr<CTavlinPanel>> owned = std::move(panels);
  // Plain pointers identify the panels by object, because the overlay makes the vector's slots
  // change places.
  const CTavlinPanel* a = owned[0].get();
  const CTavlinPanel* b = owned[1].get();
  const CTavlinPanel* c = owned[2].get();
  // RunPanelSheet blocks until the sheet closes, so the clicks are queued first and run inside its
  // event loop.
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<PanelPropSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    PanelLayoutPage& page = LayoutPage(*sheet);
    page.overlayCombo()->setCurrentIndex(1);  // panel A (the list leaves out the panel itself)
    sheet->applyButton()->click();
    sheet->okButton()->click();  // the same overlay again changes nothing more
  });
  ASSERT_TRUE(RunPanelSheet(owned, owned[2].get(), services, nullptr, &prompter));
  // The order goes from A B C to A C B, the overlay straight after its base. OK repeats the
  // overlay that Apply already made and must not move the panel again.
  EXPECT_EQ(owned[0].get(), a);
  EXPECT_EQ(owned[1].get(), c);
  EXPECT_EQ(owned[2].get(), b);
  // The link is stored as the base panel's ID, not its index, so it holds while the vector is
  // reordered. The tick checks below show the two panels splitting the sides: the overlay gives up
  // its left ticks and the base its right ones.
  EXPECT_EQ(c->OverlayOnPanel, a->ID);
  EXPECT_EQ(c->YAxis.DefaultSide, 0);
  EXPECT_EQ(c->YAxis.Tick.ShowLeft, 0);
  EXPECT_EQ(a->YAxis.Tick.ShowRight, 0);
  EXPECT_EQ(b->Row, 2);
  EXPECT_EQ(c->Row, 3);
  // Apply and OK each report once, even though OK brings no new change.
  EXPECT_EQ(applies, 2);
}

TEST(RunPanelSheetOnDocument, OkMarksTheDocumentAndCancelRestores) {
  ScriptedPrompter prompter;
  COptions settings;
  HeadlessDocumentHost host(DataServices(prompter, settings));
  CTavlinDoc document(host);
  document.Page.AddPanel()->AddTraceByNames("time", "b", "", "");
  CTavlinPanel& panel = *document.Page.Panels.front();
  int relayouts = 0;
  // Must be called before RunPanelSheet, which does not return until one of these clicks closes
  // the sheet. Both ways type the same outline value, so the outcome depends on the closing button
  // alone.
  const auto closeWith = [](bool accept) {
    QTimer::singleShot(0, [accept] {
      auto* sheet = qobject_cast<PanelPropSheet*>(QApplication::activeModalWidget());
      ASSERT_NE(sheet, nullptr);
      auto& grid = static_cast<PanelGridPage&>(*sheet->page(2));
      sheet->ShowPage(2);
      grid.outlineField()->setText("4");
      accept ? sheet->okButton()->click() : sheet->cancelButton()->click();
    });
  };
  closeWith(false);
  EXPECT_FALSE(RunPanelSheet(
      document, nullptr, nullptr, [&] { ++relayouts; }, &prompter));
  EXPECT_DOUBLE_EQ(panel.PanelThickness, 1.0);
  EXPECT_FALSE(document.IsModified());
  closeWith(true);
  EXPECT_TRUE(RunPanelSheet(
      document, nullptr, nullptr, [&] { ++relayouts; }, &prompter));
  EXPECT_DOUBLE_EQ(panel.PanelThickness, 4.0);
  EXPECT_TRUE(document.IsModified());
  // The counter is not reset between the runs, so 3 covers the cancelled and the accepted one
  // together.
  EXPECT_EQ(relayouts, 3);
}

TEST(LayoutSheetHooks, EditThePanelsAndTracesOfTheSession) {
  ScriptedPrompter prompter;
  LayoutSession session;
  for (const char* name : {"a", "b"}) {
    session.panels.push_back(std::make_unique<CTavlinPanel>());
    session.panels.back()->AddTraceByNames("time", name, "", "");
  }
  const LayoutEditHooks hooks = MakeSheetEditHooks(nullptr, &prompter);
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<PanelPropSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    // The session holds two panels, and trace b is in the second. This shows that the hook opens
    // the sheet on the panel it was given and not on the first one.
    EXPECT_EQ(sheet->currentPanel()->Traces.front()->DataNameY, "b");
    sheet->ShowPage(1);
    static_cast<PanelLayoutPage*>(sheet->page(1))->titleEdit()->setText("B");
    sheet->okButton()->click();
  });
  EXPECT_TRUE(hooks.editPanel(*session.panels[1], session));
  EXPECT_EQ(session.panels[1]->Title, "B");
  CTavlinTrace& trace = *session.panels[0]->Traces.front();
  QTimer::singleShot(0, [] {
    auto* sheet = qobject_cast<TraceSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    static_cast<TraceLinePage*>(sheet->page(0))->thicknessField()->setText("6");
    sheet->cancelButton()->click();
  });
  EXPECT_FALSE(hooks.editTrace(trace, *session.panels[0], session));
  // The typed 6 is dropped on Cancel and the trace keeps the thickness of 2 it started with.
  EXPECT_DOUBLE_EQ(trace.LineThickness, 2.0);
}

}  // namespace
}  // namespace tavlin
