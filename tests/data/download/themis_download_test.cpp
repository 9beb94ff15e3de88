// THEMIS daily files: calendar days (year ends, leap days, bad texts), the server and
// local paths of a choice (the "All" probes, data-set order, GMAG alone), and downloads
// from a server of the test's own (folder question, refusal, 404, cancel, current copies).
#include "data/download/themis_download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/services.h"
#include "tests/support/forwarding_progress.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using Days = std::vector<std::string>;

// Both ends of the span are included, so a day to itself gives one entry. The rows cross a year
// end, and the end of February in a leap year (2008, with the 29th) and in an ordinary one (2007,
// straight to March 1).
TEST(ThemisDownload, DaysAreCalendarDates) {
  // Expectations from Python's datetime.date + timedelta(days=1).
  const struct {
    const char* start;
    const char* stop;
    // An empty list and nullopt differ: "20080220" to "20080219" are two real days in the wrong
    // order and give no days, while nullopt means that a text is no day at all: seven digits,
    // February 30, a month 13, a letter O among the digits, or nothing.
    std::optional<Days> days;
  } cases[] = {
      {"20081230", "20090102", Days{"20081230", "20081231", "20090101", "20090102"}},
      {"20080228", "20080301", Days{"20080228", "20080229", "20080301"}},
      {"20070228", "20070301", Days{"20070228", "20070301"}},
      {"20080219", "20080219", Days{"20080219"}},
      {"20080220", "20080219", Days{}},
      {"2008021", "20080219", std::nullopt},
      {"20080230", "20080301", std::nullopt},
      {"20081301", "20081302", std::nullopt},
      {"2008O219", "20080219", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ThemisDays(c.start, c.stop), c.days) << c.start << " " << c.stop;
}

// A probe letter becomes an index by its distance from 'a', so "bd" sets flags 1 and 3; only 'a'
// to 'e' fit the five flags, and nothing here checks that. Data sets become flags too, so the
// order in which a caller lists them is lost. The days stay unset.
ThemisChoice Choose(std::string probes, std::vector<ThemisDataSet> sets, bool all = false) {
  ThemisChoice choice;
  choice.allProbes = all;
  for (char p : probes) choice.probes[static_cast<size_t>(p - 'a')] = true;
  for (ThemisDataSet set : sets) choice.dataSets[static_cast<size_t>(set)] = true;
  return choice;
}

// Keeps the order of the plan, so comparing the result checks the order of the files as well as
// their names.
std::vector<std::string> Names(const std::vector<ThemisFile>& files) {
  std::vector<std::string> names;
  for (const ThemisFile& file : files) names.push_back(file.name);
  return names;
}

// Roots are given here without a closing slash and further down with one; both must join to the
// path with exactly one. The year folder comes from each file's own day, so two neighbouring days
// land in 2008 and 2009.
TEST(ThemisDownload, PlanNamesEveryFileOnTheServerAndLocally) {
  const ThemisChoice one = Choose("c", {ThemisDataSet::FGM});
  const std::vector<ThemisFile> files = PlanThemisFiles(one, {"20081231", "20090101"}, "http://srv/data/themis", "/l");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].url, "http://srv/data/themis/thc/l2/fgm/2008/thc_l2_fgm_20081231_v01.cdf");
  EXPECT_EQ(files[0].path(), "/l/thc/l2/fgm/2008/thc_l2_fgm_20081231_v01.cdf");
  EXPECT_EQ(files[1].url, "http://srv/data/themis/thc/l2/fgm/2009/thc_l2_fgm_20090101_v01.cdf");
  EXPECT_EQ(files[1].folder, "/l/thc/l2/fgm/2009/");

  // The sets are listed out of order on purpose: the plan has its own fixed order, FGM, STATE,
  // ESA, SST, MOM.
  const ThemisChoice every = Choose(
      "b", {ThemisDataSet::MOM, ThemisDataSet::STATE, ThemisDataSet::ESA, ThemisDataSet::SST, ThemisDataSet::FGM});
  EXPECT_EQ(Names(PlanThemisFiles(every, {"20080219"}, "r/", "l/")),
            (std::vector<std::string>{"thb_l2_fgm_20080219_v01.cdf", "thb_l1_state_20080219_v01.cdf",
                                      "thb_l2_esa_20080219_v01.cdf", "thb_l2_sst_20080219_v01.cdf",
                                      "thb_l2_mom_20080219_v01.cdf"}));
  // STATE is the one set at level 1, which must show in the folder as well as in the file name;
  // index 1 is its place in the plan.
  EXPECT_EQ(PlanThemisFiles(every, {"20080219"}, "r/", "l/")[1].url,
            "r/thb/l1/state/2008/thb_l1_state_20080219_v01.cdf");

  // "All " fetches the five probes whatever the single boxes say.
  EXPECT_EQ(Names(PlanThemisFiles(Choose("", {ThemisDataSet::ESA}, true), {"20080219"}, "r/", "l/")),
            (std::vector<std::string>{"tha_l2_esa_20080219_v01.cdf", "thb_l2_esa_20080219_v01.cdf",
                                      "thc_l2_esa_20080219_v01.cdf", "thd_l2_esa_20080219_v01.cdf",
                                      "the_l2_esa_20080219_v01.cdf"}));
  // Probes without a data set name no file, and the GMAG flag adds none to this plan.
  ThemisChoice gmagOnly = Choose("abcde", {});
  gmagOnly.gmag = true;
  EXPECT_TRUE(PlanThemisFiles(gmagOnly, {"20080219"}, "r/", "l/").empty());
}

