#include "app/view/ui/child_frame.h"

#include <QCloseEvent>

namespace tavlin {

CChildFrame::CChildFrame(QWidget* view, const QString& title, std::function<bool()> mayClose, QWidget* parent)
    : QMdiSubWindow(parent), mayClose_(std::move(mayClose)) {
  setWidget(view);
  setWindowTitle(title);
  setAttribute(Qt::WA_DeleteOnClose);
}

CChildFrame::~CChildFrame() {
  // The view may look at the document while it goes.
  delete widget();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (mayClose_ && !mayClose_()) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

}  // namespace tavlin
