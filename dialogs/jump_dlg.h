#pragma once
// "Jump to...": asks for the time the view moves to; and RunJumpDialog, the view's way in.
#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;

namespace tavlin {

class CTavlinPage;
class Prompter;

class CJumpDlg : public QDialog {
  Q_OBJECT
 public:
  // A text that does not name a time in full is refused with a message through the
  // prompter, and the dialog stays open.
  explicit CJumpDlg(Prompter& prompter, QWidget* parent = nullptr);
  QLineEdit* timeEdit() const { return time_; }
  std::string text() const;
  // The time the dialog opens on, shown as its text; the refusal's examples show it too.
  void setTime(double time);
  void accept() override;

 private:
  QLineEdit* time_;
  Prompter& prompter_;
  double presetTime_ = 0;
};

// Opens the dialog on the first panel's start and, on OK, hands jump the typed time
// (seconds since 1966). A page without panels has nowhere to jump: nothing opens. Returns
// whether a time was chosen.
bool RunJumpDialog(const CTavlinPage& page, Prompter& prompter, QWidget* parent,
                   const std::function<void(double)>& jump);

}  // namespace tavlin
