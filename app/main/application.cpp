/*
 * Builds the QApplication first and only then sets LC_NUMERIC, because Qt's constructor would
 * overwrite an earlier setting with the environment's locale.
 */
#include "app/main/application.h"

#include <clocale>

namespace tavlin {

std::unique_ptr<QApplication> CreateApplication(int& argc, char** argv) {
  auto application = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName(QStringLiteral("KSRL"));
  QApplication::setApplicationName(QStringLiteral("TAVLIN"));
  return application;
}

}  // namespace tavlin
