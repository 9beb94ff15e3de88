// The file-dialog filters of the document's choosers, from the filter texts the document
// gives: names kept, patterns also in capitals; and the question asked before an older
// ".cda" document is saved as ".tvl", with its setting.
#include "app/ui/qt_document_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/document/ui/cda_to_tvl_dlg.h"
#include "app/settings/app_settings.h"
#include "platform/prompts.h"

namespace tavlin {
namespace {

TEST(QtDocumentHost, FiltersForQtFileDialogs) {
  EXPECT_EQ(QtFileFilter("PDS Label Files (*.lbl)|*.lbl|Flatfiles (*.des)|*.des|All Files (*.*)|*.*||"),
            QStringLiteral("PDS Label Files (*.lbl *.LBL);;Flatfiles (*.des *.DES);;All Files (*.*)"));
  EXPECT_EQ(QtFileFilter("Data|*.des;*.ffh|"), QStringLiteral("Data (*.des *.DES *.ffh *.FFH)"));
  EXPECT_EQ(QtFileFilter(""), QString());
}

TEST(QtDocumentHost, CdaQuestionSaysWhatItAsksWithYesAndNo) {
  CCDAToTVLDlg dialog(true);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CDA Extension"));
  const QLabel* question = dialog.findChild<QLabel*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), QStringLiteral("The document you are saving uses the obsolete extension of \"CDA\".\n\n"
                                             "Would you like to save the file with the new extension of \"TVL\"?"));
  EXPECT_EQ(dialog.DeleteBox()->text(), QStringLiteral("&Delete original CDA file after saving."));
  EXPECT_TRUE(dialog.DeleteBox()->isChecked());
  EXPECT_EQ(dialog.Buttons()->button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));
  EXPECT_EQ(dialog.Buttons()->button(QDialogButtonBox::No)->text(), QStringLiteral("&No"));
}

// The box starts from DeleteOriginal; "&Yes" keeps its answer in the setting, "&No" keeps
// the setting as it was.
TEST(QtDocumentHost, CdaQuestionTakesAndKeepsTheDeleteOriginalSetting) {
  struct Case {
    int setting;
    bool tick;  // click the box before answering
    QDialogButtonBox::StandardButton answer;
    bool converted;
    bool deleteOld;
    int settingAfter;
  };
  const Case cases[] = {
      {1, false, QDialogButtonBox::Yes, true, true, 1},
      {1, true, QDialogButtonBox::Yes, true, false, 0},
      {0, true, QDialogButtonBox::Yes, true, true, 1},
      {0, true, QDialogButtonBox::No, false, false, 0},
  };
  for (const Case& c : cases) {
    ApplicationSettings settings;
    settings.options.DeleteOriginal = c.setting;
    DocumentManager documents;
    CMainFrame frame(settings, documents, FrameCommands{});
    ScriptedPrompter prompter;
    QtDocumentHost host(frame, documents, prompter, settings);
    bool shownTicked = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CCDAToTVLDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      shownTicked = dialog->DeleteBox()->isChecked();
      if (c.tick) dialog->DeleteBox()->click();
      dialog->Buttons()->button(c.answer)->click();
    });
    bool deleteOld = false;
    EXPECT_EQ(host.ConvertCda(deleteOld), c.converted) << c.setting;
    EXPECT_EQ(shownTicked, c.setting != 0);
    EXPECT_EQ(deleteOld, c.deleteOld);
    EXPECT_EQ(settings.options.DeleteOriginal, c.settingAfter);
  }
}

}  // namespace
}  // namespace tavlin
