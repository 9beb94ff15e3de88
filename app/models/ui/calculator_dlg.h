#pragma once
// Edits and runs the document's stored calculator programs. Every change takes effect at
// once; there is no Cancel.
#include <QDialog>
#include <functional>

#include "app/models/calculator_session.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace tavlin {

class CCalculateDlg : public QDialog {
  Q_OBJECT
 public:
  // Asks for a new field's name and units: false when cancelled.
  using FieldAsker = std::function<bool(QWidget* parent, QString& name, QString& units)>;

  explicit CCalculateDlg(CTavlinDoc& doc, QWidget* parent = nullptr);

  void SetFieldAsker(FieldAsker asker) { fieldAsker_ = std::move(asker); }
  const CalculatorSession& Session() const { return session_; }
  QListWidget* ProgramList() const { return programs_; }
  QPlainTextEdit* ProgramEdit() const { return edit_; }
  QComboBox* FieldList() const { return fields_; }
  QComboBox* ConstantList() const { return constants_; }

  void OnNew();
  void OnDelete();
  void OnSave();
  void OnRun();
  void OnNewField();
  void accept() override;

 private:
  void ShowPrograms();
  void ShowSelection();
  void Insert(const QString& name);
  bool StoreEdit();

  CTavlinDoc& doc_;
  CalculatorSession session_;
  FieldAsker fieldAsker_;
  QListWidget* programs_;
  QPlainTextEdit* edit_;
  QComboBox* fields_;
  QComboBox* constants_;
};

}  // namespace tavlin
