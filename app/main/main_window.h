#pragma once
#include <QMainWindow>

class QMdiArea;

namespace tavlin {

// The program's main frame: an MDI area that holds the document windows.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  QMdiArea* mdiArea() const { return mdiArea_; }

 private:
  QMdiArea* mdiArea_;
};

}  // namespace tavlin
