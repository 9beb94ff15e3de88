/*
 * Fills one data set with named fields, finds them by name and searches their values, and derives
 * file name, base path and file type from the data path. The methods that add a field end in
 * AppendField, so Fields owns it and callers get a plain pointer. Lookups go through FindField,
 * and the value searches then work on the found field's array. Nearest-value scans accept values
 * in any order, while the bisection in NearestIndex needs them ascending.
 */
#include "data/tavlin_data.h"

#include <algorithm>
#include <cmath>

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "data/markup.h"

namespace tavlin {

namespace {

// "km^2" becomes "km\U2": each caret turns into the two characters backslash and U, and the rest
// passes through.
std::string CaretsToSuperscript(std::string_view units) {
  std::string out;
  for (char c : units) {
    if (c == '^') {
      out += "\\U";
    } else {
      out += c;
    }
  }
  return out;
}

// The value of a record (its first element); false when the field has none there.
bool RecordValue(const CTavlinField& field, int64_t record, double& value) {
  // An element count below 1 is taken as 1. With 3 elements per record, record 2 is read at index
  // 6.
  const int64_t index = record * std::max<int64_t>(field.DataElements, 1);
  if (record < 0 || index >= field.ValueCount()) return false;
  value = field.Values()[index];
  return true;
}

// The record of [first, end) whose value is nearest x, the first of equally near ones; the
// scan stops at the first record the field holds no value for. 0 when none is nearer than 1e12.
int64_t NearestRecordByScan(const CTavlinField& field, double x, int64_t first, int64_t end) {
  // A missing value (1e99) lies farther than 1e12 from an ordinary x, so it never becomes the
  // nearest and needs no test of its own. The result starts at 0 even when first is larger, so an
  // empty range gives a record outside it.
  double best = 1e12, value;
  int64_t nearest = 0;
  for (int64_t r = std::max<int64_t>(first, 0); r < end && RecordValue(field, r, value); ++r) {
    const double distance = std::fabs(value - x);
    if (distance < best) best = distance, nearest = r;
  }
  return nearest;
}

}  // namespace

CTavlinData::CTavlinData(const COptions& options)
    : AsciiHeaderLines(options.HeaderLines),
      AsciiFieldDelim(options.FieldDelim),
      AsciiComment(options.CommentStr),
      AsciiFormat(options.AsciiFormat) {}

void CTavlinData::SetDataPath(std::string_view path) {
  DataPath = path;
  // Must run before SetTypeFromExtension, which takes the extension from FileName and not from
  // DataPath.
  GetFileName();
  GetBasePath();
  SetTypeFromExtension();
}

const std::string& CTavlinData::GetFileName() {
  size_t slash = DataPath.rfind('/');
  // A backslash separates folders only when the path has no forward slash at all.
  if (slash == std::string::npos) slash = DataPath.rfind('\\');
  FileName = slash == std::string::npos ? DataPath : DataPath.substr(slash + 1);
  return FileName;
}

const std::string& CTavlinData::GetBasePath() {
  BasePath = WithoutExtension(DataPath);  // never cut at a dot of a folder ("~/.cache/tavlin/rvn")
  return BasePath;
}

int CTavlinData::SetTypeFromExtension() {
  const size_t dot = FileName.rfind('.');
  // Without an extension both the type and the ASCII format stay as they were.
  if (dot == std::string::npos) return FileType;
  struct Entry {
    std::string_view extension;
    int type;
    int asciiFormat;  // -1: unchanged
  };
  static constexpr Entry kTable[] = {
      {".LBL", kFileTypePds3, -1},     {".XML", kFileTypePds4, -1},     {".DES", kFileTypeDescription, -1},
      {".HDR", kFileTypeFlatfile, -1}, {".FFH", kFileTypeFlatfile, -1}, {".ZTB", kFileTypeZtb, -1},
      {".CDF", kFileTypeCdf, -1},      {".DAT", kFileTypeAscii, 1},
  };
  // The table holds capitals, so ".cdf" and ".CDF" match the same entry.
  std::string extension = FileName.substr(dot);
  upper_case_in_place(extension);
  for (const Entry& entry : kTable) {
    if (entry.extension != extension) continue;
    FileType = entry.type;
    if (entry.asciiFormat >= 0) AsciiFormat = entry.asciiFormat;
    return FileType;
  }
  FileType = kFileTypeAscii;  // .asc, .txt, .tab and anything else
  // Resets the 1 that an earlier ".dat" path may have set.
  AsciiFormat = 0;
  return FileType;
}

CTavlinField* CTavlinData::CreateField(std::string_view name, std::string_view units, int type, int code) {
  auto field = std::make_unique<CTavlinField>();
  field->Name = name;
  field->Units = CaretsToSuperscript(units);
  field->Type = type;
  field->StorageCode = code;
  // Taken before the append, so the first field gets column 0.
  field->ColumnIndex = static_cast<int>(Fields.size());
  return AppendField(std::move(field));
}

CTavlinField* CTavlinData::AddFieldWithValues(std::string_view name, std::string_view units, int64_t records,
                                              std::unique_ptr<double[]> values, int internal) {
  return AddElementFieldWithValues(name, units, records, 1, std::move(values), internal);
}

// Takes ownership of the buffer, which must hold records * elements values: 10 records of 3
// elements need 30.
CTavlinField* CTavlinData::AddElementFieldWithValues(std::string_view name, std::string_view units, int64_t records,
                                                     int64_t elements, std::unique_ptr<double[]> values, int internal) {
  CTavlinField* field = CreateField(name, units, 1, 'D');
  field->DataPoints = records;
  field->DataElements = elements;
  field->AdoptValues(std::move(values), records * elements);
  field->IsInternal = internal;
  return field;
}

CTavlinField* CTavlinData::AddFieldLike(std::string_view name, const CTavlinField& model, int64_t records,
                                        std::unique_ptr<double[]> values, int internal) {
  return AddFieldLikeWithLayout(name, model, records, std::move(values), internal, model.ValueLayout);
}

CTavlinField* CTavlinData::AddFieldLikeWithLayout(std::string_view name, const CTavlinField& model, int64_t records,
                                                  std::unique_ptr<double[]> values, int internal, int layout) {
  auto field = std::make_unique<CTavlinField>();
  // Comes first because the assignments below replace some of what it copies, and the buffer
  // length is worked out from the element count the field has afterwards.
  field->CopyAttributes(&model);
  field->DataPoints = records;
  field->AdoptValues(std::move(values), records * std::max<int64_t>(field->DataElements, 1));
  field->Name = name;
  field->IsInternal = internal;
  field->ValueLayout = layout;
  field->ColumnIndex = static_cast<int>(Fields.size());
  return AppendField(std::move(field));
}

// The returned pointer stays good while Fields grows, since the vector moves only the owning
// pointers. It ends with the field.
CTavlinField* CTavlinData::AppendField(std::unique_ptr<CTavlinField> field) {
  Fields.push_back(std::move(field));
  return Fields.back().get();
}

bool CTavlinData::AllocateAll(int64_t records, Prompter& prompter) {
  for (const auto& field : Fields) {
    // With no records the fields are left untouched and the call succeeds. A failure stops at that
    // field, and the ones before it keep their new buffers.
    if (records > 0 && field->AllocateValues(records, std::max<int64_t>(field->DataElements, 1)) == nullptr) {
      prompter.Warn("Unable to allocate space for data");
      return false;
    }
  }
  return true;
}

// Destroys the fields from last to first. Pointers obtained from FindField or the adding methods
// are dangling afterwards.
void CTavlinData::DeleteFields() {
  while (!Fields.empty()) Fields.pop_back();
}

// The comparison is exact, case included, and the first of several fields with the same name wins.
CTavlinField* CTavlinData::FindField(std::string_view name) const {
  for (const auto& field : Fields) {
    if (field->Name == name) return field.get();
  }
  return nullptr;
}

double* CTavlinData::GetFieldValues(std::string_view name) const {
  CTavlinField* field = FindField(name);
  // This is the non-const Values(), so even a caller that only reads steps the field's version and
  // outdates what was derived from it.
  return field == nullptr ? nullptr : field->Values();
}

double CTavlinData::GetValue(int64_t index, std::string_view name) const {
  const CTavlinField* field = FindField(name);
  if (field == nullptr || index < 0 || index >= field->ValueCount()) return kNotFoundValue;
  return field->Values()[index];
}

void CTavlinData::SetUndefinedAt(int64_t record) {
  for (const auto& field : Fields) {
    // Entries of a value list belong to no record, so blanking one by record number would destroy
    // an unrelated value.
    if (field->ValueLayout == kValueList || record < 0 || record >= field->DataPoints) continue;
    const int64_t elements = std::max<int64_t>(field->DataElements, 1);
    const int64_t begin = record * elements;
    const int64_t end = std::min(begin + elements, field->ValueCount());
    // The array may be shorter than DataPoints promises, hence the clamped end. Values() is called
    // only when something is written, which keeps the version of untouched fields.
    if (begin < end) std::fill(field->Values() + begin, field->Values() + end, kUndefinedValue);
  }
}

bool CTavlinData::HasInternalFields() const {
  return std::any_of(Fields.begin(), Fields.end(), [](const auto& field) { return field->IsInternal != 0; });
}

void CTavlinData::CopyAsciiOptions(const CTavlinData& other) {
  AsciiFloatFields = other.AsciiFloatFields;
  AsciiHeaderLines = other.AsciiHeaderLines;
  AsciiFormat = other.AsciiFormat;
  AsciiFieldDelim = other.AsciiFieldDelim;
  AsciiComment = other.AsciiComment;
}

// Fields are not copied although RecordCount is, so the caller has to bring the two into line.
void CTavlinData::CopyProperties(const CTavlinData& other) {
  CopyAsciiOptions(other);
  BasePath = other.BasePath;
  DataPath = other.DataPath;
  RecordCount = other.RecordCount;
  DataNumber = other.DataNumber;
  FileName = other.FileName;
  NeedsLoad = other.NeedsLoad;
  FileType = other.FileType;
}

// Mode 0 gives the nearest record, mode 1 the one before the first value above x, other modes that
// record itself. For values 10, 20, 30 and x = 20, mode 1 gives 1 and mode 2 gives 2. A result of
// 0 can also mean that nothing was found.
int64_t CTavlinData::FindRecord(double x, std::string_view name, int64_t first, int64_t count, int mode) const {
  const CTavlinField* field = FindField(name);
  if (RecordCount <= 0 || field == nullptr) return 0;
  const int64_t end = count < 0 ? RecordCount : std::min(RecordCount, first + count);
  if (mode == 0) return NearestRecordByScan(*field, x, first, end);
  double value;
  for (int64_t r = std::max<int64_t>(first, 0); r < end && RecordValue(*field, r, value); ++r) {
    // The step back is limited at 0, not at first, so mode 1 can return the record just before the
    // range.
    if (value > x) return mode == 1 ? std::max<int64_t>(r - 1, 0) : r;
  }
  return 0;
}

int64_t NearestIndex(double x, const double* values, int64_t count) {
  if (count <= 0) return -1;
  // These two exits establish the invariant below, so the bisection never has to look outside the
  // array.
  if (x < values[0]) return 0;
  if (x > values[count - 1]) return count - 1;
  // Invariant: values[low] <= x <= values[high].
  int64_t low = 0, high = count - 1;
  // Ends with two neighbours around x. For values 1, 4, 9 and x = 6, low moves to 1 and 4 wins,
  // being 2 away against 3.
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    if (values[middle] == x) return middle;
    (values[middle] < x ? low : high) = middle;
  }
  // Decides for the lower index when both neighbours equal x, which the tie rule below would give
  // to the upper one.
  if (values[low] == x) return low;
  return x - values[low] < values[high] - x ? low : high;
}

