// PDS3 CONTAINER objects (a group of columns placed at the container's start byte and
// repeated every BYTES bytes) and the binary DATA_TYPE words of the wider PDS3 vocabulary.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/pds/pds_internal.h"
#include "core/pds/pds_label.h"
#include "core/strutil/strutil.h"

namespace tavlin::pds_detail {
namespace {

// More columns than this from repeated containers is taken as a damaged label.
constexpr size_t kMaxColumns = 4096;

// One row of the table that ResolveDeclaredType searches; `real` picks which byte widths the word
// is accepted with.
struct BinaryTypeWord {
  std::string_view word;  // upper case, '_' as blanks
  int data_type;
  bool real;
};

// Matching is exact, so an entry has to be spelled the way NormalizedWord leaves a label's word.
constexpr std::array<BinaryTypeWord, 19> kBinaryTypes{{
    {"MSB INTEGER", PDS_INTEGER, false},
    {"SUN INTEGER", PDS_INTEGER, false},
    {"MAC INTEGER", PDS_INTEGER, false},
    {"MSB UNSIGNED INTEGER", PDS_MSB_UNSIGNED, false},
    {"UNSIGNED INTEGER", PDS_MSB_UNSIGNED, false},
    {"SUN UNSIGNED INTEGER", PDS_MSB_UNSIGNED, false},
    {"MAC UNSIGNED INTEGER", PDS_MSB_UNSIGNED, false},
    {"LSB INTEGER", PDS_LSB_INTEGER, false},
    {"PC INTEGER", PDS_LSB_INTEGER, false},
    {"LSB UNSIGNED INTEGER", PDS_LSB_UNSIGNED, false},
    {"PC UNSIGNED INTEGER", PDS_LSB_UNSIGNED, false},
    {"IEEE REAL", PDS_IEEE_REAL, true},
    {"REAL", PDS_IEEE_REAL, true},
    {"SUN REAL", PDS_IEEE_REAL, true},
    {"MAC REAL", PDS_IEEE_REAL, true},
    {"PC REAL", PDS_PC_REAL, true},
    {"VAX REAL", PDS_VAX_REAL, true},
    {"VAX DOUBLE", PDS_VAX_REAL, true},
    {"VAXG REAL", PDS_VAXG_REAL, true},
}};

// Brings a label's spelling to the table's form: "msb_unsigned_integer" becomes "MSB UNSIGNED
// INTEGER".
std::string NormalizedWord(std::string word) {
  trim_blanks(word);
  upper_case_in_place(word);
  std::replace(word.begin(), word.end(), '_', ' ');
  return word;
}

bool IntegerWidth(int64_t bytes) { return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8; }

// Gives a column whose DATA_TYPE word is outside the vocabulary its binary type, or says
// why it cannot be read.
void ResolveDeclaredType(PdsColumn& column) {
  const std::string word = NormalizedWord(column.declared_type);
  const auto found = std::find_if(kBinaryTypes.begin(), kBinaryTypes.end(),
                                  [&](const BinaryTypeWord& entry) { return entry.word == word; });
  if (found == kBinaryTypes.end()) {
    // The column stays in the list with its data type unchanged, so column numbers do not shift;
    // `problem` marks it unreadable.
    column.problem = "data type " + column.declared_type + " cannot be read";
    return;
  }
  const bool width_ok = found->real ? column.bytes == 4 || column.bytes == 8 : IntegerWidth(column.bytes);
  if (!width_ok) {
    column.problem =
        "data type " + column.declared_type + " of " + std::to_string(column.bytes) + " bytes cannot be read";
    return;
  }
  column.data_type = found->data_type;
}

// Places the columns of a closed container: start bytes made relative to the enclosing
// container (or the row), repeated columns appended with the repetition's number.
void PlaceContainerColumns(PdsLabel& label, const PdsContainer& container) {
  auto& list = label.column_list;
  // Everything from `first` to the end of the list belongs to this container, including columns
  // that inner containers have already placed.
  const size_t first = std::min(container.first_column, list.size());
  std::vector<PdsColumn> members(std::make_move_iterator(list.begin() + static_cast<ptrdiff_t>(first)),
                                 std::make_move_iterator(list.end()));
  list.resize(first);
  std::string problem;
  // Columns before the container use up the limit too. With 10 before it and 3 members, room is
  // 4086 and up to 4086 / 3 = 1362 repetitions pass; dividing avoids the overflow that multiplying
  // the label's count could cause.
  const size_t room = kMaxColumns - std::min(first, kMaxColumns);
  if (container.start_byte < 1 || container.bytes < 1 || container.repetitions < 1) {
    problem = "container " + container.name + " has no usable START_BYTE, BYTES and REPETITIONS";
  } else if (!members.empty() && static_cast<uint64_t>(container.repetitions) > room / members.size()) {
    problem = "container " + container.name + " repeats into more than " + std::to_string(kMaxColumns) + " columns";
  }
  // With a problem, the members go back once, so they remain visible and carry the reason. An
  // empty container also gets one pass, so a huge REPETITIONS does not spin over nothing.
  const int64_t repetitions = problem.empty() && !members.empty() ? container.repetitions : 1;
  for (int64_t r = 0; r < repetitions; ++r) {
    for (const PdsColumn& member : members) {
      PdsColumn column = member;
      int64_t offset = 0;
      // For START_BYTE 11 and BYTES 8, the third repetition (r = 2) has offset 2 * 8 + 10 = 26, so
      // a member at byte 5 lands at 31. The builtins return true on overflow, which leaves
      // `placed` false.
      const bool placed = problem.empty() && !__builtin_mul_overflow(r, container.bytes, &offset) &&
                          !__builtin_add_overflow(offset, container.start_byte - 1, &offset) &&
                          !__builtin_add_overflow(column.start_byte, offset, &column.start_byte);
      // A problem set by an inner container is kept, being the more specific one.
      if (!placed && column.problem.empty()) {
        column.problem = problem.empty() ? "container " + container.name + " places it beyond any record" : problem;
      }
      // Nested containers add one suffix per level, the inner number first: X_2_3 is the inner
      // second within the outer third.
      if (problem.empty() && repetitions > 1) column.name += "_" + std::to_string(r + 1);
      list.push_back(std::move(column));
    }
  }
  // The list was rebuilt, so an index into it could now name another column.
  label.current_column = -1;
  label.has_containers = true;
}

}  // namespace

bool IsContainerWord(std::string word) { return NormalizedWord(std::move(word)) == "CONTAINER"; }

void OpenContainer(PdsLabel& label) {
  label.object_stack.push_back(PDS_OBJECT_CONTAINER);
  PdsContainer container;
  // Columns appended from here until the close are the container's members.
  container.first_column = label.column_list.size();
  label.containers.push_back(std::move(container));
}

// Statements go to the innermost open container. DESCRIPTION is accepted without being stored;
// another unknown key returns false.
bool SetContainerAttribute(PdsLabel& label, std::string_view key, const std::string& value) {
  if (label.containers.empty()) return false;
  PdsContainer& container = label.containers.back();
  if (key == "NAME") {
    container.name = value;
    std::erase(container.name, '"');
  } else if (key == "START_BYTE") {
    container.start_byte = parse_leading_int64(value);
  } else if (key == "BYTES") {
    container.bytes = parse_leading_int64(value);
  } else if (key == "REPETITIONS") {
    container.repetitions = parse_leading_int64(value);
  } else {
    return key == "DESCRIPTION";
  }
  return true;
}

// The container must be on top of the object stack, which is popped unchecked.
void CloseContainer(PdsLabel& label) {
  label.object_stack.pop_back();
  if (label.containers.empty()) return;
  // A copy, because popping would leave a reference dangling while the columns are placed.
  const PdsContainer container = label.containers.back();
  label.containers.pop_back();
  PlaceContainerColumns(label, container);
}

void CompleteColumns(PdsLabel& label) {
  // A container left open at the end of the label still places its columns.
  while (!label.containers.empty()) {
    // Innermost first: its columns must be relative to the enclosing container before that one
    // shifts them.
    const PdsContainer container = label.containers.back();
    label.containers.pop_back();
    PlaceContainerColumns(label, container);
  }
  label.object_stack.erase(std::remove(label.object_stack.begin(), label.object_stack.end(), PDS_OBJECT_CONTAINER),
                           label.object_stack.end());
  // Replaces the label's COLUMNS, which counts a container as one, by the number of placed
  // columns.
  if (label.has_containers) label.columns = static_cast<int64_t>(label.column_list.size());
  for (PdsColumn& column : label.column_list) {
    // Needs row-relative start bytes, hence after placement. In a 100-byte record, a column at
    // byte 97 may have 100 - 96 = 4 bytes. Subtracting avoids overflow in start plus length; a
    // record length of 0 skips the upper bound.
    const bool outside = column.start_byte < 1 || column.bytes < 0 ||
                         (label.record_bytes > 0 && column.bytes > label.record_bytes - (column.start_byte - 1));
    if (outside && column.problem.empty()) {
      column.problem = "lies beyond the record of " + std::to_string(label.record_bytes) + " bytes";
    }
    if (label.interchange_format == PDS_BINARY && !column.declared_type.empty() && column.problem.empty()) {
      ResolveDeclaredType(column);
    }
  }
}

}  // namespace tavlin::pds_detail
