#include "platform/qt/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>

namespace tavlin {

namespace {

QString InstanceName() { return QStringLiteral("tavlinFocusReturn"); }

// Dialogs, message boxes, file choosers and progress windows; not menus, tool tips, the
// banner, floating tool bars or the main windows.
bool IsDialogLike(const QWidget& widget) {
  return widget.isWindow() && (widget.windowType() == Qt::Dialog || widget.windowType() == Qt::Sheet);
}

bool Within(const QWidget& window, const QWidget* widget) {
  return widget != nullptr && (widget == &window || window.isAncestorOf(widget));
}

}  // namespace

FocusReturn::FocusReturn(QObject* parent) : QObject(parent) {
  setObjectName(InstanceName());
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr) lastFocus_ = now;
  });
  lastFocus_ = QApplication::focusWidget();
}

void FocusReturn::Install() {
  if (qApp == nullptr || qApp->findChild<QObject*>(InstanceName(), Qt::FindDirectChildrenOnly) != nullptr) return;
  qApp->installEventFilter(new FocusReturn(qApp));
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A window the user minimised or brought back shows and hides on its own: only the
  // program's show and hide count.
  if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType()) {
    return false;
  }
  auto* window = static_cast<QWidget*>(watched);
  if (!IsDialogLike(*window)) return false;
  if (type == QEvent::Show) {
    Noted(window);
  } else {
    GiveBack(window);
  }
  return false;
}

void FocusReturn::Noted(QWidget* window) {
  std::erase_if(shown_, [window](const Shown& s) { return s.window == nullptr || s.window == window; });
  // The widget that has the keyboard, or had it last (the owner of a progress window
  // disables it, and so takes the keyboard from it, before the window shows). The new
  // window comes from its owner, or from the dialog that is up: while the window system has
  // yet to activate that one, the keyboard is still elsewhere, and the widget it will go
  // to is the one that window keeps for it.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : lastFocus_.data();
  QWidget* home = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeModalWidget();
  if (home == window) home = nullptr;
  if (home != nullptr && !Within(*home, focus)) focus = home->focusWidget();
  shown_.push_back({window, Within(*window, focus) ? nullptr : focus});
}

void FocusReturn::GiveBack(QWidget* window) {
  const auto found =
      std::find_if(shown_.begin(), shown_.end(), [window](const Shown& s) { return s.window == window; });
  if (found == shown_.end()) return;
  QWidget* focus = found->focus;
  shown_.erase(found);
  if (focus != nullptr && (!focus->window()->isVisible() || Within(*window, focus))) focus = nullptr;
  QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  QWidget* target = focus ? focus->window() : owner;
  if (target == nullptr || !target->isVisible()) return;
  // Another dialog that is up keeps the keyboard (it came after this one, or this one was
  // its progress window and the focus goes back into it).
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != window && modal != target) return;
  target->activateWindow();
  if (focus == nullptr) return;
  focus->setFocus(Qt::ActiveWindowFocusReason);
  lastFocus_ = focus;  // the next dialog may show before the window system activates this one
}

}  // namespace tavlin