// Bisects, so the searched values must ascend. Unlike FindRecord it reports failure as -1, which
// cannot be mistaken for a record.
int64_t CTavlinData::SearchRecord(double x, std::string_view name, int64_t first, int64_t count) const {
  const CTavlinField* field = FindField(name);
  if (RecordCount <= 0 || field == nullptr || first < 0) return -1;
  if (count < 0 || first + count > RecordCount) count = RecordCount - first;
  // Only the records the field really holds (one value each) are searched.
  if (field->DataElements > 1) return -1;
  // Drops to zero or below when first lies past the held values, and the search then gives -1.
  count = std::min(count, field->ValueCount() - first);
  const int64_t index = count > 0 ? NearestIndex(x, field->Values() + first, count) : -1;
  // NearestIndex counts from first: index 7 in a search from record 100 is record 107.
  return index < 0 ? -1 : first + index;
}

// Pairs the two fields by record number. No records or no x field gives 0, whereas a missing y
// field or value gives kNotFoundValue.
double CTavlinData::GetValueAtNearest(double x, std::string_view xName, std::string_view yName, int64_t first,
                                      int64_t count) const {
  const CTavlinField* xField = FindField(xName);
  if (RecordCount <= 0 || xField == nullptr) return 0;
  // Only -1 stands for all records here. Other negative counts make an empty range when first is
  // not negative, and record 0 is then used.
  const int64_t n = (count == -1 || count > RecordCount) ? RecordCount : count;
  const int64_t nearest = NearestRecordByScan(*xField, x, first, std::min(first + n, RecordCount));
  const CTavlinField* yField = FindField(yName);
  double value;
  if (yField == nullptr || !RecordValue(*yField, nearest, value)) return kNotFoundValue;
  return value;
}

