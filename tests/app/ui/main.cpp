// The view tests open windows and message boxes: their application must end before Qt's
// globals do, so it lives on the stack of main.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
