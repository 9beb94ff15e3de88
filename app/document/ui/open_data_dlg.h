#pragma once
// Edits the data links of a document: new, replace, delete, or files dropped on the list.
// It works on an OpenDataSession; nothing changes in the document before OK.
#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavlin {

class CTavlinData;
class OpenDataSession;
class Prompter;

class COpenDataDlg : public QDialog {
  Q_OBJECT
 public:
  // Asks for data files: the chosen paths, none when cancelled.
  using FileChooser = std::function<QStringList(QWidget* parent, bool single)>;

  COpenDataDlg(OpenDataSession& session, Prompter& prompter, QWidget* parent = nullptr);

  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // The "Open New Data File" chooser with every readable type, the default type first
  // selected.
  static QStringList ChooseDataFiles(QWidget* parent, bool single, int defaultType);

  QListWidget* FileList() const { return list_; }
  QPushButton* ReplaceButton() const { return replace_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* PropertiesButton() const { return properties_; }

  void OnNew();
  void OnReplace();
  void OnDelete();
  // The properties of the selected entry's data set; nothing without a selection.
  void OnProperties();
  // Files dropped on the entry at the row (past the last entry: added).
  void DropFiles(int row, const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Refill();
  // The first file the chooser gives; empty when cancelled.
  QString ChooseOne();
  // The entry the user chose; null when none is selected.
  const QListWidgetItem* SelectedItem() const;
  // The selected entry, or null after the message.
  const QListWidgetItem* SelectedOrTell(const char* message);
  size_t SessionPosition(const QListWidgetItem* item) const;

  OpenDataSession& session_;
  Prompter& prompter_;
  FileChooser chooser_;
  QListWidget* list_;
  QPushButton* replace_;
  QPushButton* properties_;
  QPushButton* delete_;
};

}  // namespace tavlin
