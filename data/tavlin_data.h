#pragma once
// The data model of a document: a collection (CTavlinDataset) of data sets
// (CTavlinData), one per data file, each owning its named fields (CTavlinField), each
// owning an array of doubles, record-major (record r, element e at r * DataElements + e).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/options.h"
#include "platform/file_change_check.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {

class CArchive;
class DataServices;
namespace cdf {
class CdfFile;
}

// A field value that is missing data.
constexpr double kUndefinedValue = 1e99;
// What a lookup that finds no field or no value returns.
constexpr double kNotFoundValue = -2e99;
// Time values count seconds from 1966-01-01; this is 1970-01-01, where Unix times begin.
constexpr double kUnixEpochSeconds1966 = 126230400.0;

// File types of a data set.
enum DataFileType {
  kFileTypeDescription = 0,  // .des
  kFileTypeFlatfile = 1,     // .ffh, .hdr
  kFileTypePds3 = 2,         // .lbl
  kFileTypePds4 = 3,         // .xml
  kFileTypeAscii = 4,
  kFileTypeZtb = 5,
  kFileTypeCdf = 6,
};

// How a field's values relate to the data set's records.
enum ValueLayoutKind {
  kOneValuePerRecord = 0,
  kElementsPerRecord = 1,
  kValueList = 2,  // DataPoints values not tied to records
};

// A count that several threads may step at once (workers fill one field's buffer in
// slices); a copy takes the count.
class ChangeCounter {
 public:
  ChangeCounter() = default;
  ChangeCounter(const ChangeCounter& other) : count_(other.Get()) {}
  ChangeCounter& operator=(const ChangeCounter& other) {
    count_.store(other.Get(), std::memory_order_relaxed);
    return *this;
  }
  uint64_t Get() const { return count_.load(std::memory_order_relaxed); }
  void Step() { count_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> count_{0};
};

class CTavlinField {
 public:
  CTavlinField() = default;
  CTavlinField(const CTavlinField& other);  // copies the values too
  CTavlinField& operator=(const CTavlinField& other);
  CTavlinField(CTavlinField&&) noexcept = default;
  CTavlinField& operator=(CTavlinField&&) noexcept = default;

  std::string Name;
  std::string Units;
  int Type = 1;  // 0 time (seconds since 1966), 1 number
  int Span = 1;
  int Offset = 0;
  int Width = 0;
  int Skip = 0;
  int64_t DataPoints = 0;
  int64_t DataElements = 1;
  int ColumnIndex = 0;
  int IsInternal = 0;
  int ValueLayout = kOneValuePerRecord;
  std::string DataFormula;
  int StorageCode = 'D';
  int ElementGroup = 0;
  int TimeFormat = 16;
  int TimeFormatStyle = 0;
  std::string TimeMask;
  std::string Comment;  // copied with the attributes, never stored

  // The value array (null when there is none) and its length. Taking the array to write
  // into counts as a change of the values (see ValuesVersion).
  double* Values() {
    ValuesChanged();
    return values_.get();
  }
  const double* Values() const { return values_.get(); }
  int64_t ValueCount() const { return valueCount_; }
  // Takes over a buffer of `count` values.
  void AdoptValues(std::unique_ptr<double[]> values, int64_t count);
  // Keeps the first `count` values only (never more than it has): the rest are no longer
  // the field's, so nothing that walks its values can reach them. The array stays where it
  // is; the memory of a long tail goes back to the system.
  void KeepValues(int64_t count);
  // DataPoints as far as the array holds their values; never negative.
  int64_t RecordsHeld() const;

  // Changes whenever the values may have changed: at every non-const Values(), every new
  // array and every ValuesChanged(). What is computed from the values and kept with them
  // (Derived) holds only while the version is the one it was made at. A writer that
  // keeps the array while other code may run (a load that lets the window repaint
  // between its rounds) calls ValuesChanged() once more when it is done.
  uint64_t ValuesVersion() const { return version_.Get(); }
  void ValuesChanged() { version_.Step(); }
  struct DerivedValues {
    uint64_t version = 0;
    std::shared_ptr<const void> object;  // null: nothing kept
  };
  // Kept by drawing (the column summary of plot/draw/field_summary.h); never copied with the
  // values.
  mutable DerivedValues Derived;

  // A fresh array of records x elements values (contents unset); null, with no values
  // and both counts 0, when either count is not positive or memory is short.
  double* AllocateValues(int64_t records, int64_t elements);
  // A fresh array of records x elements values (contents unset) and its length in `count`;
  // null when either count is not positive or memory is short.
  static std::unique_ptr<double[]> NewValueArray(int64_t records, int64_t elements, int64_t& count);
  void FreeValues();
  void CopyAttributes(const CTavlinField* other);

