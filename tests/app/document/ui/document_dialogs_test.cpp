// The dialogs of the document commands on the offscreen platform: the open-data list, the
// rescale and save-data questions, the calculator and the new-field dialog.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/document/doc_commands.h"
#include "app/document/tavlin_doc.h"
#include "app/document/ui/document_commands.h"
#include "app/document/ui/document_menu_data_save.h"
#include "app/document/ui/open_data_dlg.h"
#include "app/document/ui/rescale_dlg.h"
#include "app/models/ui/calculator_dlg.h"
#include "app/view/ui/child_frame.h"
#include "data/ui/field_new_dlg.h"
#include "tests/app/document/doc_fixture.h"

namespace tavlin {
namespace {

// Gives the texts in the order shown, which for a sorted list differs from the order of insertion.
QStringList Rows(const QListWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.count(); ++i) rows << list.item(i)->text();
  return rows;
}

TEST(RescaleDialog, CancelAfterTickingRescalesNothingAndOkTakesTheTicks) {
  CRescaleDlg cancelled;
  cancelled.XBox()->setChecked(true);
  // The tick is set but the dialog is left through reject, so it must not count. Otherwise a
  // cancelled dialog would still rescale.
  cancelled.reject();
  EXPECT_FALSE(cancelled.RescaleX());
  EXPECT_FALSE(cancelled.RescaleY());

  CRescaleDlg accepted;
  accepted.YBox()->setChecked(true);
  accepted.accept();
  EXPECT_FALSE(accepted.RescaleX());
  EXPECT_TRUE(accepted.RescaleY());
}

TEST(SaveDataDialog, OpensWithThePreviousChoice) {
  EXPECT_EQ(CSaveDataDlg(1).Portion(), 1);
  CSaveDataDlg dialog(0);
  EXPECT_EQ(dialog.Portion(), 0);
  // The portion follows the button's id straight away, without accept.
  dialog.PortionButtons()->button(1)->click();
  EXPECT_EQ(dialog.Portion(), 1);
}

// Data sets of those numbers, each linked to "/d/f<number>.des".
void AddDataSets(CTavlinDataset& data, std::initializer_list<int> numbers) {
  // The sets go into the vector in the order given, whatever their numbers, and SetDataPath also
  // derives the file name, such as f2.des, that the lists show.
  for (int number : numbers) {
    data.Data.push_back(std::make_unique<CTavlinData>());
    data.Data.back()->DataNumber = number;
    data.Data.back()->SetDataPath("/d/f" + std::to_string(number) + ".des");
  }
}

TEST(OpenDataDialog, EntriesSortAsTextAndEditsNeedASelection) {
  CTavlinDataset data;
  AddDataSets(data, {2, 10});
  OpenDataSession session(data);
  ScriptedPrompter prompts;
  COpenDataDlg dialog(session, prompts);
  // Compared as text, "10)" comes before "2)", so row 0 is the data set with the higher number.
  // The rows below depend on this.
  EXPECT_EQ(Rows(*dialog.FileList()), (QStringList{"10) f10.des", "2) f2.des"}));
  EXPECT_FALSE(dialog.ReplaceButton()->isEnabled());
  // Called directly although the button is disabled: the handler checks for a choice itself and
  // explains what is missing.
  dialog.OnReplace();
  dialog.OnDelete();
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Select the file to replace from the File List and try again.",
                                                       "Select the file to delete from the File List and try again."}));

  // Stands in for the file dialog, which would otherwise block the test waiting for a user.
  dialog.SetFileChooser([](QWidget*, bool) { return QStringList{"/e/new.des"}; });
  dialog.FileList()->setCurrentRow(0);  // "10)"
  EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
  // The entry takes the new file and keeps its number 10.
  dialog.OnReplace();
  EXPECT_EQ(Rows(*dialog.FileList()), (QStringList{"10) new.des", "2) f2.des"}));
  // The new entry gets 11, one above the highest number in use, and not a free lower one such as 1
  // or 3. As text it sorts between "10)" and "2)".
  dialog.OnNew();
  dialog.DropFiles(5, {"/e/dropped.des"});  // below the last entry: replaces the last one
  EXPECT_EQ(Rows(*dialog.FileList()), (QStringList{"10) new.des", "11) new.des", "2) dropped.des"}));
  EXPECT_EQ(data.Data[0]->FileName, "f2.des");  // nothing reaches the document before OK
}

