#pragma once
// The keyboard goes back where it was when a dialog, message box, file chooser or progress
// window closes. Without a window manager nobody hands the focus back: the X server gives
// it to the root window, and keys go nowhere until the user clicks a window; a window
// manager may hand it to another window than the one the dialog came from.
//
// Installed once on the application, it watches every dialog-like window: when one shows,
// it notes the widget that last had the keyboard focus (also one that lost it just before,
// as the owner of a progress window does when the progress disables it); when the program
// hides the window, it activates that widget's window and gives the widget the focus again,
// or, when that widget is gone, activates the window the dialog belongs to.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class QEvent;

namespace tavlin {

class FocusReturn : public QObject {
 public:
  // Installs the one instance on the running application (again: nothing more).
  static void Install();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FocusReturn(QObject* parent);
  void Noted(QWidget* window);
  void GiveBack(QWidget* window);

  struct Shown {
    QPointer<QWidget> window;
    QPointer<QWidget> focus;  // had the keyboard when the window showed
  };
  std::vector<Shown> shown_;
  QPointer<QWidget> lastFocus_;
};

}  // namespace tavlin
