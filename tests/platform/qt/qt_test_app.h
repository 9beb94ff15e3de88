#pragma once
// The application object that fonts, painters and printers need, on the platform that
// ctest sets (offscreen). A test program with a main of its own makes it there, on the
// stack, so that it ends before Qt's globals do; others get one that lives to the exit.
#include <QApplication>

namespace tavlin::test {

inline void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tavlin-tests";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
}

}  // namespace tavlin::test
