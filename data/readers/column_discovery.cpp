// The two steps of loading a data set: column discovery (ReadColumnNames) and the
// records (LoadData), each dispatched on the data set's file type.
#include <algorithm>
#include <cctype>

#include "core/flatfile/flatfile.h"
#include "core/pds/pds_label.h"
#include "data/readers/cdf_columns.h"
#include "data/readers/flatfile_layout.h"
#include "data/readers/text_discovery.h"
#include "data/readers/ztb_format.h"
#include "data/services.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

using RecordReader = int (CTavlinData::*)(const DataServices&, Progress&, std::string_view, int64_t, int64_t);

// The record reader of each file type code; a type without one is reported as unknown.
RecordReader ReaderFor(int fileType) {
  // The four flatfile and PDS codes share one reader, which looks at FileType again to tell the
  // two kinds apart. A code added here needs a case in ReadColumnNames too, whose switch covers
  // the same codes.
  switch (fileType) {
    case kFileTypeDescription:
    case kFileTypeFlatfile:
    case kFileTypePds3:
    case kFileTypePds4: return &CTavlinData::ReadFlatfileData;
    case kFileTypeAscii: return &CTavlinData::ReadAsciiData;
    case kFileTypeZtb: return &CTavlinData::ReadZtbData;
    case kFileTypeCdf: return &CTavlinData::ReadCdfData;
    default: return nullptr;
  }
}

// The column index is stored in the base the caller counts in: from 0 for flatfile and ZTB
// columns, from 1 for PDS columns.
CTavlinField* AddDiscoveredField(CTavlinData& data, const std::string& prefix, std::string_view name,
                                 std::string_view units, int type, int code, int columnIndex) {
  CTavlinField* field = data.CreateField(prefix + std::string(name), units, type, code);
  field->ColumnIndex = columnIndex;
  return field;
}

// The old fields go before the file is opened, so a discovery that fails returns 0 and leaves the
// data set without fields. Once the file is open, each way out closes it.
int DiscoverFlatfile(CTavlinData& data, const DataServices& services, const std::string& prefix) {
  data.DeleteFields();
  FlatFilePtr file = flatfile_open_any(data.BasePath, "r");
  if (!file) {
    services.Prompts().Warn("Unable to open flatfile " + data.BasePath);
    return 0;
  }
  if (file->ncols() == 0) {
    services.Prompts().Warn("No Data Columns Found in Flatfile");
    flatfile_close(file, kFlatFileAll);
    return 0;
  }
  // The choice is made before any field is created, and ReadFlatfileData repeats it on its own
  // open, so both steps settle on the same record length for an unchanged file. A message alone
  // does not stop discovery: it may just tell which length was taken.
  const RecordLengthChoice length = ChooseRecordLength(*file, data.BasePath);
  if (!length.message.empty()) services.Prompts().Warn(length.message);
  if (!length.readable) {
    flatfile_close(file, kFlatFileAll);
    return 0;
  }
  for (size_t i = 0; i < file->ncols(); ++i) {
    // The letter is kept as the field's code and also decides its type: T and J give 0, as
    // PDS_TIME does for PDS columns, and other letters give 1.
    const char letter = flatfile_column_type(file.get(), i);
    AddDiscoveredField(data, prefix, flatfile_column_name(file.get(), i).value_or(""),
                       flatfile_column_units(file.get(), i).value_or(""), letter == 'T' || letter == 'J' ? 0 : 1,
                       letter, static_cast<int>(i));
  }
  // A layout problem is a warning and the fields stay. It is held back when the record length was
  // already reported, so the user gets one message about the layout, not two.
  if (const std::string problem = flatfile_layout_problem(file.get()); length.message.empty() && !problem.empty()) {
    services.Prompts().Warn("The flatfile " + data.BasePath + " may not read as it should: " + problem + ".");
  }
  flatfile_close(file, kFlatFileAll);
  return 1;
}

int DiscoverPds(CTavlinData& data, const DataServices& services, const std::string& prefix) {
  data.DeleteFields();
  std::unique_ptr<PdsLabel> label = pds_product_open(data.BasePath, PDS_ACCESS_READ);
  if (!label) {
    services.Prompts().Warn("Unable to open flatfile " + data.BasePath);
    return 0;
  }
  // Both settings go onto the opened label before pds_label_read, in the same order as when the
  // records are loaded.
  label->echo_statements = false;
  label->pds4 = data.FileType == kFileTypePds4;
  pds_label_read(label.get());
  const int64_t columns = pds_column_count(label.get());
  if (columns < 1) {
    services.Prompts().Warn("No data columns found ");
    pds_product_close(std::move(label));
    return 0;
  }
  // PDS columns are numbered from 1, so a table of three columns gives the indexes 1, 2 and 3. A
  // null name or unit becomes empty text.
  for (int i = 1; i <= columns; ++i) {
    const std::string* name = pds_column_name(label.get(), i);
    const std::string* units = pds_column_units(label.get(), i);
    AddDiscoveredField(data, prefix, name ? *name : "", units ? *units : "",
                       pds_column_type(label.get(), i) == PDS_TIME ? 0 : 1, 'D', i);
  }
  pds_product_close(std::move(label));
  return 1;
}

