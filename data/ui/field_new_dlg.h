#pragma once
// Asks for the name and units of a field the document adds to its data sets.
#include <QDialog>
#include <QString>

class QLineEdit;

namespace tavlin {

class Prompter;

class CFieldNewDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CFieldNewDlg(Prompter& prompter, QWidget* parent = nullptr);

  QString Name() const;
  QString Units() const;
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* UnitsEdit() const { return units_; }

  // Stays open, with a message, while the name is empty.
  void accept() override;

 private:
  Prompter& prompter_;
  QLineEdit* name_;
  QLineEdit* units_;
};

}  // namespace tavlin
