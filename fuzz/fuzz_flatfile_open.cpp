// A whole flatfile from one input: the first byte picks the form (card header, column
// table, PDS label), the next two give the header's length, the header text follows and
// the rest is the data file. Opens it, reads every record both ways and seeks about.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/flatfile/flatfile.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int form = data[0] % 3;
  const size_t header_size = std::min<size_t>(size - 3, data[1] | (data[2] << 8));
  static const tavlin::fuzz::ScratchFolder folder("tavlin-fuzz-flatfile");
  folder.Clear();
  const std::string base = (folder.path / "f").string();
  const char* header = form == 0 ? ".ffh" : form == 1 ? ".DES" : ".LBL";
  tavlin::fuzz::WriteBytes(base + header, data + 3, header_size);
  tavlin::fuzz::WriteBytes(base + (form == 0 ? ".ffd" : ".DAT"), data + 3 + header_size, size - 3 - header_size);
  tavlin::FlatFilePtr file = tavlin::flatfile_open_any(base, "r");
  if (!file) return 0;
  const int64_t rows = tavlin::flatfile_row_count(file.get());
  std::vector<std::vector<double>> values(file->ncols(), std::vector<double>(static_cast<size_t>(rows) + 1));
  std::vector<double*> outputs;
  for (auto& column : values) outputs.push_back(column.data());
  tavlin::flatfile_read_values(file.get(), rows + 1, outputs, 1e99);
  tavlin::flatfile_seek(file.get(), rows / 2);
  while (tavlin::flatfile_read_record(file.get())) {
    for (size_t k = 0; k < file->ncols(); ++k) {
      tavlin::flatfile_get_value(file.get(), k);
      tavlin::flatfile_get_text(file.get(), k);
      tavlin::flatfile_is_missing(file.get(), k);
    }
  }
  tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  return 0;
}