// Of the three sets chosen, STATE and MOM come back as flags 1 and 4 and SST is dropped. Probes b
// and d keep their own flags although "All" is set too, so neither overwrites the other.
TEST(ThemisDownload, ChoiceKeepsAllButSstAndDownloadOnly) {
  COptions options;
  ThemisChoice choice = Choose("bd", {ThemisDataSet::STATE, ThemisDataSet::SST, ThemisDataSet::MOM}, true);
  choice.start = "20090101";
  choice.stop = "20090103";
  choice.downloadOnly = true;
  StoreThemisChoice(choice, options);
  ThemisChoice read = ThemisChoiceFromOptions(options);
  EXPECT_EQ(read.start, "20090101");
  EXPECT_EQ(read.stop, "20090103");
  EXPECT_TRUE(read.allProbes);
  EXPECT_EQ(read.probes, (std::array<bool, 5>{false, true, false, true, false}));
  EXPECT_EQ(read.dataSets, (std::array<bool, 5>{false, true, false, false, true}));
  EXPECT_FALSE(read.downloadOnly);
}

TEST(ThemisDownload, LocalRootExpandsHome) {
  // The fallback keeps a null pointer out of std::string when HOME is unset.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  EXPECT_EQ(ExpandLocalRoot("~/data/themis/"), home + "/data/themis/");
  EXPECT_EQ(ExpandLocalRoot("/srv/themis"), "/srv/themis/");
}

// The body repeats the path, so a test can tell which file it got. The missing day is matched with
// its underscores, as it stands in a file name. A "slow" path sends 20000 bytes in 40 pieces 20 ms
// apart, about 0.8 s, which leaves time to cancel in the middle.
struct Server {
  test::LocalHttpServer http{[](const std::string& path) {
    if (path.find("_20080220_") != std::string::npos) return test::HttpReply{404, "no data that day"};
    test::HttpReply reply{200, "CDF of " + path};
    if (path.find("slow") != std::string::npos) {
      reply.body = std::string(20000, 'x');
      reply.pieceSize = 500;
      reply.pieceDelayMs = 20;
    }
    return reply;
  }};
};

// The services are built from the prompter and the options, so they must be declared after both.
// Tests change the options after construction and read them back after a fetch.
struct ThemisRun {
  test::TempDir local;
  COptions options;
  ScriptedPrompter prompter;
  HeadlessProgress progress;
  DataServices services{prompter, options};
  std::vector<std::string> fetched;
  explicit ThemisRun(const Server& server) {
    options.ThemisRemoteDir = server.http.Url("/themis/");
    options.ThemisLocalDir = local.path().string() + "/";
    // Each progress window forwards to the one `progress` member, so a test can arm a cancel
    // before any window exists.
    services.SetProgressFactory([this] { return std::make_unique<test::ForwardingProgress>(progress); });
  }
  ThemisOutcome Fetch(const std::string& start, const std::string& stop, const std::string& probes = "a") {
    ThemisChoice choice = Choose(probes, {ThemisDataSet::FGM});
    choice.start = start;
    choice.stop = stop;
    return FetchThemisChoice(services, choice, fetched);
  }
};

