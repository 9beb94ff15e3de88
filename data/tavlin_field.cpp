/*
 * Holds a column's values as one flat array of doubles, either records times elements or a plain
 * list, and copies, frees, shrinks and joins such columns. valueCount_ is the length really held,
 * while DataPoints and DataElements describe its shape and are set separately, so the record-based
 * joins ask RecordsHeld instead of trusting DataPoints. The joins build the complete new array
 * first and pass it to AdoptValues last, so the old values stay readable until then.
 * AllocateValues instead lets go of the old array before it asks for a new one.
 */
#include <algorithm>
#include <limits>

#include "data/tavlin_data.h"
#include "data/value_buffer.h"

namespace tavlin {

int64_t CTavlinField::ValueCountFor(int64_t records, int64_t elements) {
  if (records <= 0 || elements <= 0) return 0;
  // Dividing first avoids the overflow that the product itself could cause. With 3 elements the
  // limit is 3074457345618258602 records; one more gives -1, which callers can tell from the 0 of
  // an empty shape.
  if (records > std::numeric_limits<int64_t>::max() / elements) return -1;
  return records * elements;
}

CTavlinField::CTavlinField(const CTavlinField& other) { *this = other; }

CTavlinField& CTavlinField::operator=(const CTavlinField& other) {
  if (this == &other) return *this;
  // The copy is made before any member changes. If no buffer comes back, the attributes are still
  // taken over but the field ends with no values, and RecordsHeld then gives 0 whatever DataPoints
  // says.
  std::unique_ptr<double[]> copy = NewValueBuffer(other.valueCount_);
  const int64_t copied = copy ? other.valueCount_ : 0;
  if (copy) std::copy_n(other.values_.get(), copied, copy.get());
  CopyAttributes(&other);
  DataPoints = other.DataPoints;
  ColumnIndex = other.ColumnIndex;
  IsInternal = other.IsInternal;
  ValueLayout = other.ValueLayout;
  StorageCode = other.StorageCode;
  ElementGroup = other.ElementGroup;
  AdoptValues(std::move(copy), copied);
  return *this;
}

// Takes ownership of the array. A null array forces the count to 0, so valueCount_ never promises
// values that are not there. DataPoints and DataElements are left to the caller.
void CTavlinField::AdoptValues(std::unique_ptr<double[]> values, int64_t count) {
  ValuesChanged();
  values_ = std::move(values);
  valueCount_ = values_ ? std::max<int64_t>(count, 0) : 0;
}

// Can only shrink: a count above valueCount_ is cut to it and changes nothing. ReleaseUnusedValues
// needs both the new and the old length, so it runs before valueCount_ is overwritten.
void CTavlinField::KeepValues(int64_t count) {
  count = std::clamp<int64_t>(count, 0, valueCount_);
  if (count == valueCount_) return;
  ReleaseUnusedValues(values_.get(), count, valueCount_);
  valueCount_ = count;
  ValuesChanged();
}

int64_t CTavlinField::RecordsHeld() const {
  // Whole records backed by values: 10 values at 3 elements give at most 3, even if DataPoints
  // says 5. A DataElements of 0 counts as 1, which avoids a division by zero.
  return std::clamp<int64_t>(DataPoints, 0, valueCount_ / std::max<int64_t>(DataElements, 1));
}

std::unique_ptr<double[]> CTavlinField::NewValueArray(int64_t records, int64_t elements, int64_t& count) {
  count = ValueCountFor(records, elements);
  std::unique_ptr<double[]> values = NewValueBuffer(count);
  if (!values) count = 0;
  return values;
}

double* CTavlinField::AllocateValues(int64_t records, int64_t elements) {
  // The old values go first, so a failed allocation returns null and leaves an empty field with
  // both dimensions 0.
  FreeValues();
  int64_t count = 0;
  std::unique_ptr<double[]> values = NewValueArray(records, elements, count);
  if (!values) return nullptr;
  AdoptValues(std::move(values), count);
  DataPoints = records;
  DataElements = elements;
  return values_.get();
}

void CTavlinField::FreeValues() {
  AdoptValues(nullptr, 0);
  DataPoints = 0;
  DataElements = 0;
}

void CTavlinField::CopyAttributes(const CTavlinField* other) {
  if (other == nullptr) return;
  DataFormula = other->DataFormula;
  Name = other->Name;
  Offset = other->Offset;
  Skip = other->Skip;
  Span = other->Span;
  Type = other->Type;
  Units = other->Units;
  Width = other->Width;
  // The element count travels with the attributes though the values do not. Copied onto a field
  // that keeps its 12 values, a change from 3 to 4 elements turns 4 possible records into 3.
  DataElements = other->DataElements;
  Comment = other->Comment;
  TimeFormat = other->TimeFormat;
  TimeMask = other->TimeMask;
  TimeFormatStyle = other->TimeFormatStyle;
}

void CTavlinField::AppendRecords(const CTavlinField& other) {
  if (ValueLayout == kValueList) {
    std::unique_ptr<double[]> merged = NewValueBuffer(valueCount_ + other.valueCount_);
    if (!merged) return;
    std::copy_n(values_.get(), valueCount_, merged.get());
    std::copy_n(other.values_.get(), other.valueCount_, merged.get() + valueCount_);
    // The count is worked out from the old valueCount_ before the call; the next line reads the
    // new one.
    AdoptValues(std::move(merged), valueCount_ + other.valueCount_);
    DataPoints = valueCount_;
    DataElements = 1;
    return;
  }
  // Record-bound values: the other's records follow ours with our elements per record;
  // a record of the other with fewer elements is padded with undefined values.
  const int64_t elements = std::max<int64_t>(DataElements, 1);
  const int64_t ourRecords = RecordsHeld();
  const int64_t otherElements = std::max<int64_t>(other.DataElements, 1);
  const int64_t otherRecords = other.RecordsHeld();
  // Two records of 3 elements joined by two records of 2 give 12 values: 6 of ours, then twice 2
  // copied and 1 undefined. If the other has more elements than we do, only its first ones are
  // taken.
  const int64_t total = ValueCountFor(ourRecords + otherRecords, elements);
  std::unique_ptr<double[]> merged = NewValueBuffer(total);
  // A null buffer is acceptable for a total of 0, since nothing is then copied or filled.
  // Otherwise the field stays as it was.
  if (!merged && total != 0) return;
  std::copy_n(values_.get(), ourRecords * elements, merged.get());
  double* out = merged.get() + ourRecords * elements;
  const int64_t shared = std::min(elements, otherElements);
  for (int64_t r = 0; r < otherRecords; ++r, out += elements) {
    std::copy_n(other.values_.get() + r * otherElements, shared, out);
    std::fill(out + shared, out + elements, kUndefinedValue);
  }
  AdoptValues(std::move(merged), total);
  DataPoints = ourRecords + otherRecords;
  DataElements = elements;
}

void CTavlinField::AppendListValue(const CTavlinField& other) {
  if (ValueLayout != kValueList) {
    // Becomes a one-point list of its first value (an empty list when it has none).
    const int64_t kept = valueCount_ > 0 ? 1 : 0;
    std::unique_ptr<double[]> list = NewValueBuffer(kept);
    if (list) list[0] = values_[0];
    AdoptValues(std::move(list), kept);
    DataPoints = kept;
    DataElements = 1;
    ValueLayout = kValueList;
  }
  std::unique_ptr<double[]> grown = NewValueBuffer(valueCount_ + 1);
  if (!grown) return;
  std::copy_n(values_.get(), valueCount_, grown.get());
  // Only the other's first value is taken: a list holding 4.5 joined by a field holding 7 and 8
  // becomes 4.5, 7. A field without values still adds an entry, an undefined one.
  grown[valueCount_] = other.valueCount_ > 0 ? other.values_[0] : kUndefinedValue;
  AdoptValues(std::move(grown), valueCount_ + 1);
  DataPoints = valueCount_;
}

void CTavlinField::AppendElementColumn(const CTavlinField& other) {
  const int64_t elements = std::max<int64_t>(DataElements, 1);
  const int64_t records = RecordsHeld();
  const int64_t otherElements = std::max<int64_t>(other.DataElements, 1);
  const int64_t otherRecords = other.RecordsHeld();
  const int64_t total = ValueCountFor(records, elements + 1);
  std::unique_ptr<double[]> widened = NewValueBuffer(total);
  if (!widened && total != 0) return;
  for (int64_t r = 0; r < records; ++r) {
    // Each record moves to a wider stride. With 2 elements, record 1 goes from offset 2 to offset
    // 3, and the new value lands at offset 5. Our record count stays: missing records of the other
    // become undefined, surplus ones are ignored.
    double* out = widened.get() + r * (elements + 1);
    std::copy_n(values_.get() + r * elements, elements, out);
    out[elements] = r < otherRecords ? other.values_[r * otherElements] : kUndefinedValue;
  }
  AdoptValues(std::move(widened), total);
  DataPoints = records;
  DataElements = elements + 1;
  ValueLayout = kElementsPerRecord;
}

}  // namespace tavlin
