/*
 * Sets up a frame whose central widget is an MDI area and whose File menu has one action, Exit,
 * which goes through the window's normal close.
 */
#include "app/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>

namespace tavlin {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("TAVLIN"));
  setCentralWidget(mdiArea_);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* exit = file->addAction(tr("E&xit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  resize(1024, 768);
}

}  // namespace tavlin
