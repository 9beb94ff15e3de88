#include <QApplication>
#include <clocale>

#include "app/main/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Engine code reads and writes numbers with '.'; Qt set the locale from the
  // environment when the application was created, so put numbers back to "C".
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName(QStringLiteral("KSRL"));
  QApplication::setApplicationName(QStringLiteral("TAVLIN"));

  tavlin::MainWindow window;
  window.show();
  return QApplication::exec();
}
