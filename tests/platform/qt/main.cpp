// The platform tests that send input events (message boxes answered by key) need an
// application that ends before the exit handlers run: Qt's input devices are globals
// that go first, and an application that outlives them crashes on its way out.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
