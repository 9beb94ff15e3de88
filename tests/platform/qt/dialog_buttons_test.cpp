// The OK and Cancel buttons of the plain dialogs: OK accepts and Cancel rejects, through
// the dialog's own accept() (where it checks its fields) when it has one.
#include "platform/qt/dialog_buttons.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include "tests/platform/qt/qt_test_app.h"

namespace tavlin {
namespace {

// A dialog that refuses OK until it is allowed, as a dialog with a bad field does.
class CheckingDialog : public QDialog {
 public:
  bool allowed = false;
  int asked = 0;
  void accept() override {
    ++asked;
    if (allowed) QDialog::accept();
  }
};

TEST(OkCancelButtons, OkGoesThroughTheDialogsOwnAcceptAndCancelRejects) {
  test::EnsureQtApplication();
  for (const bool placed : {false, true}) {
    CheckingDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QDialogButtonBox* buttons = placed ? AddOkCancel(dialog, *layout) : OkCancelButtons(dialog);
    EXPECT_TRUE(buttons->parent() == &dialog) << placed;
    EXPECT_EQ(layout->indexOf(buttons) >= 0, placed) << placed;
    dialog.setResult(-1);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.asked, 1) << placed;
    EXPECT_EQ(dialog.result(), -1) << placed;  // refused: still open
    dialog.allowed = true;
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << placed;
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << placed;
    EXPECT_EQ(dialog.asked, 2) << placed;
  }
}

}  // namespace
}  // namespace tavlin