void CTavlinData::RotateFields(int64_t first, int64_t last, const double m[9], std::string_view xName, bool xFlag,
                               std::string_view yName, bool yFlag, std::string_view zName, bool zFlag) {
  CTavlinField* fx = FindField(xName);
  CTavlinField* fy = FindField(yName);
  CTavlinField* fz = FindField(zName);
  if (fx == nullptr || fy == nullptr || fz == nullptr) return;
  first = std::clamp<int64_t>(first, 0, RecordCount);
  last = std::clamp<int64_t>(last, 0, RecordCount);
  // Never past the values the three fields hold.
  for (const CTavlinField* field : {fx, fy, fz}) last = std::min(last, field->ValueCount());
  // Each call counts as a change of that field, even if its flag is off and nothing is written
  // back.
  double* xs = fx->Values();
  double* ys = fy->Values();
  double* zs = fz->Values();
  for (int64_t r = first; r < last; ++r) {
    // All three are read before any is written, as each result needs the old values. Rows
    // (0,-1,0), (1,0,0), (0,0,1) turn (1,2,3) into (-2,1,3).
    const double x = xs[r], y = ys[r], z = zs[r];
    if (xFlag) xs[r] = m[0] * x + m[1] * y + m[2] * z;
    if (yFlag) ys[r] = m[3] * x + m[4] * y + m[5] * z;
    if (zFlag) zs[r] = m[6] * x + m[7] * y + m[8] * z;
  }
}

// Keeps the order of first insertion. Each call scans the whole list, so the cost grows with its
// length.
void CStringListUnique::AddTailUnique(std::string_view text) {
  if (!Contains(text)) items_.emplace_back(text);
}

bool CStringListUnique::Contains(std::string_view text) const {
  return std::find(items_.begin(), items_.end(), text) != items_.end();
}

void StripEnclosingQuotes(std::string& text) {
  // The size test keeps a lone quote, which is both front and back, from being removed. Only one
  // pair goes, and a text of just two quotes becomes empty.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
}

}  // namespace tavlin
