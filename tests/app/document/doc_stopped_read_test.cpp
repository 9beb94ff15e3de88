// A read that the user stopped while a large whole-file GZIP CDF was inflated (Cancel, then
// Yes to "Cancel data read?") is no failure of the file: opening it as a new document,
// reopening a document that names it (also where a moved data file is looked for) and
// Open Data File end there without another word.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/doc_commands.h"
#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/data/readers/cdf_cases.h"
#include "tests/support/forwarding_progress.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// The progress windows of a test, one up at a time: Cancel is pressed at the first check
// while the last status shown is `cancelAt`, and `atFirstCheck` runs at the first check.
class CancellingProgress : public HeadlessProgress {
 public:
  bool CheckCancel() override {
    HeadlessProgress::CheckCancel();
    if (atFirstCheck) std::exchange(atFirstCheck, {})();
    if (cancelAt.empty() || statuses().empty() || statuses().back() != cancelAt) return false;
    cancelAt.clear();
    return true;
  }
  std::string cancelAt;
  std::function<void()> atFirstCheck;
};

// The status of the window that column discovery makes for the inflation.
constexpr const char* kDiscoveryStatus = "Initializing...";

// A whole-file GZIP CDF whose image (72 MB) takes long enough to inflate to be cancelled.
const std::string& LargeImage() {
  static const std::string image = [] {
    const std::vector<uint8_t> bytes = test::WholeFileGzip(test::kLargeImageRecords);
    return std::string(bytes.begin(), bytes.end());
  }();
  return image;
}

struct Fixture : test::DocFixture {
  Fixture() {
    host.Services().SetProgressFactory([this] { return std::make_unique<test::ForwardingProgress>(progress); });
  }
  CancellingProgress progress;
  ScriptedCommandPort port;
};

TEST(StoppedRead, ANewDocumentOverTheFileIsNotOpenedAndNothingIsSaid) {
  test::TempDir temp;
  const fs::path large = temp / "large.cdf";
  test::WriteFileBytes(large, LargeImage());
  Fixture f;
  f.progress.cancelAt = kDiscoveryStatus;
  EXPECT_FALSE(f.doc.OnOpenDocument(large.string()));
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Cancel data read?"});
  EXPECT_EQ(f.progress.checks(), 1);  // the inflation stopped at once
}

// A document saved over a small large.cdf in `folder` (a time and a field to plot against
// it), whose file is then the large one.
fs::path SaveDocumentOverTheFile(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<int64_t> times;
  for (int64_t s = 0; s < 3; ++s) times.push_back(cdf::Tt2000FromSeconds1966(1704326400 + s));
  test::cdfw::WriterFile small;
  small.variables = {test::Variable("t", cdf::kTimeTt2000, test::cdfw::Pack(times), 3),
                     test::Variable("v", cdf::kReal4, test::cdfw::Pack<float>({4, 5, 6}), 3)};
  small.file_compression = 5;
  const std::vector<uint8_t> bytes = test::cdfw::WriteCdf(small);
  test::WriteFileBytes(folder / "large.cdf", std::string(bytes.begin(), bytes.end()));
  test::DocFixture f;
  EXPECT_TRUE(f.doc.OnOpenDocument((folder / "large.cdf").string()));
  EXPECT_TRUE(f.doc.OnSaveDocument((folder / "doc.tvl").string()));
  EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{});
  test::WriteFileBytes(folder / "large.cdf", LargeImage());
  return folder / "doc.tvl";
}

// Reopened where it was saved, or moved beside a damaged copy of its data file so that the
// file is looked for at its original location or chosen: no relocation question follows the
// stop, nor "Unable to get column names".
TEST(StoppedRead, ReopeningADocumentEndsWithoutQuestionsAboutItsDataFile) {
  test::TempDir temp;
  const fs::path saved = SaveDocumentOverTheFile(temp / "a");
  fs::create_directories(temp / "b");
  fs::copy_file(saved, temp / "b" / "doc.tvl");
  test::WriteFileBytes(temp / "b" / "large.cdf", "not a CDF file");
  const std::string tryOriginal = "Would you like to try the original location of the data file?";
  const std::string selectFile = "Would you like to select a data file to use?";
  const struct Case {
    const char* name;
    fs::path document;
    std::vector<PromptAnswer> answers;  // to the questions before "Cancel data read?"
    std::vector<std::string> questions;
  } cases[] = {
      {"in place", saved, {}, {}},
      {"original location", temp / "b" / "doc.tvl", {PromptAnswer::Yes}, {tryOriginal}},
      {"chosen file", temp / "b" / "doc.tvl", {PromptAnswer::No, PromptAnswer::Yes}, {tryOriginal, selectFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.host.dataFileAnswers.push_back(saved.parent_path() / "large.cdf");
    if (!c.answers.empty()) f.prompts.QueueAnswer(PromptAnswer::Ok);  // the damaged copy's message
    for (const PromptAnswer answer : c.answers) f.prompts.QueueAnswer(answer);
    f.prompts.QueueAnswer(PromptAnswer::Yes);
    f.progress.cancelAt = kDiscoveryStatus;
    EXPECT_FALSE(f.doc.OnOpenDocument(c.document.string()));
    std::vector<std::string> texts = f.prompts.texts();
    if (!c.questions.empty()) {
      // The damaged copy is reported as ever.
      ASSERT_FALSE(texts.empty());
      EXPECT_TRUE(texts.front().starts_with("Unable to Open File: large.cdf\n")) << texts.front();
      texts.erase(texts.begin());
    }
    std::vector<std::string> expected = c.questions;
    expected.push_back("Cancel data read?");
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(f.progress.checks(), 1);
  }
}

// Open Data File: a stopped discovery ends the command (no load, no rescale question); a
// stopped load is not reported as a file that cannot be read. The document's own data stay.
TEST(StoppedRead, OpenDataFileSaysNothingAndTheDocumentKeepsItsData) {
  test::TempDir temp;
  const fs::path large = temp / "large.cdf";
  test::WriteFileBytes(large, LargeImage());
  for (const bool inLoad : {false, true}) {
    SCOPED_TRACE(inLoad ? "load" : "discovery");
    Fixture f;
    ASSERT_TRUE(f.doc.OnOpenDocument(test::CopyExampleDay(temp / "day").string()));
    const std::vector<double> bx = test::ValuesOf(f.doc, "BX");
    ASSERT_FALSE(bx.empty());
    f.prompts.Clear();
    f.port.sessions.push_back([&](OpenDataSession& s) { return s.AddDataFile(large.string()) != nullptr; });
    f.port.rescales.push_back({true, true});
    if (inLoad) {
      // The file changes while discovery reads it: the load inflates it again, and is stopped.
      f.progress.atFirstCheck = [&] {
        fs::last_write_time(large, fs::last_write_time(large) + std::chrono::seconds(1));
      };
      f.progress.cancelAt = "Reading file 2 of 2...\nInitializing...";
    } else {
      f.progress.cancelAt = kDiscoveryStatus;
    }
    ASSERT_TRUE(OpenDataFile(f.doc, f.port));
    EXPECT_EQ(f.prompts.texts(), std::vector<std::string>{"Cancel data read?"});
    EXPECT_EQ(f.port.rescales.size(), inLoad ? 0u : 1u);
    ASSERT_EQ(f.doc.Data.Data.size(), 2u);
    EXPECT_NE(f.doc.Data.Data[1]->NeedsLoad, 0);
    EXPECT_EQ(test::ValuesOf(f.doc, "BX"), bx);
    EXPECT_TRUE(f.doc.IsViewReady());
  }
}

}  // namespace
}  // namespace tavlin
