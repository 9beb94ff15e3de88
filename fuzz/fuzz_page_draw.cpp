// A page file (Data blocks with values and a Page block) read from arbitrary text, its
// ranges updated and the page drawn into the recording context: every drawing step must
// cope with whatever values and settings a document holds. The page is drawn with the
// fields' column summaries and without them, and the two drawings must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/recording_dc.h"
#include "plot/draw/field_summary.h"
#include "tests/tools/page_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavlin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SilentPrompter prompts;
  COptions settings;
  const DataServices services(prompts, settings);
  CTavlinDataset dataset;
  CTavlinPage page(settings);
  if (!pagefile::Read(bytes, dataset, page, services)) return 0;
  pagefile::Prepare(page, dataset, {400, 300}, prompts);
  DeviceCaps caps;
  caps.horzRes = 400;
  caps.vertRes = 300;
  const auto drawn = [&](bool summarised) {
    ColumnSummaryUse() = {summarised, 0, 0};
    RecordingDC dc(caps);
    page.DrawPage(dc, dataset, {400, 300});
    return dc.Text();
  };
  if (drawn(true) != drawn(false)) std::abort();
  return 0;
}