TEST(ThemisDownload, FilesArriveNewestFirstAfterTheFolderQuestion) {
  Server server;
  ThemisRun run(server);
  ASSERT_EQ(run.Fetch("20081231", "20090101"), ThemisOutcome::Done);
  const std::string root = run.local.path().string();
  EXPECT_EQ(run.fetched, (std::vector<std::string>{root + "/tha/l2/fgm/2009/tha_l2_fgm_20090101_v01.cdf",
                                                   root + "/tha/l2/fgm/2008/tha_l2_fgm_20081231_v01.cdf"}));
  EXPECT_EQ(test::ReadFileBytes(run.fetched[0]), "CDF of /themis/tha/l2/fgm/2009/tha_l2_fgm_20090101_v01.cdf");
  // The questions come in day order, 2008 before 2009, while the list of files has the newest
  // first.
  EXPECT_EQ(run.prompter.texts(),
            (std::vector<std::string>{"Directory\n" + root + "/tha/l2/fgm/2008/\n\ndoes not exist.\n\nCreate?",
                                      "Directory\n" + root + "/tha/l2/fgm/2009/\n\ndoes not exist.\n\nCreate?"}));
  // Fetching also stores the choice in the options.
  EXPECT_EQ(run.options.ThemisLoadStartTime, "20081231");
  EXPECT_EQ(run.options.ThemisLoadDataA, 1);

  // A second run finds the copies current: no question and no file transfer.
  const int requests = server.http.requests() - server.http.headRequests();
  run.prompter.Clear();
  run.fetched.clear();
  ASSERT_EQ(run.Fetch("20081231", "20090101"), ThemisOutcome::Done);
  EXPECT_EQ(run.fetched.size(), 2u);
  EXPECT_TRUE(run.prompter.texts().empty());
  // HEAD requests are subtracted because checking a copy may still ask the server; only requests
  // for content must not grow.
  EXPECT_EQ(server.http.requests() - server.http.headRequests(), requests);
}

TEST(ThemisDownload, FailuresStopTheRunAndSaySo) {
  Server server;
  ThemisRun refused(server);
  // This answers the folder question. The request count below is zero only while this run comes
  // first, as all four share the server.
  refused.prompter.QueueAnswer(PromptAnswer::Cancel);
  EXPECT_EQ(refused.Fetch("20080219", "20080219"), ThemisOutcome::Failed);
  EXPECT_EQ(refused.prompter.texts().back(), "Download failed");
  EXPECT_EQ(server.http.requests(), 0);

  ThemisRun missing(server);
  // The middle one of three days is a 404, so a single fetched file shows that the run stopped
  // there.
  EXPECT_EQ(missing.Fetch("20080219", "20080221"), ThemisOutcome::Failed);
  EXPECT_EQ(missing.fetched.size(), 1u);  // the day before stays on disk
  EXPECT_EQ(
      missing.prompter.texts().back(),
      "Download failed\n\n" + server.http.Url("/themis/tha/l2/fgm/2008/tha_l2_fgm_20080220_v01.cdf") + "\nHTTP 404");
  // The text sent with the 404 must not be saved as if it were data.
  EXPECT_FALSE(fs::exists(missing.local / "tha/l2/fgm/2008/tha_l2_fgm_20080220_v01.cdf"));

  ThemisRun badDay(server);
  EXPECT_EQ(badDay.Fetch("2008021", "20080219"), ThemisOutcome::Failed);
  EXPECT_EQ(badDay.prompter.texts(), std::vector<std::string>{"Start and Stop must be days written as YYYYMMDD."});

  ThemisRun unwritable(server);
  // No directory can be made under /proc, even by root, so creation fails after the question is
  // accepted.
  unwritable.options.ThemisLocalDir = "/proc/no-such-place/";
  EXPECT_EQ(unwritable.Fetch("20080219", "20080219"), ThemisOutcome::Failed);
  EXPECT_EQ(unwritable.prompter.texts().size(), 3u);
  EXPECT_EQ(unwritable.prompter.texts()[1], "Unable to create directory.");
}

TEST(ThemisDownload, CancelLeavesNoPartialFile) {
  Server server;
  ThemisRun run(server);
  run.options.ThemisRemoteDir = server.http.Url("/slow/");
  // Armed before the fetch; the slow body makes sure that the transfer is still running at the
  // fourth check.
  run.progress.CancelAtCheck(4);
  run.prompter.QueueAnswer(PromptAnswer::Ok);   // create the folder
  run.prompter.QueueAnswer(PromptAnswer::Yes);  // cancel the read
  EXPECT_EQ(run.Fetch("20080219", "20080219"), ThemisOutcome::Cancelled);
  EXPECT_TRUE(run.fetched.empty());
  const fs::path folder = run.local / "tha/l2/fgm/2008";
  EXPECT_TRUE(fs::is_directory(folder));
  // The folder the user agreed to stays, but with neither a partial file nor a temporary in it.
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tavlin