// Shown, the list takes the focus and makes its first entry the current one by itself:
// that is no choice, and Replace, Properties and Delete wait for the user to pick an entry.
TEST(OpenDataDialog, EditButtonsWaitForTheUserToChooseAnEntry) {
  CTavlinDataset data;
  AddDataSets(data, {1, 2});
  OpenDataSession session(data);
  ScriptedPrompter prompts;
  COpenDataDlg dialog(session, prompts);
  const auto enabled = [&dialog] {
    return QList<bool>{dialog.ReplaceButton()->isEnabled(), dialog.PropertiesButton()->isEnabled(),
                       dialog.DeleteButton()->isEnabled()};
  };
  dialog.show();
  dialog.activateWindow();
  // The list takes the focus once the window is active, and that is what makes the first entry
  // current. Checking earlier could pass without the case having arisen.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.FileList()->hasFocus(); }, 10000));
  EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
  dialog.OnDelete();  // nothing chosen: the message, and the entry stays
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Select the file to delete from the File List and try again."});
  EXPECT_EQ(dialog.FileList()->count(), 2);

  QListWidget& list = *dialog.FileList();
  // A real click on the second row, sent to the viewport because that is the widget which receives
  // a list's mouse events. It is the user's choice that the buttons wait for.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true}));
  dialog.OnDelete();
  EXPECT_EQ(Rows(list), QStringList{"1) f1.des"});
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true}));  // they stay awake
}

TEST(CalculatorDialog, WorksOnTheDocumentsProgramsAtOnce) {
  test::DocFixture f;
  ScriptedPrompter& prompts = f.prompts;
  CTavlinDoc& doc = f.doc;
  CTavlinData* data = doc.Data.GetOrCreateData(1, 2);
  data->AddFieldWithValues("X", "", 2, std::make_unique<double[]>(2), 0);

  CCalculateDlg dialog(doc);
  EXPECT_EQ(dialog.ProgramList()->count(), 0);
  // There is no program yet, so saving gives a message instead of storing anything.
  dialog.OnSave();
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Select a program or create a new one, then try again."}));
  dialog.OnNew();
  dialog.OnNew();
  // Deletes the second program, which the last OnNew made current. The next OnNew then gets the
  // freed number, so the names end as 1 and 2 and not 1 and 3.
  dialog.OnDelete();
  dialog.OnNew();
  EXPECT_EQ(Rows(*dialog.ProgramList()), (QStringList{"1", "2"}));
  EXPECT_EQ(dialog.ProgramList()->currentRow(), 1);

  // Emits the signal a user's pick would send, which puts the first constant, PI, into the
  // program. The cursor stays behind it, so the text inserted next makes PI*2.
  dialog.ConstantList()->activated(0);
  dialog.ProgramEdit()->insertPlainText("*2");
  dialog.accept();
  // Index 1 is the program that was current, and accept alone has stored its text, without OnSave.
  EXPECT_EQ(doc.ProgramItems[1]->Program, "PI*2");

  // Answers for the dialog that asks for name and units. Returning true means the user confirmed.
  dialog.SetFieldAsker([](QWidget*, QString& name, QString& units) {
    name = "BT";
    units = "nT";
    return true;
  });
  dialog.OnNewField();
  EXPECT_EQ(dialog.FieldList()->itemText(dialog.FieldList()->count() - 1), "BT");
  EXPECT_NE(doc.Data.FindField("BT"), nullptr);
}

