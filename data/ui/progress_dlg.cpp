#include "data/ui/progress_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"

namespace tavlin {

namespace {

// The window a parentless progress dialog belongs to and disables: the modal dialog that
// is up (the operation runs for it, and every other window is shut out by it, the
// progress's Cancel too unless the progress is its child), else the main window (not
// another progress dialog that happens to be active), else the active window.
QWidget* SafeOwner(QWidget* parent) {
  if (parent != nullptr) return parent->window();
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) != nullptr && widget->isVisible()) return widget;
  }
  return QApplication::activeWindow();
}

}  // namespace

CProgressDlg::CProgressDlg(QString caption)
    : status_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      percent_(new QLabel(QStringLiteral(" 0 %"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      caption_(caption.isEmpty() ? QStringLiteral("Progress...") : std::move(caption)) {
  setWindowTitle(caption_);
  setModal(false);
  bar_->setRange(lower_, upper_);
  bar_->setValue(lower_);
  bar_->setTextVisible(false);
  status_->setMinimumWidth(320);
  status_->setWordWrap(true);
  // Enter must not press Cancel.
  cancel_->setAutoDefault(false);
  cancel_->setDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
  auto* barRow = new QHBoxLayout;
  barRow->addWidget(bar_, 1);
  barRow->addWidget(percent_);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addLayout(barRow);
  layout->addLayout(buttonRow);
}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

bool CProgressDlg::Create(QWidget* parent) {
  QWidget* owner = SafeOwner(parent);
  if (owner != nullptr && owner->isEnabled()) {
    owner->setEnabled(false);
    owner_ = owner;
    ownerDisabled_ = true;
  }
  if (owner != nullptr) {
    // A window of its own, transient for the owner, so that a modal owner does not shut
    // its Cancel out.
    setParent(owner, windowFlags() | Qt::Dialog);
    setEnabled(true);
    owner->installEventFilter(this);
    watched_ = owner;
  }
  show();
  ComeForward();
  Repaint();
  return true;
}

void CProgressDlg::ComeForward() {
  raise();
  activateWindow();
}

bool CProgressDlg::eventFilter(QObject* watched, QEvent* event) {
  // A window manager may raise the owner above its own transient (openbox does so with a
  // modal owner, say when the user clicks it): the owner cannot be used while the progress
  // is up, so the progress comes forward again, with the focus, at once.
  if (watched == watched_ && event->type() == QEvent::WindowActivate && isVisible()) {
    QMetaObject::invokeMethod(this, &CProgressDlg::ComeForward, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

void CProgressDlg::DestroyWindow() {
  if (watched_) {
    watched_->removeEventFilter(this);
    watched_ = nullptr;
  }
  if (ownerDisabled_) {
    ownerDisabled_ = false;
    if (owner_) owner_->setEnabled(true);
  }
  hide();
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
  // The title bar's close button counts as Cancel; the operation decides what happens.
  cancel_flag_ = true;
  event->ignore();
}

void CProgressDlg::SetStatus(std::string_view text) {
  statusText_ = ToQString(text);
  Refresh();
}

void CProgressDlg::SetTitle(std::string_view text) { setWindowTitle(ToQString(text)); }

void CProgressDlg::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  bar_->setRange(lower, std::max(lower, upper));
  Refresh();
}

void CProgressDlg::SetStep(int step) { step_ = step; }

int CProgressDlg::SetPos(int position) {
  const int previous = position_;
  position_ = position;
  Refresh();
  return previous;
}

int CProgressDlg::StepIt() { return SetPos(position_ + step_); }

bool CProgressDlg::CheckCancel() {
  // A press of Cancel reaches the flag through the event queue: pump it every time.
  KeepResponsive();
  return std::exchange(cancel_flag_, false);
}

void CProgressDlg::KeepResponsive() {
  if (!Refresh()) PumpEvents();
}

bool CProgressDlg::Refresh() {
  if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintIntervalMs) return false;
  Repaint();
  PumpEvents();
  return true;
}

void CProgressDlg::Repaint() {
  sinceRepaint_.start();
  ++repaints_;
  if (status_->text() != statusText_) status_->setText(statusText_);
  // The bar wraps like the percent does past the upper bound.
  const int span = upper_ - lower_;
  const int shown = span > 0 && position_ > upper_ ? lower_ + (position_ - lower_) % span : position_;
  bar_->setValue(std::clamp(shown, bar_->minimum(), bar_->maximum()));
  const QString percent = QStringLiteral("%1%").arg(ProgressPercent(position_, lower_, upper_));
  if (percent_->text() != percent) percent_->setText(percent);  // no flicker
  if (isVisible()) repaint();
}

void CProgressDlg::PumpEvents() { QApplication::processEvents(QEventLoop::AllEvents); }

QString CProgressDlg::PercentText() const { return percent_->text(); }
QString CProgressDlg::StatusText() const { return status_->text(); }
int CProgressDlg::BarValue() const { return bar_->value(); }

ProgressWindow::ProgressWindow() : dialog_(new CProgressDlg) { dialog_->Create(nullptr); }

ProgressWindow::~ProgressWindow() { delete dialog_.data(); }

void ProgressWindow::SetStatus(std::string_view text) {
  if (dialog_) dialog_->SetStatus(text);
}

void ProgressWindow::SetTitle(std::string_view text) {
  if (dialog_) dialog_->SetTitle(text);
}

void ProgressWindow::SetRange(int lower, int upper) {
  if (dialog_) dialog_->SetRange(lower, upper);
}

void ProgressWindow::SetStep(int step) {
  if (dialog_) dialog_->SetStep(step);
}

int ProgressWindow::SetPos(int position) { return dialog_ ? dialog_->SetPos(position) : position; }

int ProgressWindow::StepIt() { return dialog_ ? dialog_->StepIt() : 0; }

bool ProgressWindow::CheckCancel() { return !dialog_ || dialog_->CheckCancel(); }

void ProgressWindow::KeepResponsive() {
  if (dialog_) dialog_->KeepResponsive();
}

std::function<std::unique_ptr<Progress>()> QtProgressFactory() {
  return [] { return std::make_unique<ProgressWindow>(); };
}

}  // namespace tavlin
