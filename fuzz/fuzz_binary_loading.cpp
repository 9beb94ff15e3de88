// Flatfiles, PDS3 and PDS4 tables and ZTB files through column discovery and the record
// readers, as the document loads them. The first byte picks the kind of file (its low
// three bits) and the options (reuse, flag values, a confirmed cancel), the next two give
// the length of the label or header (none for ZTB), which follows; the rest is the data
// file. A full load is followed by a reload from record 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "data/services.h"
#include "data/tavlin_data.h"
#include "fuzz/message_count.h"
#include "fuzz/scratch_folder.h"
#include "platform/progress.h"

namespace {

struct Kind {
  const char* label;  // null for a file without a label
  const char* data;
};

// Card header, column table, PDS3 label, PDS4 label, ZTB.
constexpr Kind kKinds[] = {{".ffh", ".ffd"}, {".DES", ".DAT"}, {".LBL", ".TAB"}, {".xml", ".tab"}, {nullptr, ".ztb"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t control = data[0];
  const Kind& kind = kKinds[(control & 7) % std::size(kKinds)];
  static const tavlin::fuzz::ScratchFolder folder("tavlin-fuzz-loading");
  folder.Clear();
  // Labels name their table in upper or lower case; both spellings are there.
  const std::filesystem::path base = folder.path / "f";
  size_t labelSize = 0;
  if (kind.label) {
    labelSize = std::min<size_t>(size - 3, data[1] | (data[2] << 8));
    tavlin::fuzz::WriteBytes(base.string() + kind.label, data + 3, labelSize);
  }
  tavlin::fuzz::WriteBytes(base.string() + kind.data, data + 3 + labelSize, size - 3 - labelSize);
  if (std::string(kind.data) == ".TAB")
    tavlin::fuzz::WriteBytes(folder.path / "F.TAB", data + 3 + labelSize, size - 3 - labelSize);

  tavlin::fuzz::CountingPrompter prompter;
  tavlin::COptions options;
  tavlin::DataServices services(prompter, options);
  // A cancel, when asked for, at one of the first progress checks (and confirmed).
  services.SetProgressFactory([control] {
    auto progress = std::make_unique<tavlin::HeadlessProgress>();
    if (control & 0x20) progress->CancelAtCheck(1 + (control >> 6));
    return progress;
  });
  if (control & 0x10) services.Options().FlagValues = "0 -1 1e32";
  tavlin::CTavlinData set(services.Options());
  set.DataNumber = 1 + ((control >> 3) & 1);
  set.SetDataPath(base.string() + (kind.label ? kind.label : kind.data));
  if (set.ReadColumnNames(services, (control & 0x08) != 0) != 1) return 0;
  prompter.NextStep();
  if (set.LoadData(services, "", -1, -1) != 1) return 0;
  prompter.NextStep();
  set.LoadData(services, "", 1, set.RecordCount);
  return 0;
}
