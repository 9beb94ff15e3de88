// Flatfiles, PDS3 and PDS4 tables and ZTB files through column discovery and the record
// readers, as the document loads them. The first byte picks the kind of file (its low
// three bits) and the options (reuse, flag values, a confirmed cancel), the next two give
// the length of the label or header (none for ZTB), which follows; the rest is the data
// file. A full load is followed by a reload from record 1.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "data/services.h"
#include "data/tavlin_data.h"
#include "platform/progress.h"

namespace {

struct Kind {
  const char* label;  // null for a file without a label
  const char* data;
};

// Card header, column table, PDS3 label, PDS4 label, ZTB.
constexpr Kind kKinds[] = {{".ffh", ".ffd"}, {".DES", ".DAT"}, {".LBL", ".TAB"}, {".xml", ".tab"}, {nullptr, ".ztb"}};

void Write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

// A folder of this process's own, emptied for every input and removed when it ends.
struct Folder {
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tavlin-fuzz-loading-" + std::to_string(getpid()));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t control = data[0];
  const Kind& kind = kKinds[(control & 7) % std::size(kKinds)];
  static const Folder folder;
  folder.Clear();
  // Labels name their table in upper or lower case; both spellings are there.
  const std::filesystem::path base = folder.path / "f";
  size_t labelSize = 0;
  if (kind.label) {
    labelSize = std::min<size_t>(size - 3, data[1] | (data[2] << 8));
    Write(base.string() + kind.label, data + 3, labelSize);
  }
  Write(base.string() + kind.data, data + 3 + labelSize, size - 3 - labelSize);
  if (std::string(kind.data) == ".TAB") Write(folder.path / "F.TAB", data + 3 + labelSize, size - 3 - labelSize);

  tavlin::DataServices services;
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
  if (set.LoadData(services, "", -1, -1) == 1) set.LoadData(services, "", 1, set.RecordCount);
  return 0;
}
