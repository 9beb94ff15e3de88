#pragma once
// Small dialogs around the data sets of a document: their properties, a field chooser, the
// fields to export, the index numbers of files opened together, and the fields a user
// derives from others ("Data Options...").
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlin {

class CTavlinData;
class CTavlinDataset;
class CTavlinField;

// Shows one data set: name, file, records, type and fields. Changes nothing.
class CDataPropDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDataPropDlg(const CTavlinData& data, QWidget* parent = nullptr);
  QString Text(const char* label) const;  // "Name:", "File name:", "Records:", "Type:"
  QListWidget* FieldList() const { return fields_; }

 private:
  QListWidget* fields_;
};

// Picks fields of every data set; after OK, Chosen() holds them in list order.
class CFieldDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFieldDlg(const CTavlinDataset& data, QWidget* parent = nullptr);
  QListWidget* FieldList() const { return list_; }
  const std::vector<CTavlinField*>& Chosen() const { return chosen_; }
  void accept() override;

 private:
  QListWidget* list_;
  std::vector<CTavlinField*> chosen_;
};

// Narrows a list of field names for an export: every name starts checked; after OK the
// list holds the checked names in order.
class CFieldSelectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFieldSelectDlg(std::vector<std::string>& names, QWidget* parent = nullptr);
  QListWidget* CheckList() const { return list_; }
  void accept() override;

 private:
  std::vector<std::string>& names_;
  QListWidget* list_;
};

// The index numbers of data files opened together; the user may reorder them. After OK the
// list's order is the order in which the files are numbered.
class CFileInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFileInfoDlg(std::vector<std::string>& paths, QWidget* parent = nullptr);
  QListWidget* FileList() const { return list_; }
  void MoveSelected(bool up);

 private:
  void Fill(int selectRow);
  std::vector<std::string>& paths_;
  QListWidget* list_;
};

// New fields of a data set: empty ("New ->"), a copy of one field or a matrix of several
// ("Create ->"); OK makes them, in tree order.
class CDataOptions : public QDialog {
  Q_OBJECT
 public:
  explicit CDataOptions(CTavlinDataset& data, QWidget* parent = nullptr);
  QComboBox* DataFiles() const { return files_; }
  QListWidget* FieldList() const { return fields_; }
  QTreeWidget* NewFields() const { return tree_; }
  void OnNew();
  void OnCreate();
  void OnDelete();
  void accept() override;

 private:
  void FillFields();
  CTavlinData* SelectedData() const;
  QTreeWidgetItem* AddEntry(const QString& label, CTavlinData* data);

  CTavlinDataset& data_;
  QComboBox* files_;
  QListWidget* fields_;
  QTreeWidget* tree_;
};

}  // namespace tavlin