  // Appends the other field's records (a merged data file) keeping this field's
  // elements per record; a value list takes all the other's values as further points.
  void AppendRecords(const CTavlinField& other);
  // Makes the field a value list (keeping its first value) and appends the other's first value.
  void AppendListValue(const CTavlinField& other);
  // Gives every record the other field's value of that record as a new last element.
  void AppendElementColumn(const CTavlinField& other);

  // Tag blocks "Field": without values (a text column's definition), and with them.
  void SerializeTags(CArchive& ar, double version);
  void SerializeTagsWithValues(CArchive& ar, Progress& progress, double version);
  // A field record of the older binary documents; false when the file is bad.
  bool SerializeLegacy(CArchive& ar, double version);

 private:
  // records x elements; 0 when either is not positive, -1 when the product overflows.
  static int64_t ValueCountFor(int64_t records, int64_t elements);
  // The value lines after a "DataList" tag, up to the next tag.
  void ReadValueList(CArchive& ar, Progress& progress);
  void KeepShortList(CArchive& ar, std::unique_ptr<double[]> values, int64_t read, int64_t room, bool believed);

  std::unique_ptr<double[]> values_;
  int64_t valueCount_ = 0;
  ChangeCounter version_;
};

class CTavlinData {
 public:
  explicit CTavlinData(const COptions& options = COptions());

  std::string FileName;
  std::string DataPath;
  // The absolute path the document stored for the data file (its original location).
  std::string SavedLocation;
  std::string DataIdentifier;
  std::string StartDate;
  std::string StopDate;
  std::string BasePath;
  int FileType = kFileTypeDescription;
  int AsciiUseFirstLine = 1;
  int AsciiHeaderLines = 0;
  int AsciiFloatFields = 1;
  std::string AsciiFieldDelim;
  std::string AsciiComment;
  int AsciiFormat = 0;
  std::vector<std::unique_ptr<CTavlinField>> Fields;
  int64_t RecordCount = 0;
  int DataNumber = 0;
  int NeedsLoad = 1;    // the records still have to be read from the file
  int PromptTypes = 1;  // the data-type dialog follows column discovery
  // The last column discovery or load gave 0 because the user confirmed "Cancel data
  // read?" before anything was read: no failure, and nothing was said, so its caller says
  // nothing either and just ends what it was doing.
  bool StoppedByUser = false;

  void SetDataPath(std::string_view path);
  const std::string& GetFileName();
  const std::string& GetBasePath();
  int SetTypeFromExtension();

  CTavlinField* CreateField(std::string_view name, std::string_view units, int type, int code);
  CTavlinField* AddFieldWithValues(std::string_view name, std::string_view units, int64_t records,
                                   std::unique_ptr<double[]> values, int internal);
  CTavlinField* AddElementFieldWithValues(std::string_view name, std::string_view units, int64_t records,
                                          int64_t elements, std::unique_ptr<double[]> values, int internal);
  CTavlinField* AddFieldLike(std::string_view name, const CTavlinField& model, int64_t records,
                             std::unique_ptr<double[]> values, int internal);
  CTavlinField* AddFieldLikeWithLayout(std::string_view name, const CTavlinField& model, int64_t records,
                                       std::unique_ptr<double[]> values, int internal, int layout);
  CTavlinField* AppendField(std::unique_ptr<CTavlinField> field);
  // Gives every field a buffer for the records; on failure shows "Unable to allocate
  // space for data" and returns false.
  bool AllocateAll(int64_t records, Prompter& prompter);
  void DeleteFields();

  CTavlinField* FindField(std::string_view name) const;
  double* GetFieldValues(std::string_view name) const;
  // The value at the index of the named field's array; kNotFoundValue when the field or
  // the value is missing.
  double GetValue(int64_t index, std::string_view name) const;
  // Makes the record undefined in every record-bound field (all its elements).
  void SetUndefinedAt(int64_t record);
  bool HasInternalFields() const;
  void CopyProperties(const CTavlinData& other);
  void CopyAsciiOptions(const CTavlinData& other);