// The columns come from a fixed table and no file is opened, so this returns 1 even if the data
// file cannot be read; that shows when the records are loaded.
int DiscoverZtb(CTavlinData& data, const std::string& prefix) {
  data.DeleteFields();
  for (size_t i = 0; i < kZtbFieldNames.size(); ++i) {
    const ZtbFieldName& column = kZtbFieldNames[i];
    AddDiscoveredField(data, prefix, column.name, column.units, column.type, 'D', static_cast<int>(i));
  }
  return 1;
}

// The data-type step after PDS and text discovery: the dialog edits the new fields and
// its result is remembered for similar files; a reuse takes the remembered list instead.
void ChooseDataTypes(CTavlinData& data, const DataServices& services, const std::string& prefix, bool reuse) {
  COptions& options = services.Options();
  if (!reuse) {
    // The dialog works on a list moved out of the data set, which holds no fields until the edited
    // list is moved back.
    std::vector<std::unique_ptr<CTavlinField>> fields = std::move(data.Fields);
    data.Fields.clear();
    services.Dialogs().EditDataTypes(fields, options);
    data.Fields = std::move(fields);
    options.RememberedColumns.clear();
    for (const auto& field : data.Fields) {
      // The remembered list owns copies, so it outlives the DeleteFields of this data set.
      auto copy = std::make_unique<CTavlinField>();
      copy->CopyAttributes(field.get());
      options.RememberedColumns.push_back(std::move(copy));
    }
    options.RememberedColumnCounter = 2;
    return;
  }
  // Without a remembered list the discovered fields stay: replacing them by nothing would
  // leave a data set that can read no record.
  if (data.FileType != kFileTypeAscii || options.RememberedColumns.empty()) return;
  data.DeleteFields();
  for (const auto& remembered : options.RememberedColumns) {
    // Discovered names carry the prefix of their own data set, so it is stripped before this one's
    // is added: "2:Bx" reused in data set 3 becomes "3:Bx", not "3:2:Bx".
    CTavlinField* field =
        data.CreateField(prefix + CTavlinDataset::StripDataIndex(remembered->Name), "Number", remembered->Type, 'D');
    field->Span = remembered->Span;
    field->TimeFormat = remembered->TimeFormat;
    field->TimeMask = remembered->TimeMask;
    field->TimeFormatStyle = remembered->TimeFormatStyle;
  }
  ++options.RememberedColumnCounter;
}

}  // namespace

// Data set 1 has no prefix and data set 2 gets "2:"; numbers below 1 give an empty prefix as well.
std::string DataSetPrefix(int dataNumber) { return dataNumber >= 2 ? std::to_string(dataNumber) + ":" : std::string(); }

int CTavlinData::ReadColumnNames(const DataServices& services, bool reuse) {
  StoppedByUser = false;
  // Both calls are made for their effect, ahead of the discovery functions, which read BasePath.
  GetFileName();
  GetBasePath();
  const std::string prefix = DataSetPrefix(DataNumber);
  int result = 0;
  switch (FileType) {
    case kFileTypeDescription:
    case kFileTypeFlatfile: return DiscoverFlatfile(*this, services, prefix);
    case kFileTypePds3:
    case kFileTypePds4: result = DiscoverPds(*this, services, prefix); break;
    case kFileTypeAscii: {
      const TextDiscovery discovery = DiscoverTextColumns(*this, services, prefix, reuse);
      // Kept fields skip the data-type step, so neither the dialog nor the remembered list touches
      // them.
      if (discovery == TextDiscovery::kKeptFields) return 1;
      result = discovery == TextDiscovery::kFound ? 1 : 0;
      break;
    }
    case kFileTypeZtb: return DiscoverZtb(*this, prefix);
    case kFileTypeCdf: return DiscoverCdfColumns(*this, services, prefix);
    default: services.Prompts().Warn("Unknown file type. Unable to load data."); return 0;
  }
  // A failed discovery must stop here, or the dialog would open on an empty list and the
  // remembered columns would be overwritten with nothing.
  if (result == 0) return 0;
  if (PromptTypes) ChooseDataTypes(*this, services, prefix, reuse);
  return 1;
}

int CTavlinData::LoadData(const DataServices& services, std::string_view caption, int64_t first, int64_t last) {
  StoppedByUser = false;
  const RecordReader reader = ReaderFor(FileType);
  std::unique_ptr<Progress> progress = services.MakeProgress();
  progress->SetStatus("Initializing...");
  int result = 0;
  if (reader == nullptr) {
    services.Prompts().Warn("Unknown file type. Unable to load data.");
  } else {
    result = (this->*reader)(services, *progress, caption, first, last);
  }
  progress.reset();
  // Just a result of 1 updates the shown file name and clears NeedsLoad; any other result goes
  // back to the caller with NeedsLoad as it was.
  if (result == 1) {
    services.SetDataFileText(GetFileName());
    NeedsLoad = 0;
  }
  return result;
}

}  // namespace tavlin