TEST(NewFieldDialog, StaysOpenWithoutAName) {
  ScriptedPrompter prompts;
  CFieldNewDlg dialog(prompts);
  dialog.show();
  // The refusal can be seen only on a visible dialog, hence the show before it. With an empty name
  // accept gives the message and does not close.
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"You must specify at least a name for the new field."}));
  dialog.NameEdit()->setText("N");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DataSaveDialog, FormsExcludeEachOtherAndSaveWritesTheSelectedFields) {
  test::DocFixture f;
  ScriptedPrompter& prompts = f.prompts;
  CTavlinDoc& doc = f.doc;
  CTavlinData* data = doc.Data.GetOrCreateData(1, 2);
  data->SetDataPath("/d/day.ffh");
  for (const char* name : {"Bx", "By"}) {
    auto values = std::make_unique<double[]>(2);
    values[0] = 1.5;
    // Together with 1.5 this gives one ordinary value and one that the ASCII form has to write as
    // the flag text.
    values[1] = 1e99;
    data->AddFieldWithValues(name, "nT", 2, std::move(values), 0);
  }
  CDataSaveDlg dialog(doc);
  EXPECT_EQ(dialog.DataSetList()->item(0)->text(), "day.ffh");
  EXPECT_EQ(dialog.FieldList()->selectedItems().size(), 2);
  EXPECT_EQ(dialog.TimeFormatBox()->currentText(), "RVN_STYLE 1989-JAN-19 11:45:30.234");
  // The flag edit and the update box are enabled in turn: before the click the update box is, and
  // with ASCII checked the flag edit is.
  EXPECT_FALSE(dialog.FlagEdit()->isEnabled());
  EXPECT_TRUE(dialog.UpdateBox()->isEnabled());
  dialog.AsciiBox()->click();
  EXPECT_FALSE(dialog.FlatfileBox()->isChecked());
  EXPECT_TRUE(dialog.FlagEdit()->isEnabled());
  EXPECT_FALSE(dialog.UpdateBox()->isEnabled());
  dialog.AsciiBox()->click();  // a second click leaves no form checked
  EXPECT_FALSE(dialog.AsciiBox()->isChecked() || dialog.TecplotBox()->isChecked() || dialog.FlatfileBox()->isChecked());

  dialog.FieldList()->clearSelection();
  // No form is checked at this point either, yet the one message is about the fields, so that
  // check comes first. No path chooser has been set, so the save must stop before asking for a
  // path.
  EXPECT_FALSE(dialog.OnSave());
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"No fields have been selected for output."}));

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("out.csv"));
  dialog.SetPathChooser([&](QWidget*, const QString&, const QString&) { return path; });
  dialog.FieldList()->item(1)->setSelected(true);
  // Checks the form again, as the second click above had left none checked.
  dialog.AsciiBox()->click();
  dialog.SeparatorButtons()->button(1)->click();
  dialog.FlagEdit()->setText(QStringLiteral("-"));
  ASSERT_TRUE(dialog.OnSave());
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Just By was selected. Its name makes the header line, 1.5 follows, and 1e99 comes out as the
  // flag "-". With a single column no separator appears.
  EXPECT_EQ(written.readAll(), QByteArray("By\n1.5\n-\n"));
}

TEST(DocumentMenus, UndoNeedsARecordAndSetThemeActsOnTheActiveDocument) {
  ScriptedPrompter prompts;
  COptions options;
  // Declared before the area, and so destroyed after it: the child window and its document go with
  // the area while the host, prompter and options they use still exist.
  HeadlessDocumentHost host{DataServices(prompts, options)};
  QMdiArea area;
  DocumentCommands commands(area);
  QMenu file, edit;
  commands.AddFileCommands(file);
  commands.AddEditCommands(edit);
  auto* child = new CChildFrame(new QWidget, QStringLiteral("Document1"));
  child->SetDocument(std::make_unique<CTavlinDoc>(host));
  CTavlinDoc& doc = *child->document();
  area.addSubWindow(child);
  area.setActiveSubWindow(child);
  commands.UpdateEnabled();

  // Matches the exact text, with its & mnemonic, in the menu and one level of submenus. Gives null
  // when nothing matches.
  const auto find = [](QMenu& menu, const QString& text) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
      if (action->menu()) {
        for (QAction* inner : action->menu()->actions()) {
          if (inner->text() == text) return inner;
        }
      }
    }
    return nullptr;
  };
  QAction* undo = find(edit, QStringLiteral("&Undo"));
  ASSERT_NE(undo, nullptr);
  // Emitted by hand because the enabled state is refreshed when the menu is about to show. After
  // the edit item is added it has to be sent again for Undo to wake.
  edit.aboutToShow();
  EXPECT_FALSE(undo->isEnabled());
  doc.AddEditItem(kEditDeleteVariable, "Delete variable", "");
  edit.aboutToShow();
  EXPECT_TRUE(undo->isEnabled());

  QAction* dark = find(file, QStringLiteral("White text on black background"));
  ASSERT_NE(dark, nullptr);
  // The command is given no document, so it has to find the active subwindow's, whose background
  // must then be black.
  dark->trigger();
  EXPECT_EQ(doc.Page.Options.Background, 0x000000u);
  for (const char* text : {"Open &Data File...", "Save with data...", "Load Theme...", "Save Theme..."}) {
    EXPECT_NE(find(file, QLatin1String(text)), nullptr) << text;
  }
}

}  // namespace
}  // namespace tavlin
