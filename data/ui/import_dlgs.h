#pragma once
// The three dialogs that tell the text readers how to read a file: delimiters, data
// types and field assignment. Each keeps its state in the engine's editor (see
// data/import_dialogs.h) and only mirrors it in widgets.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "data/import_dialogs.h"
#include "data/tavlin_data.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavlin {

class Prompter;

class CDelimDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDelimDlg(DelimiterSettings settings, QWidget* parent = nullptr);
  DelimiterSettings Settings() const { return editor_.Settings(); }

  QButtonGroup* Choices() const { return choices_; }
  QLineEdit* DelimiterEdit() const { return delimiters_; }
  QPushButton* ResetButton() const { return reset_; }

 private:
  void Show();

  DelimiterEditor editor_;
  QButtonGroup* choices_;
  QLineEdit* delimiters_;
  QLineEdit* comment_;
  QSpinBox* headerLines_;
  QPushButton* reset_;
};

class CDataTypeDlg : public QDialog {
  Q_OBJECT
 public:
  CDataTypeDlg(std::vector<std::unique_ptr<CTavlinField>> fields, const COptions& options, QWidget* parent = nullptr);
  // The fields, whichever way the dialog was closed.
  std::vector<std::unique_ptr<CTavlinField>> TakeFields() { return editor_.TakeFields(); }

  QListWidget* List() const { return list_; }
  QComboBox* Formats() const { return formats_; }
  QRadioButton* MaskButton() const { return mask_; }
  QLineEdit* MaskEdit() const { return maskEdit_; }
  QPushButton* JoinButton() const { return join_; }
  QPushButton* TokenButton() const { return token_; }
  QComboBox* Tokens() const { return tokens_; }
  QLabel* Sample() const { return sample_; }
  void accept() override;

 private:
  void ReadControls();
  void SelectionChanged();
  void Join();
  void ShowEditor();
  void FillList();

  DataTypeEditor editor_;
  QListWidget* list_;
  QComboBox* formats_;
  QRadioButton* fixed_;
  QRadioButton* mask_;
  QLineEdit* maskEdit_;
  QPushButton* token_;
  QComboBox* tokens_;
  QLabel* sample_;
  QPushButton* join_;
  bool showing_ = false;
};

class CAssignFieldDlg : public QDialog {
  Q_OBJECT
 public:
  CAssignFieldDlg(std::vector<std::string> expected, std::vector<std::string> columns, Prompter& prompter,
                  QWidget* parent = nullptr);
  // After OK: expected name + "-->" + column name, one per expected name.
  const std::vector<std::string>& Assignments() const { return assignments_; }

  QListWidget* Available() const { return available_; }
  QListWidget* AssignmentList() const { return list_; }
  void accept() override;

 private:
  void AssignSelected();
  void ShowEntries();

  AssignFieldEditor editor_;
  Prompter& prompter_;
  std::vector<std::string> assignments_;
  QListWidget* available_;
  QListWidget* list_;
};

// The dialogs of column discovery, shown modally over the main window.
class QtImportDialogs : public ImportDialogs {
 public:
  bool EditDelimiters(DelimiterSettings& settings) override;
  void EditDataTypes(std::vector<std::unique_ptr<CTavlinField>>& fields, const COptions& options) override;
};

}  // namespace tavlin
