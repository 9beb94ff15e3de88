#include "app/main/application.h"
#include "app/main/main_window.h"

int main(int argc, char** argv) {
  const std::unique_ptr<QApplication> application = tavlin::CreateApplication(argc, argv);
  tavlin::MainWindow window;
  window.show();
  return QApplication::exec();
}
