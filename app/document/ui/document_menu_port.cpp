/*
 * Runs the questions of the document commands as modal dialogs over the port's parent window and
 * hands the answers back through reference arguments. The portion and theme questions return false
 * on Cancel and leave the caller's value as it was. The rescale question has no such result and
 * writes both flags either way.
 */
#include "app/document/ui/document_menu_port.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/document/ui/open_data_dlg.h"
#include "app/document/ui/rescale_dlg.h"

namespace tavlin {

namespace {

const char* const kThemeFilter = "Tavlin Theme Files (*.thm);;All Files (*)";

// The setting holds a folder followed by a pattern: the dialog opens in that folder.
QString ThemeFolder(const std::string& initial) {
  const QString text = QString::fromStdString(initial);
  return text.contains(QLatin1Char('*')) ? QFileInfo(text).path() : text;
}

bool TakeThemePath(const QString& chosen, std::string& path) {
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

}  // namespace

bool QtCommandPort::EditDataSets(OpenDataSession& session) {
  COpenDataDlg dialog(session, prompter_, parent_);
  const int type = defaultFileType_;
  dialog.SetFileChooser(
      [type](QWidget* owner, bool single) { return COpenDataDlg::ChooseDataFiles(owner, single, type); });
  return dialog.exec() == QDialog::Accepted;
}

void QtCommandPort::AskRescale(bool& rescaleX, bool& rescaleY) {
  CRescaleDlg dialog(parent_);
  // The result can be ignored because the dialog's flags stay false unless OK copies the ticks
  // into them.
  dialog.exec();
  rescaleX = dialog.RescaleX();
  rescaleY = dialog.RescaleY();
}

bool QtCommandPort::AskSavePortion(int& portion) {
  CSaveDataDlg dialog(portion, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  portion = dialog.Portion();
  return true;
}

bool QtCommandPort::ChooseThemeToLoad(const std::string& initial, std::string& path) {
  QFileDialog dialog(parent_, QString(), ThemeFolder(initial), QString::fromLatin1(kThemeFilter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("thm"));
  // An empty selection makes value(0) an empty string, which TakeThemePath turns into false
  // without touching the path.
  return dialog.exec() == QDialog::Accepted && TakeThemePath(dialog.selectedFiles().value(0), path);
}

bool QtCommandPort::ChooseThemeToSave(const std::string& initial, std::string& path) {
  QFileDialog dialog(parent_, QString(), ThemeFolder(initial), QString::fromLatin1(kThemeFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets one: "night" is returned as "night.thm".
  dialog.setDefaultSuffix(QStringLiteral("thm"));
  return dialog.exec() == QDialog::Accepted && TakeThemePath(dialog.selectedFiles().value(0), path);
}

}  // namespace tavlin
