#include "app/main/application.h"
#include "app/main/tavlin_app.h"
#include "app/ui/single_instance.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Before any thread: what the program starts carries its mark, so that a help browser
  // adopted during a data-flow run is never taken for what a fitting left behind.
  tavlin::MarkProgramEnvironment();
  const std::unique_ptr<QApplication> application = tavlin::CreateApplication(argc, argv);
  tavlin::StartOptions start;
  start.files = QApplication::arguments().mid(1);
  // A second start hands its file to the program already running and ends.
  tavlin::SingleInstance instance;
  if (!start.files.isEmpty() && instance.ForwardToRunning(start.files)) return 0;
  instance.Listen();

  tavlin::CTavlinApp tavlin(tavlin::DefaultProfileStores(), tavlin::BuildVersionStrings());
  QObject::connect(&instance, &tavlin::SingleInstance::filesReceived, &tavlin, &tavlin::CTavlinApp::OpenFiles);
  if (!tavlin.InitInstance(start)) return 1;
  return tavlin.ExitInstance(QApplication::exec());
}
