// The view over a real document: the example day opened as a new document, paged
// forward, shown 2 and 4 up and printed to PDF, the way a new user would try it. With
// TAVLIN_SCREENSHOTS set to a folder the windows are saved there as PNG files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>

#include "app/document/document_host.h"
#include "app/document/tavlin_doc.h"
#include "app/document/view_doc_adapter.h"
#include "app/view/time_navigation.h"
#include "app/view/ui/metafile_dlg.h"
#include "app/view/ui/page_printer.h"
#include "app/view/ui/tavlin_view.h"
#include "tests/platform/qt/qt_test_app.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Drives a document and its view through a user's steps and checks what each step leaves behind.
// Every test starts afresh from copies of the example files in a temporary folder, with prompts
// answered by a script. The members stand in order of need: the host takes the prompts and
// options, the document takes the host, the adapter and view take the document. Destruction runs
// the other way, so the view goes before the document it shows.
struct ExampleDocument : ::testing::Test {
  test::TempDir temp;
  ScriptedPrompter prompts;
  COptions options;
  HeadlessDocumentHost host{DataServices(prompts, options)};
  CTavlinDoc doc{host};
  DocViewAdapter adapter{doc};
  std::unique_ptr<CTavlinView> view;

  void SetUp() override {
    // Comes first because no widget, and so no view, can be made before the application object
    // exists.
    test::EnsureQtApplication();
    fs::create_directories(temp / "day");
    for (const char* name : {"mag_day.ffh", "mag_day.ffd"}) {
      fs::copy_file(test::SourcePath("examples/data") / name, temp / "day" / name);
    }
    // A failed open ends SetUp here, and the test body is then not run, so no test meets the null
    // view.
    ASSERT_TRUE(doc.OnOpenDocument((temp / "day" / "mag_day.ffh").string()));
    view = std::make_unique<CTavlinView>(doc);
    view->resize(1000, 650);
    view->show();
  }

  void Shoot(const char* name) {
    // Grabbing paints the view, so each call exercises the drawing even when no folder is set for
    // the files.
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* folder = std::getenv("TAVLIN_SCREENSHOTS")) shot.save(QString(folder) + "/" + name);
  }
};

TEST_F(ExampleDocument, PagesForwardShowsTwoAndFourUpAndPrints) {
  Shoot("view-1up.png");
  CTavlinPanel& first = *doc.Page.Panels.front();
  const double start = first.XAxis.Min;
  // Taken before paging, since the step is worked out from the panel that paging moves.
  const double step = PageStep(first, doc.Page.Options);
  view->OnNextPage();
  EXPECT_DOUBLE_EQ(first.XAxis.Min, start + step);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(view->CanPageBack());
  Shoot("view-next-page.png");

  // Paging set the flag; cleared here, it shows below whether the layout changes alone modify the
  // document.
  doc.SetModifiedFlag(false);
  const double shown = first.XAxis.Min;
  view->OnLayout2Up();
  Shoot("view-2up.png");
  view->OnLayout4Up();
  Shoot("view-4up.png");
  EXPECT_EQ(first.XAxis.Min, shown);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(prompts.asked().empty());

  // Without the tool the test ends here as passed, not skipped, on the strength of the checks
  // above.
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) return;
  const fs::path pdf = temp / "day.pdf";
  QPrinter printer(QPrinter::HighResolution);
  PagePrinter::PrepareDefaults(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  printer.setPrintRange(QPrinter::AllPages);
  const PagePrinter pages(adapter, view->Request());
  ASSERT_TRUE(pages.Print(printer, pages.JobFor(printer, 0), nullptr));
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(pdf.string())});
  info.waitForFinished(30000);
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  // The line end after the number stops a prefix from matching: 3 sheets must not accept "Pages:
  // 31".
  EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+" + QString::number(pages.SheetCount()) + "\n")));
  EXPECT_GT(pages.SheetCount(), 1);
  EXPECT_EQ(first.XAxis.Min, shown);
  if (const char* folder = std::getenv("TAVLIN_SCREENSHOTS")) fs::copy_file(pdf, fs::path(folder) / "print-4up.pdf");
}

// Copying as EMF asks for the base device and the grouping: the grouping box starts from
// the GroupTrace setting, and OK keeps its answer there; Cancel keeps the setting.
TEST_F(ExampleDocument, MetafileGroupingStartsFromAndGoesBackToItsSetting) {
  struct Case {
    int setting;
    // A click flips the box: from setting 1 it clears it and OK stores 0, from 0 it ticks it and
    // OK stores 1.
    bool tick;
    QDialogButtonBox::StandardButton answer;
    int settingAfter;
  };
  const Case cases[] = {{1, false, QDialogButtonBox::Ok, 1},
                        {1, true, QDialogButtonBox::Ok, 0},
                        {0, true, QDialogButtonBox::Ok, 1},
                        {0, true, QDialogButtonBox::Cancel, 0}};
  for (const Case& c : cases) {
    options.GroupTrace = c.setting;
    bool shown = false;
    // Queued before the copy command, which does not return while its modal dialog is open; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CMetaFileDlg*>(QApplication::activeModalWidget());
      // With no such dialog, shown stays false and the cases that start from 1 fail below.
      if (!dialog) return;
      shown = dialog->GroupBox()->isChecked();
      if (c.tick) dialog->GroupBox()->click();
      dialog->findChild<QDialogButtonBox*>()->button(c.answer)->click();
    });
    view->OnEditCopy();
    EXPECT_EQ(shown, c.setting != 0);
    EXPECT_EQ(options.GroupTrace, c.settingAfter) << c.setting << c.tick;
  }
}

}  // namespace
}  // namespace tavlin
