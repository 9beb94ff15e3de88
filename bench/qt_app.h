#pragma once
// The application object that the Qt drawing benchmarks need, on the offscreen platform.
#include <QApplication>

namespace tavlin::bench {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
}

}  // namespace tavlin::bench
