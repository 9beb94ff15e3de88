#pragma once
// The progress window of long operations: a status line, a bar with a percent text and a
// Cancel button. It is modeless; while it is up its owner window is disabled: the parent's
// window, else the modal dialog that is up (whose work it shows), else the main window.
// It is a transient window of the owner and stays in front of it, with the focus, so that
// Cancel and Escape reach it under any window manager. The operation keeps the program
// alive through it:
// the cancel check pumps pending events every time and reports a pressed Cancel; the other
// progress calls repaint and pump at most 20 times a second, however often they come.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavlin {

class CProgressDlg : public QDialog, public Progress {
  Q_OBJECT
 public:
  explicit CProgressDlg(QString caption = {});
  ~CProgressDlg() override;

  // Disables the owner when it is enabled and shows the dialog in front of it. Always
  // succeeds.
  bool Create(QWidget* parent = nullptr);
  // Re-enables the owner if Create disabled it (once), then closes the window.
  void DestroyWindow();

  void SetStatus(std::string_view text) override;
  void SetTitle(std::string_view text) override;
  void SetRange(int lower, int upper) override;
  void SetStep(int step) override;
  int SetPos(int position) override;
  int StepIt() override;
  bool CheckCancel() override;
  void KeepResponsive() override;

  // Shows the current status, position and percent now.
  void Repaint();
  int Repaints() const { return repaints_; }
  QString PercentText() const;
  QString StatusText() const;
  int BarValue() const;
  QPushButton* CancelButton() const { return cancel_; }

  // The time between two repaints: 50 ms, 20 a second.
  static constexpr int kRepaintIntervalMs = 50;

 public slots:
  void accept() override {}                        // Enter does not close the dialog
  void reject() override { cancel_flag_ = true; }  // Cancel and Escape only raise the flag

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Brings the dialog forward whenever its owner is activated while it is up.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Raises the dialog above every window of the program and gives it the focus.
  void ComeForward();
  // Repaints and pumps events when the last repaint is old enough; false when not due.
  bool Refresh();
  void PumpEvents();

  QLabel* status_;
  QProgressBar* bar_;
  QLabel* percent_;
  QPushButton* cancel_;
  QString caption_;
  QString statusText_;
  int lower_ = 0, upper_ = 100, step_ = 1, position_ = 0;
  bool cancel_flag_ = false;
  QPointer<QWidget> owner_;
  bool ownerDisabled_ = false;
  QPointer<QWidget> watched_;  // the owner whose activation brings the dialog forward
  QElapsedTimer sinceRepaint_;
  int repaints_ = 0;
};

// The progress window as the engine holds it. The dialog is a child of the window it
// disables, so Qt deletes it with that window: the engine's handle then deletes nothing
// twice, and tells the operation to stop (its cancel check reports Cancel).
class ProgressWindow : public Progress {
 public:
  ProgressWindow();
  ~ProgressWindow() override;
  CProgressDlg* Dialog() const { return dialog_.data(); }

  void SetStatus(std::string_view text) override;
  void SetTitle(std::string_view text) override;
  void SetRange(int lower, int upper) override;
  void SetStep(int step) override;
  int SetPos(int position) override;
  int StepIt() override;
  bool CheckCancel() override;
  void KeepResponsive() override;

 private:
  QPointer<CProgressDlg> dialog_;
};

// Makes progress windows for the engine (DataServices::SetProgressFactory): each is
// created without a parent, so it disables the main window while it is up.
std::function<std::unique_ptr<Progress>()> QtProgressFactory();

}  // namespace tavlin
