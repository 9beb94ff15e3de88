// Random file content through text column discovery (delimited and Tecplot) and the
// record reader. The first byte picks the layout, the delimiters and whether the first
// field is read as a time (by format code or by a custom mask), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/services.h"
#include "data/tavlin_data.h"
#include "fuzz/message_count.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  static const tavlin::fuzz::ScratchFolder folder("tavlin-fuzz-text");
  const std::filesystem::path path = folder.path / "input.dat";
  tavlin::fuzz::WriteBytes(path, data + 1, size - 1);
  tavlin::fuzz::CountingPrompter prompter;
  tavlin::COptions options;
  tavlin::DataServices services(prompter, options);
  services.Options().MaxErrors = 1 + (control >> 5);
  services.Options().OmitBadRecords = control & 1;
  services.Options().FlagValues = "0 -1";
  tavlin::CTavlinData set(services.Options());
  set.DataNumber = 1 + (control >> 7);
  set.SetDataPath(path.string());
  set.FileType = tavlin::kFileTypeAscii;
  set.AsciiFormat = (control >> 1) & 1;
  set.AsciiFieldDelim = (control & 4) ? "\\s\\t," : "\\s\\t,|/!@#$%^&()";
  set.AsciiComment = (control & 8) ? "" : "/*";
  if (set.ReadColumnNames(services, (control & 16) != 0) == 1 && !set.Fields.empty()) {
    tavlin::CTavlinField& first = *set.Fields.front();
    first.Type = (control & 32) ? 0 : 1;
    first.TimeFormat = control % 32;
    first.TimeFormatStyle = (control & 64) ? 1 : 0;
    first.TimeMask = "%year%-%doy%T%hour%:%min%:%sec%.%msec%";
    if (set.Fields.size() > 1) set.Fields.back()->Span = 2;
    prompter.NextStep();
    if (set.LoadData(services, "", -1, -1) == 1) {
      prompter.NextStep();
      set.LoadData(services, "", 1, set.RecordCount);
    }
  }
  return 0;
}
