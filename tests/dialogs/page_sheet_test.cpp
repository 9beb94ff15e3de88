/*
 * Tests the page properties sheet and its three tabs for texts, layout and data, from the state of
 * single fields up to a modal run on a document. The fixture's sheet writes into a plain options
 * object, so the tests there can press Apply or OK and read the options directly. The last test
 * goes through RunPageSheet, where cancelling must also undo what Apply had already written and
 * the document's modified flag comes into play.
 */
#include "dialogs/page_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "dialogs/color_combo.h"
#include "dialogs/markup_edit.h"
#include "platform/prompts.h"
#include "plot/tavlin_options.h"
#include "tests/dialogs/modal_runner.h"

namespace tavlin {
namespace {

// Gives typed access to the tabs. The casts are unchecked, so the index must fit the type: 0 for
// texts, 1 for layout, 2 for data. The layout and data accessors also bring their tab to the
// front, which the check of the current tab after a refused OK builds on.
struct PageSheetFixture : testing::Test {
  CTavlinPageText& TextPage() { return *static_cast<CTavlinPageText*>(sheet.page(0)); }
  CTavlinPageLayout& LayoutPage() {
    sheet.ShowPage(1);
    return *static_cast<CTavlinPageLayout*>(sheet.page(1));
  }
  CTavlinPageData& DataPage() {
    sheet.ShowPage(2);
    return *static_cast<CTavlinPageData*>(sheet.page(2));
  }
  ScriptedPrompter prompter;
  CTavlinOptions options;
  // Declared last because it is handed the options and the prompter: members are built in order of
  // declaration and destroyed in reverse, so both outlive the sheet.
  CTavlinPageSheet sheet{options, nullptr, &prompter};
};

TEST_F(PageSheetFixture, TokensAndColoursGoInAtTheCaret) {
  EXPECT_EQ(sheet.windowTitle(), "Page Properties");
  MarkupEdit& title = *TextPage().titleField();
  EXPECT_EQ(title.text(), "Default Title");
  QTextCursor caret = title.editor()->textCursor();
  caret.setPosition(8);  // "Default |Title"
  title.editor()->setTextCursor(caret);
  // If no entry has this caption the loop does nothing, and the comparison after it fails.
  for (QAction* action : title.tokenMenu()->actions()) {
    if (action->text() == "Page &Number") action->trigger();
  }
  EXPECT_EQ(title.text(), "Default %pageTitle");
  // The caret has moved behind the token, so the colour code comes after %page and before Title.
  emit title.colorCombo()->colorChosen(*title.colorCombo()->items().front());
  EXPECT_EQ(title.text(), "Default %page\\C" + title.colorCombo()->items().front()->Key + "Title");
}

TEST_F(PageSheetFixture, TickCountsOpenOnlyWithTheCommonYRange) {
  CTavlinPageData& page = DataPage();
  EXPECT_FALSE(page.majorTicksEdit()->isEnabled());
  EXPECT_FALSE(page.minorTicksEdit()->isEnabled());
  EXPECT_FALSE(page.toleranceEdit()->isEnabled());
  // The two check boxes act separately: this one opens the tick counts and leaves the tolerance
  // closed, and the variables box opens the tolerance and its unit.
  page.sameYRangeCheck()->click();
  EXPECT_TRUE(page.majorTicksEdit()->isEnabled());
  EXPECT_TRUE(page.minorTicksEdit()->isEnabled());
  EXPECT_FALSE(page.toleranceEdit()->isEnabled());
  page.showVariablesCheck()->click();
  EXPECT_TRUE(page.toleranceEdit()->isEnabled());
  EXPECT_TRUE(page.unitCombo()->isEnabled());
}

TEST_F(PageSheetFixture, ToleranceFollowsItsUnit) {
  CTavlinPageData& page = DataPage();
  // The field is still disabled here, as the variables box is off, but setText works regardless of
  // that.
  page.toleranceEdit()->setText("120");
  page.unitCombo()->setCurrentIndex(1);
  // Changing the index in code does not emit textActivated, so the signal is sent by hand. It
  // converts the number already typed: 120 seconds become 2 minutes.
  emit page.unitCombo()->textActivated("minutes");
  EXPECT_EQ(page.toleranceEdit()->text(), "2");
  sheet.applyButton()->click();
  EXPECT_EQ(options.VarTolerance, 2);
  EXPECT_EQ(options.VarUnits, "minutes");
  // The number and its unit were stored together by Apply; going back multiplies by 60 and must
  // return to 120 without loss.
  emit page.unitCombo()->textActivated("seconds");
  EXPECT_EQ(page.toleranceEdit()->text(), "120");
}

TEST_F(PageSheetFixture, OkCommitsEveryPageAndRefusesAPageWithoutColumns) {
  TextPage().fontCombo(CTavlinPageText::FooterRow)->setCurrentText("Courier");
  TextPage().sizeField(CTavlinPageText::FooterRow)->setText("9.5");
  CTavlinPageLayout& layout = LayoutPage();
  layout.orientationButton(0)->setChecked(true);
  layout.marginField(CTavlinPageLayout::Right)->setText("0.75");
  ASSERT_TRUE(layout.backgroundCombo()->setColorName("white"));
  // Zero lies outside the accepted range of 1 to 32767, so the first OK gives one message and
  // leaves the layout tab in front. The same sheet is then corrected and confirmed.
  layout.columnsField()->setText("0");
  sheet.okButton()->click();
  EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Please enter an integer between 1 and 32767."}));
  EXPECT_EQ(sheet.tabs()->currentIndex(), 1);
  layout.columnsField()->setText("2");
  sheet.okButton()->click();
  // The footer values were typed on the text tab, which was not in front when OK was pressed, so
  // these checks show that hidden tabs are committed too.
  EXPECT_EQ(options.FooterFont, "Courier");
  EXPECT_EQ(options.FooterFontHeight, 9.5);
  EXPECT_EQ(options.PageOrientation, 0);
  EXPECT_EQ(options.PageMarginRight, 0.75);
  EXPECT_EQ(options.GraphCols, 2);
  EXPECT_EQ(options.Background, 0x00FFFFFFu);
}

TEST(RunPageSheet, CancelAfterApplyRestoresEveryOptionYetLaysThePageOut) {
  ScriptedPrompter prompter;
  COptions settings;
  HeadlessDocumentHost host(DataServices(prompter, settings));
  CTavlinDoc document(host);
  // A copy, not a reference, since Apply changes the document's options while the sheet is open.
  const CTavlinOptions before = document.Page.Options;
  int relayouts = 0;
  // Has to be scheduled before RunPageSheet, which does not return until the sheet closes.
  test::WhenModalShown<CTavlinPageSheet>([](CTavlinPageSheet& sheet) {
    auto& text = *static_cast<CTavlinPageText*>(sheet.page(0));
    text.titleField()->setText("Orbit %doy");
    text.fontCombo(CTavlinPageText::MarkersRow)->setCurrentText("Arial");
    sheet.ShowPage(1);
    static_cast<CTavlinPageLayout*>(sheet.page(1))->marginField(CTavlinPageLayout::Top)->setText("2");
    sheet.applyButton()->click();
    // Checked while the sheet is open: without proof that Apply had written the values, the
    // restored ones after the cancel would mean little.
    EXPECT_EQ(sheet.options().TitleString, "Orbit %doy");
    EXPECT_EQ(sheet.options().PageMarginTop, 2);
    sheet.cancelButton()->click();
  });
  EXPECT_FALSE(RunPageSheet(
      document, nullptr, [&] { ++relayouts; }, &prompter));
  EXPECT_EQ(document.Page.Options.TitleString, before.TitleString);
  EXPECT_EQ(document.Page.Options.MarkerFont, before.MarkerFont);
  EXPECT_EQ(document.Page.Options.PageMarginTop, before.PageMarginTop);
  EXPECT_FALSE(document.IsModified());
  EXPECT_EQ(relayouts, 2);  // after Apply and after the sheet closed

  // This run starts from an unmodified document, as checked above, so the modified flag at the end
  // can only come from OK. The relayout callback is left empty, which is allowed.
  test::WhenModalShown<CTavlinPageSheet>([](CTavlinPageSheet& sheet) {
    static_cast<CTavlinPageText*>(sheet.page(0))->showTitleCheck()->setChecked(false);
    sheet.okButton()->click();
  });
  EXPECT_TRUE(RunPageSheet(document, nullptr, {}, &prompter));
  EXPECT_EQ(document.Page.Options.ShowTitle, 0);
  EXPECT_TRUE(document.IsModified());
}

}  // namespace
}  // namespace tavlin
