#pragma once
// The shell of every configuration dialog: tabs of pages with OK, Cancel and Apply. The
// sheet's owner gives the pages a copy of what they edit; a page loads its controls from
// that copy the first time it is shown and, on OK or Apply, checks and commits them back.
// A refused field keeps the sheet open on its page with the focus in the field. Pages
// never shown commit nothing, so their values go back unchanged.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tavlin {

class Prompter;

// A number field with up and down arrows that step within the arrows' range. Typed text
// may lie outside it; the page's check refuses it then.
class CSpinField : public QWidget {
  Q_OBJECT
 public:
  CSpinField(int spinMinimum, int spinMaximum, double stepSize = 1, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  void StepBy(int steps);

 private:
  QLineEdit* edit_;
  int spinMinimum_, spinMaximum_;
  double stepSize_;
};

class PropertyPage : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyPage(const QString& title, QWidget* parent = nullptr);
  const QString& title() const { return title_; }
  bool loaded() const { return loaded_; }
  void EnsureLoaded();

  // Copies the edited values into the controls.
  virtual void Load() = 0;
  // Copies the controls back into the edited values; false when a field is refused (the
  // page has then told the user and focused the field).
  virtual bool Commit() = 0;

 protected:
  // Checks a field against its range, showing the refusal and focusing the field.
  bool CommitInteger(QLineEdit* edit, int minimum, int maximum, int& value);
  bool CommitInteger(QLineEdit* edit, int& value);
  bool CommitReal(QLineEdit* edit, double& value);
  Prompter& prompter() const;

 private:
  friend class PropertySheet;
  bool Refuse(QLineEdit* edit, const std::string& message);

  QString title_;
  bool loaded_ = false;
  Prompter* prompter_ = nullptr;
};

class PropertySheet : public QDialog {
  Q_OBJECT
 public:
  // The prompter shows the refusals (a message box when none is given).
  explicit PropertySheet(const QString& caption, QWidget* parent = nullptr, Prompter* prompter = nullptr);
  ~PropertySheet() override;

  // The sheet takes the page.
  void AddPage(PropertyPage* page);
  PropertyPage* page(int index) const { return pages_.at(static_cast<size_t>(index)); }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  void ShowPage(int index);

  QTabWidget* tabs() const { return tabs_; }
  // What shows the pages' messages.
  Prompter& prompter() const { return *prompter_; }
  QPushButton* okButton() const;
  QPushButton* cancelButton() const;
  QPushButton* applyButton() const;

  // Commits every loaded page; false at the first refusal, showing its page.
  bool CommitPages();

 signals:
  // Apply or OK committed the pages.
  void applied();

 public slots:
  void accept() override;

 private:
  void Apply();

  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  std::vector<PropertyPage*> pages_;
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompter_;
};

}  // namespace tavlin
