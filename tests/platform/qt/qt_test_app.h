#pragma once
// The application object that fonts, painters and printers need; created once for the
// whole test program (on the platform that ctest sets, offscreen).
#include <QApplication>

namespace tavlin::test {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "tavlin-tests";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
}

}  // namespace tavlin::test
