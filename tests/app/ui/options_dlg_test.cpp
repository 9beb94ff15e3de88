// The preferences sheet on the offscreen platform: Cancel keeps everything, the range
// checks refuse and keep the sheet open, the time-format list, pages never opened.
#include "app/ui/options_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/settings/preferences.h"
#include "platform/profile_store.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

// The stored form of the settings, to compare two blocks key by key.
std::string Stored(const ApplicationSettings& settings) {
  // Both blocks are written through the same WriteSettings call under the same root, so two texts
  // are equal exactly when the stored keys and values are. A setting that WriteSettings does not
  // store would not show up in the comparison.
  MemoryProfileStore store;
  WriteSettings(store, settings, "/");
  // MemoryProfileStore keeps a sorted map; list it through a subclass.
  struct Lister : MemoryProfileStore {
    // Copies the store's base part, which gives a member of the derived class access to the copy's
    // values_.
    explicit Lister(const MemoryProfileStore& other) : MemoryProfileStore(other) {}
    std::string Text() const {
      std::string text;
      // One line for each entry, its two-part key joined by a slash. The sorted order makes the
      // text independent of the order of writing.
      for (const auto& [key, value] : values_) text += key.first + "/" + key.second + "=" + value + "\n";
      return text;
    }
  };
  return Lister(store).Text();
}

// Looks a widget up by object name and type at any depth below the sheet. A missing one is only an
// EXPECT failure, so null is still returned and the caller's next use of it would crash. Open the
// field's page first, as the tests here do.
template <typename Widget>
Widget* Find(COptionsDlg& sheet, const char* name) {
  auto* widget = sheet.findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// Leaves the last page current, so a test that needs another page must call ShowPage again.
void VisitEveryPage(COptionsDlg& sheet) {
  for (int page = 0; page < sheet.pageCount(); ++page) sheet.ShowPage(page);
}

TEST(OptionsDlg, PagesInOrder) {
  ApplicationSettings settings;
  COptionsDlg sheet(settings);
  EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Preferences"));
  QStringList titles;
  for (int page = 0; page < sheet.tabs()->count(); ++page) titles << sheet.tabs()->tabText(page);
  EXPECT_EQ(titles, (QStringList{"Save", "General", "ASCII Data", "Units", "Prompt", "Update", "Themis"}));
}

TEST(OptionsDlg, CancelAfterEditingEveryPageKeepsEverything) {
  ApplicationSettings settings;
  settings.updateServer = "http://before";
  const std::string before = Stored(settings);
  ScriptedPrompter prompter;
  COptionsDlg sheet(settings, nullptr, &prompter);
  VisitEveryPage(sheet);
  // Toggling, unlike setting a fixed state, changes every box whatever it started from.
  for (QCheckBox* box : sheet.findChildren<QCheckBox*>()) box->toggle();
  // 7 is used for every field because it reads as an integer and as a number and lies within the
  // ranges. Apply therefore has nothing to refuse, which the empty prompter confirms.
  for (QLineEdit* edit : sheet.findChildren<QLineEdit*>()) edit->setText(QStringLiteral("7"));
  Find<QComboBox>(sheet, "timeFormat")->setCurrentIndex(3);
  sheet.applyButton()->click();  // Apply commits into the sheet's copy only
  EXPECT_TRUE(prompter.texts().empty());
  // Shows that the edits did reach the sheet's copy. Without this, the unchanged settings after
  // Cancel would prove little.
  EXPECT_EQ(sheet.edited().options.DefaultGutterWidth, 7);
  sheet.cancelButton()->click();
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
  EXPECT_EQ(Stored(settings), before);
}

TEST(OptionsDlg, RangeChecksRefuseAndKeepTheSheetOpen) {
  // The limits are tried on both sides: 500 passes and 501 is refused, 2048 passes and 2049 is
  // refused. "1.5" is refused where an integer is wanted, while "0.25" passes in a field that
  // takes any number.
  const struct {
    const char* field;
    const char* text;
    const char* message;  // "" when accepted
  } cases[] = {
      {"gutterWidth", "501", "Please enter an integer between 0 and 500."},
      {"gutterWidth", "500", ""},
      {"gutterWidth", "-1", "Please enter an integer between 0 and 500."},
      {"yLabelMargin", "2049", "Please enter an integer between 0 and 2048."},
      {"xLabelMargin", "2048", ""},
      {"panelThickness", "thin", "Please enter a number."},
      {"panelThickness", "0.25", ""},
      {"headerLines", "1.5", "Please enter an integer."},
      {"maxErrors", "40000", ""},  // only the arrows stop at 32767
  };
  // Each case gets its own sheet and prompter, so no message or result carries over from the case
  // before.
  for (const auto& c : cases) {
    ApplicationSettings settings;
    ScriptedPrompter prompter;
    COptionsDlg sheet(settings, nullptr, &prompter);
    // The sheet must be shown first, or isVisible() would be false whether or not OK had closed
    // it.
    sheet.show();
    VisitEveryPage(sheet);
    // Starts from page 0, so that a refusal has to bring the field's own page forward;
    // gutterWidth, for one, is on page 1.
    sheet.ShowPage(0);
    QLineEdit* edit = Find<QLineEdit>(sheet, c.field);
    edit->setText(QLatin1String(c.text));
    sheet.okButton()->click();
    if (*c.message) {
      EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message}) << c.field << " " << c.text;
      EXPECT_TRUE(sheet.isVisible()) << c.field;
      EXPECT_EQ(sheet.tabs()->currentWidget()->isAncestorOf(edit), true) << c.field;
    } else {
      EXPECT_TRUE(prompter.texts().empty()) << c.field << " " << c.text;
      EXPECT_EQ(sheet.result(), QDialog::Accepted) << c.field;
    }
  }
  ApplicationSettings settings;
  ScriptedPrompter prompter;
  COptionsDlg sheet(settings, nullptr, &prompter);
  sheet.ShowPage(1);
  Find<QLineEdit>(sheet, "gutterWidth")->setText(QStringLiteral("500"));
  Find<QLineEdit>(sheet, "panelThickness")->setText(QStringLiteral("0.25"));
  sheet.okButton()->click();
  // The sheet never writes to the settings it was given; accepted values arrive only through this
  // call.
  CommitPreferences(sheet.edited(), settings);
  EXPECT_EQ(settings.options.DefaultGutterWidth, 500);
  EXPECT_EQ(settings.options.DefaultPanelThickness, 0.25);
}

