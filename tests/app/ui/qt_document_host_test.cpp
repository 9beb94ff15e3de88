// The file-dialog filters of the document's choosers, from the filter texts the document
// gives: names kept, patterns also in capitals.
#include "app/ui/qt_document_host.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(QtDocumentHost, FiltersForQtFileDialogs) {
  EXPECT_EQ(QtFileFilter("PDS Label Files (*.lbl)|*.lbl|Flatfiles (*.des)|*.des|All Files (*.*)|*.*||"),
            QStringLiteral("PDS Label Files (*.lbl *.LBL);;Flatfiles (*.des *.DES);;All Files (*.*)"));
  EXPECT_EQ(QtFileFilter("Data|*.des;*.ffh|"), QStringLiteral("Data (*.des *.DES *.ffh *.FFH)"));
  EXPECT_EQ(QtFileFilter(""), QString());
}

}  // namespace
}  // namespace tavlin