  // Searches by value over the records (see docs/data-model.md).
  int64_t FindRecord(double x, std::string_view name, int64_t first, int64_t count, int mode) const;
  int64_t SearchRecord(double x, std::string_view name, int64_t first, int64_t count) const;
  double GetValueAtNearest(double x, std::string_view xName, std::string_view yName, int64_t first,
                           int64_t count) const;
  // Rotates the records first..last-1 of three fields by a 3x3 matrix given row by row;
  // a flag chooses which of the three are written back.
  void RotateFields(int64_t first, int64_t last, const double matrix[9], std::string_view xName, bool xFlag,
                    std::string_view yName, bool yFlag, std::string_view zName, bool zFlag);

  // Tag blocks: "Data" (document path: the document's own, used to write and to resolve
  // the relative data path) and its nested "Dataset" of computed fields with values.
  void SerializeTags(CArchive& ar, std::string_view documentPath, double version);
  void SerializeValues(CArchive& ar, double version);
  // The data path relative to the document's folder; the path unchanged when they share
  // no root.
  static std::string MakeRelativePath(std::string_view dataPath, std::string_view documentPath);
  // Records of the older binary documents; false when the file is bad.
  bool SerializeLegacyValues(CArchive& ar, double version);
  bool SerializeLegacy(CArchive& ar, double version);

  // Loading from the data file, done by the readers: column discovery, then the records.
  int ReadColumnNames(const DataServices& services, bool reuse);
  int LoadData(const DataServices& services, std::string_view caption, int64_t first, int64_t last);
  // The record readers behind LoadData, one per family of file types: 1 when records
  // were read, 0 on failure (reported). Last -1 is a full load into fresh buffers.
  int ReadFlatfileData(const DataServices& services, Progress& progress, std::string_view caption, int64_t first,
                       int64_t last);
  int ReadAsciiData(const DataServices& services, Progress& progress, std::string_view caption, int64_t first,
                    int64_t last);
  int ReadZtbData(const DataServices& services, Progress& progress, std::string_view caption, int64_t first,
                  int64_t last);
  int ReadCdfData(const DataServices& services, Progress& progress, std::string_view caption, int64_t first,
                  int64_t last);
  // Cuts a line into items at runs of delimiter characters (backslash-s, backslash-t and
  // backslash-n name blank, tab and line feed); each surplus delimiter of a run becomes a
  // leading blank of the next item. Returns the number of items.
  static int SplitLine(std::string_view line, std::vector<std::string>& items, std::string_view delimiters);

  // A whole-file compressed CDF once opened (and so inflated), kept for the load and the
  // reloads that follow, with the stamp of the file it was opened from.
  struct KeptCdf {
    std::shared_ptr<cdf::CdfFile> file;
    DiskStamp stamp;
  };
  KeptCdf keptCdf;

 private:
  void ReadDataBlock(CArchive& ar, std::string_view documentPath, double version);
  void WriteDataBlock(CArchive& ar, std::string_view documentPath, double version);
  void ChooseDataPath(std::string_view relative, std::string_view documentPath);
};

class CTavlinDataset {
 public:
  std::vector<std::unique_ptr<CTavlinData>> Data;
  std::string Name;
  // Defaults of data sets made by GetOrCreateData; the built-in defaults when null.
  const COptions* Options = nullptr;

  static int GetDataIndex(std::string_view name);
  static std::string StripDataIndex(std::string_view name);
  CTavlinData* GetData(int number) const;
  CTavlinData* GetDataForName(std::string_view name) const;
  CTavlinField* FindField(std::string_view name) const;
  // Every field of every data set, data sets in order.
  std::vector<CTavlinField*> AllFields() const;
  double* GetFieldValues(std::string_view name) const;
  CTavlinData* GetOrCreateData(int number, int64_t records);
  CTavlinField* AddField(std::string_view name, std::string_view units, int64_t records,
                         std::unique_ptr<double[]> values, int internal);
  CTavlinField* AddElementField(std::string_view name, std::string_view units, int64_t records, int64_t elements,
                                std::unique_ptr<double[]> values, int internal);
  CTavlinField* AddFieldLike(std::string_view name, const CTavlinField& model, int64_t records,
                             std::unique_ptr<double[]> values, int internal);
  void DeleteAll();
  int NextDataNumber() const;
  std::string MakeUniqueFieldName(std::string_view base) const;
};

// A string list that keeps each string once (exact comparison).
class CStringListUnique {
 public:
  void AddTailUnique(std::string_view text);
  bool Contains(std::string_view text) const;
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

// Removes a pair of '"' enclosing the whole text (two characters at least).
void StripEnclosingQuotes(std::string& text);

// Index of the ascending value nearest x: -1 for no values, 0 below the first, n-1 above
// the last, the upper neighbour on a tie.
int64_t NearestIndex(double x, const double* values, int64_t count);

}  // namespace tavlin
