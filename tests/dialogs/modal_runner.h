#pragma once
// Acts on the modal dialog that the code under test is about to run, once it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

namespace tavlin::test {

template <class Dialog>
void WhenModalShown(std::function<void(Dialog&)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

}  // namespace tavlin::test
