#pragma once
// "Help > About TAVLIN...": the program's name, picture, version and legal text, and a
// "More..." button with the credits.
#include <QDialog>

class QLabel;

namespace tavlin {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(const QString& versionLine, const QString& legalText, QWidget* parent = nullptr);
  QLabel* versionLabel() const { return version_; }
  QLabel* legalLabel() const { return legal_; }

 private:
  QLabel* version_;
  QLabel* legal_;
};

class CDetailsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CDetailsDialog(QWidget* parent = nullptr);
};

}  // namespace tavlin
