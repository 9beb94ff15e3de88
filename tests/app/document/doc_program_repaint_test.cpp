// A stored program run while the views repaint (the progress window lets them): the
// drawing after the run follows the values the program wrote, not what a repaint in the
// middle of it kept of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "app/document/tavlin_doc.h"
#include "plot/draw/field_summary.h"

namespace tavlin {
namespace {

// A progress window that repaints at every move of its bar.
class RepaintingProgress : public NullProgress {
 public:
  explicit RepaintingProgress(std::function<void()> repaint) : repaint_(std::move(repaint)) {}
  int SetPos(int position) override {
    repaint_();
    return NullProgress::SetPos(position);
  }

 private:
  std::function<void()> repaint_;
};

TEST(DocumentProgram, ARepaintDuringTheRunDoesNotOutliveIt) {
  SilentPrompter prompts;
  COptions options;
  HeadlessDocumentHost host{DataServices(prompts, options)};
  CTavlinDoc doc(host);
  constexpr int64_t kRecords = 200'000;
  auto values = std::make_unique<double[]>(static_cast<size_t>(kRecords));
  for (int64_t i = 0; i < kRecords; ++i) values[static_cast<size_t>(i)] = static_cast<double>(i % 1000);
  CTavlinData* data = doc.AppendDataSet("");
  data->RecordCount = kRecords;
  const CTavlinField* a = data->AddFieldWithValues("a", "", kRecords, std::move(values), 1);
  int repaints = 0;
  host.Services().SetProgressFactory([&] {
    return std::make_unique<RepaintingProgress>([&] {
      ++repaints;
      SummaryOf(*a);
    });
  });
  ASSERT_TRUE(doc.RunProgram("a = a + 100"));
  EXPECT_GT(repaints, 1);
  const auto summary = SummaryOf(*a);
  ASSERT_TRUE(summary);
  const ColumnExtremes all = summary->Find(a->Values(), 0, kRecords);
  EXPECT_EQ(all.low, 100);
  EXPECT_EQ(all.high, 1099);
}

}  // namespace
}  // namespace tavlin