TEST(OptionsDlg, TimeFormatListSelectsTheStyleOrTheFirstEntry) {
  const std::vector<std::string> choices = TimeFormatChoices();
  // One style is in the list and one is not. For the unknown one the list selects row 0, and since
  // its page was opened, OK stores choices[0] in place of the old text.
  for (const std::string& style : {std::string("758979930.234"), std::string("no such style")}) {
    ApplicationSettings settings;
    settings.options.TimeFormatStyle = style;
    COptionsDlg sheet(settings);
    sheet.ShowPage(2);
    QComboBox* list = Find<QComboBox>(sheet, "timeFormat");
    // Must stop the test on a mismatch, because the loop below uses the list's rows as indexes
    // into choices.
    ASSERT_EQ(list->count(), static_cast<int>(choices.size()));
    for (int row = 0; row < list->count(); ++row) EXPECT_EQ(list->itemText(row).toStdString(), choices[size_t(row)]);
    EXPECT_EQ(list->currentIndex(), TimeFormatChoiceIndex(style));
    sheet.okButton()->click();
    CommitPreferences(sheet.edited(), settings);
    EXPECT_EQ(settings.options.TimeFormatStyle, style == "no such style" ? choices[0] : style);
  }
}

TEST(OptionsDlg, PagesNeverOpenedGoBackUnchanged) {
  ApplicationSettings settings;
  settings.options.TimeFormatStyle = "no such style";
  // On an opened page 9999 would be refused, the limit being 500. Here OK accepts it, so neither
  // the check nor the write-back touches a page that was not shown.
  settings.options.DefaultGutterWidth = 9999;  // out of the page's range, but never shown
  COptionsDlg sheet(settings);
  sheet.okButton()->click();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(sheet.edited().options.TimeFormatStyle, "no such style");
  EXPECT_EQ(sheet.edited().options.DefaultGutterWidth, 9999);
}

TEST(OptionsDlg, UpdateUrlAndEpoch) {
  ApplicationSettings settings;
  COptionsDlg sheet(settings);
  sheet.ShowPage(5);
  Find<QLineEdit>(sheet, "updateUrl")->setText(QStringLiteral("http://new/u.txt"));
  sheet.ShowPage(3);
  Find<QComboBox>(sheet, "epoch")->setCurrentText(QStringLiteral("J2000"));
  sheet.okButton()->click();
  CommitPreferences(sheet.edited(), settings);
  EXPECT_EQ(settings.updateServer, "http://new/u.txt");
  EXPECT_EQ(settings.options.EpochName, "CTime");  // shown only
}

}  // namespace
}  // namespace tavlin
