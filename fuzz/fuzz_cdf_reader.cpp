// Random bytes as a CDF file through the data model's CDF reader: column discovery (the
// THEMIS naming rules included), a full load and a reload. The first byte picks the file
// name, and so the instrument rules, and the data set's number; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/readers/cdf_columns.h"
#include "data/services.h"
#include "data/tavlin_data.h"
#include "fuzz/message_count.h"
#include "fuzz/scratch_folder.h"

namespace {

// A sparse file may name a record billions on, and the reader then needs the memory for
// it; a fuzz run has not that much, so such inputs stop after discovery.
constexpr int64_t kMaxValues = int64_t{1} << 25;

// Where the input goes, in a folder of the process's own emptied of the last input; the
// file name picks the instrument rules.
std::filesystem::path InputPath(uint8_t control) {
  static const char* const kNames[] = {"tha_l2_fgm_20080101_v01.cdf", "thc_l2_esa_20080101_v01.cdf",
                                       "thg_l2_mag_20080101_v01.cdf", "st_l2_sta_20080101_v01.cdf", "data.cdf"};
  static const tavlin::fuzz::ScratchFolder folder("tavlin-fuzz-cdf-reader");
  folder.Clear();
  return folder.path / kNames[control % 5];
}

bool SmallEnough(const std::filesystem::path& path, size_t fields) {
  tavlin::cdf::CdfFile file;
  if (!file.Open(path)) return true;
  const tavlin::CdfPlan plan = tavlin::PlanCdfColumns(file, "", "");
  return plan.recordCount <= kMaxValues / static_cast<int64_t>(std::max<size_t>(fields, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::filesystem::path path = InputPath(control);
  tavlin::fuzz::WriteBytes(path, data + 1, size - 1);
  tavlin::fuzz::CountingPrompter prompter;
  tavlin::COptions options;
  tavlin::DataServices services(prompter, options);
  tavlin::CTavlinData set(services.Options());
  set.DataNumber = 1 + (control >> 7);
  set.SetDataPath(path.string());
  if (set.ReadColumnNames(services, false) != 1 || !SmallEnough(path, set.Fields.size())) return 0;
  prompter.NextStep();
  if (set.LoadData(services, "", -1, -1) != 1) return 0;
  prompter.NextStep();
  set.LoadData(services, "", 1, set.RecordCount);
  return 0;
}
