// The download dialogs on the offscreen platform: they start from the settings, OK keeps
// the choice and downloads from a server of the test's own, a failure keeps the dialog
// open, and the opener gets the files unless "Download Only" is checked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "app/document/ui/themis_dlg.h"
#include "app/document/ui/url_dlg.h"
#include "data/services.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Members are constructed from top to bottom, so the prompter and the options must stay declared
// above services, which is built from both. Options that a test changes afterwards still reach the
// dialogs, because the tests fill them in after this struct exists.
struct Services {
  COptions options;
  ScriptedPrompter prompter;
  DataServices services{prompter, options};
  std::vector<DownloadedFiles> opened;
  // The returned function captures this, so the struct must stay in place and outlive each dialog
  // given the opener. One call adds one entry, which lets the size of opened count the calls.
  std::function<void(const DownloadedFiles&)> Opener() {
    return [this](const DownloadedFiles& files) { opened.push_back(files); };
  }
};

TEST(ThemisDialog, StartsFromTheSettingsAndOkDownloadsTheChoice) {
  // The requested day alone decides the outcome: a path holding _20080220_ gets a 404, any other
  // path a small body.
  test::LocalHttpServer server([](const std::string& path) {
    return path.find("_20080220_") != std::string::npos ? test::HttpReply{404, "no"} : test::HttpReply{200, "cdf"};
  });
  test::TempDir local;
  Services s;
  s.options.ThemisRemoteDir = server.Url("/");
  s.options.ThemisLocalDir = local.path().string();
  s.options.ThemisLoadStartTime = "20080218";
  s.options.ThemisLoadStopTime = "20080219";
  s.options.ThemisLoadDataB = 1;
  s.options.ThemisLoadDataMOM = 1;

  CLoadThemisDlg dialog(s.services, s.Opener());
  EXPECT_EQ(dialog.windowTitle(), "Load Themis Data");
  EXPECT_EQ(dialog.StartEdit()->text(), "20080218");
  EXPECT_TRUE(dialog.ProbeBox(1)->isChecked());
  EXPECT_FALSE(dialog.ProbeBox(0)->isChecked());
  EXPECT_TRUE(dialog.DataSetBox(ThemisDataSet::MOM)->isChecked());
  EXPECT_FALSE(dialog.DataSetBox(ThemisDataSet::SST)->isChecked());

  // This box is ticked after the dialog has read the settings, so the 1 found in the options below
  // can only come from accept() writing the choice back.
  dialog.DataSetBox(ThemisDataSet::FGM)->setChecked(true);
  dialog.show();
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(s.options.ThemisLoadDataFGM, 1);
  ASSERT_EQ(s.opened.size(), 1u);
  // One probe, two data sets (MOM from the settings, FGM ticked here) and two days, the 18th and
  // 19th, give 1 x 2 x 2 = 4 files.
  EXPECT_EQ(s.opened[0].paths.size(), 4u);
  EXPECT_TRUE(s.opened[0].confirmList);

  // A day without data fails the download: the dialog stays open, nothing is opened.
  CLoadThemisDlg failing(s.services, s.Opener());
  failing.StopEdit()->setText("20080220");
  failing.show();
  failing.accept();
  EXPECT_TRUE(failing.isVisible());
  EXPECT_EQ(s.opened.size(), 1u);
  // rfind with position 0 can match only at the very start, so 0 means the text begins with this
  // heading, whatever details follow.
  EXPECT_EQ(s.prompter.texts().back().rfind("Download failed\n\n", 0), 0u);

  CLoadThemisDlg downloadOnly(s.services, s.Opener());
  // Set explicitly, so this download does not depend on the stop day the failed dialog may have
  // left in the settings.
  downloadOnly.StopEdit()->setText("20080219");
  downloadOnly.DownloadOnlyBox()->setChecked(true);
  downloadOnly.show();
  downloadOnly.accept();
  EXPECT_EQ(downloadOnly.result(), QDialog::Accepted);
  // Still the one entry of the first dialog: this download was accepted without calling the
  // opener.
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(UrlDialog, StartsFromTheSettingsAndOpensTheSavedFile) {
  test::LocalHttpServer server([](const std::string&) { return test::HttpReply{200, "t,b\n1,2\n"}; });
  test::TempDir folder;
  Services s;
  s.options.URLSPASE = "http://old";
  s.options.SpaseStart = "2008-01-01";
  CLoadFromURLDlg dialog(s.services, s.Opener());
  EXPECT_EQ(dialog.windowTitle(), "Load From URL");
  EXPECT_EQ(dialog.TextEdit()->text(), "http://old");
  EXPECT_EQ(dialog.StartEdit()->text(), "2008-01-01");
  EXPECT_TRUE(dialog.UseRangeBox()->isChecked());

  std::string proposed;
  // The first chooser records the proposed name and answers with another one; the second declines.
  // The download can therefore succeed only through the first.
  dialog.SetChoosers(
      [&](const std::string& name, std::string& chosen) {
        proposed = name;
        chosen = (folder / "x.csv").string();
        return true;
      },
      [](const std::string&, const std::string&, std::string&) { return false; });
  // The blanks around the address test trimming: the setting checked at the end has none.
  dialog.TextEdit()->setText(QString::fromStdString(" " + server.Url("/d/data.csv") + " "));
  dialog.show();
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(proposed, "data.csv");
  ASSERT_EQ(s.opened.size(), 1u);
  EXPECT_EQ(s.opened[0].paths, std::vector<std::string>{(folder / "x.csv").string()});
  EXPECT_EQ(test::ReadFileBytes(folder / "x.csv"), "t,b\n1,2\n");
  EXPECT_EQ(s.options.URLSPASE, server.Url("/d/data.csv"));
}

}  // namespace
}  // namespace tavlin
