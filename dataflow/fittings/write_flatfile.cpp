// The capture fitting: writes the records it reads into the flatfile named by OUTFILE.
// An existing flatfile of that name is replaced only with OVERWRITE=YES. The files are
// written in a fresh folder beside the target and moved into place once complete, so
// that a run cut short never leaves a half-written flatfile under the wanted name.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/flatfile/flatfile.h"
#include "core/strutil/file_lookup.h"
#include "dataflow/fittings/fitting.h"

namespace {

namespace fs = std::filesystem;
using tavlin::CRVNStream;
using tavlin::RVNColumnType;

char FlatfileType(RVNColumnType type) {
  switch (type) {
    case RVNColumnType::kDouble: return 'D';
    case RVNColumnType::kTime: return 'T';
    case RVNColumnType::kReal: return 'R';
    case RVNColumnType::kInteger: return 'I';
    default: return 'A';
  }
}

bool AddColumns(tavlin::FlatFile* file, const CRVNStream& stream) {
  for (const tavlin::CRVNColumn& column : stream.columns()) {
    const char type = FlatfileType(column.type);
    if (!tavlin::flatfile_add_column(file, column.description, column.name, column.units, type,
                                     type == 'A' ? column.width : 0, column.sort_order)) {
      return false;
    }
  }
  return tavlin::flatfile_write_header(file) && tavlin::flatfile_write_columns(file);
}

void CopyRecord(const CRVNStream& stream, tavlin::FlatFile* file) {
  const auto& columns = stream.columns();
  for (size_t k = 0; k < columns.size(); ++k) {
    if (columns[k].type == RVNColumnType::kAlphanumeric) {
      tavlin::flatfile_set_text(file, k, stream.GetText(k));
    } else {
      tavlin::flatfile_set_value(file, k, stream.GetValue(k));
    }
  }
}

// Moves every file of the scratch folder into the target's folder.
bool MoveIntoPlace(const fs::path& scratch, const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch, error)) {
    fs::rename(entry.path(), folder / entry.path().filename(), error);
    if (error) return false;
  }
  return !error;
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& beside) {
    std::string pattern = (beside.parent_path() / ".write_flatfile-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  tavlin::fitting::Fitting fitting("write_flatfile", argc, argv);
  if (!fitting.ReadHeader() || !fitting.WriteHeader()) return 1;
  CRVNStream& stream = fitting.stream();
  if (stream.run_mode() != tavlin::kRunActive) return stream.EndData() ? 0 : 1;

  const std::string outfile = fitting.Argument("OUTFILE").value_or("");
  const bool overwrite = tavlin::EqualIgnoringCase(fitting.Argument("OVERWRITE").value_or("NO"), "YES");
  if (outfile.empty()) {
    fitting.Log("no OUTFILE given");
    return 1;
  }
  if (tavlin::flatfile_exists(outfile) && !overwrite) {
    fitting.Log(outfile + " exists; OVERWRITE=YES replaces it");
    return 1;
  }
  const fs::path target = fs::absolute(outfile);
  ScratchFolder scratch(target);
  if (scratch.path().empty()) {
    fitting.Log("cannot make a scratch folder beside " + outfile);
    return 1;
  }
  tavlin::FlatFilePtr file = tavlin::flatfile_open_any((scratch.path() / target.filename()).string(), "w");
  if (!file || !AddColumns(file.get(), stream)) {
    fitting.Log("cannot write the flatfile " + outfile);
    return 1;
  }
  bool written = true;
  const bool read = fitting.PassRecords([&](CRVNStream& s) {
    CopyRecord(s, file.get());
    written = tavlin::flatfile_write_record(file.get()) && written;
  });
  if (!tavlin::flatfile_close(file, tavlin::kFlatFileAll) || !read || !written) {
    fitting.Log("the flatfile " + outfile + " was not completed");
    return 1;
  }
  if (tavlin::flatfile_exists(outfile)) tavlin::flatfile_delete(outfile);
  if (!MoveIntoPlace(scratch.path(), target.parent_path())) {
    fitting.Log("cannot move the flatfile into place as " + outfile);
    return 1;
  }
  return stream.EndData() ? 0 : 1;
}
