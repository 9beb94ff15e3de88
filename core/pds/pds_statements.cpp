// PDS3 label statements: the keyword table, the object stack and the attribute setter,
// and the reader that takes a label's statements into the label object.
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <optional>
#include <span>

#include "core/pds/pds_internal.h"
#include "core/pds/pds_label.h"
#include "core/strutil/strutil.h"

namespace tavlin {
namespace {

// Turns the text of a PDS3 label into the fields of a PdsLabel. Lines are joined into statements,
// pds3_label_statement cuts each into keyword and value, the keyword table gives its tag and kind
// of value, and pds_set_attributes stores it. The label's object stack decides whether a keyword
// goes to the product, a table, a column or a container. A ^STRUCTURE statement sends another file
// down the same path and onto the same stack. Work that depends on the whole label waits for
// CompleteLabel, which must run after the last statement.
enum class ValueKind { kInt, kText, kValue, kSingle, kNone };

// A row has no tag of its own: FindKeyword derives it from the position, so inserting or moving a
// row shifts the tags of the rows behind it. The kind tells pds3_label_statement how to convert
// the value before it is stored.
struct Keyword {
  const char* word;
  ValueKind kind;
};

// Row i is the keyword of tag i + 1.
constexpr std::array<Keyword, kPdsKeywordCount> kKeywords{{
    {"TYPE", ValueKind::kText},
    {"PDS_VERSION_ID", ValueKind::kText},
    {"RECORD_TYPE", ValueKind::kText},
    {"RECORD_BYTES", ValueKind::kInt},
    {"FILE_RECORDS", ValueKind::kInt},
    {"PRODUCT_CREATION_TIME", ValueKind::kText},
    {"^DESCRIPTION", ValueKind::kText},
    {"DESCRIPTION", ValueKind::kText},
    {"OBJECT", ValueKind::kText},
    {"INTERCHANGE_FORMAT", ValueKind::kText},
    {"ROWS", ValueKind::kInt},
    {"ROW_BYTES", ValueKind::kInt},
    {"COLUMNS", ValueKind::kInt},
    {"NAME", ValueKind::kText},
    {"COLUMN_NUMBER", ValueKind::kInt},
    {"FIELDS", ValueKind::kInt},
    {"FIELD_NUMBER", ValueKind::kInt},
    {"FIELD_DELIMITER", ValueKind::kText},
    {"UNITS", ValueKind::kText},
    {"UNIT", ValueKind::kText},
    {"DATA_TYPE", ValueKind::kText},
    {"START_BYTE", ValueKind::kInt},
    {"BYTE", ValueKind::kInt},
    {"BYTES", ValueKind::kInt},
    {"SORT_ORDER", ValueKind::kInt},
    {"SORT_TYPE", ValueKind::kText},
    {"MISSING", ValueKind::kValue},
    {"MISSING_CONSTANT", ValueKind::kValue},
    {"VALID_MINIMUM", ValueKind::kValue},
    {"VALID_MAXIMUM", ValueKind::kValue},
    {"DATA_SET_ID", ValueKind::kText},
    {"SPACECRAFT_NAME", ValueKind::kText},
    {"INSTRUMENT_NAME", ValueKind::kText},
    {"TARGET_NAME", ValueKind::kText},
    {"START_ORBIT_NUMBER", ValueKind::kInt},
    {"STOP_ORBIT_NUMBER", ValueKind::kInt},
    {"START_TIME", ValueKind::kText},
    {"STOP_TIME", ValueKind::kText},
    {"MISSION_PHASE_NAME", ValueKind::kText},
    {"SPACECRAFT_CLOCK_START_COUNT", ValueKind::kText},
    {"SPACECRAFT_CLOCK_STOP_COUNT", ValueKind::kText},
    {"HARDWARE_MODEL_ID", ValueKind::kText},
    {"OPERATING_SYSTEM_ID", ValueKind::kText},
    {"HEADER", ValueKind::kText},
    {"^TABLE", ValueKind::kText},
    {"^SPREADSHEET", ValueKind::kText},
    {"^TIME_SERIES", ValueKind::kText},
    {"^STRUCTURE", ValueKind::kText},
    {"PRODUCT_ID", ValueKind::kText},
    {"SAMPLING_PARAMETER_NAME", ValueKind::kText},
    {"SAMPLING_PARAMETER_UNIT", ValueKind::kText},
    {"SAMPLING_PARAMETER_INTERVAL", ValueKind::kSingle},
    {"END_OBJECT", ValueKind::kText},
    {"END", ValueKind::kNone},
    {"DATA_OFFSET", ValueKind::kInt},
    {"..PtrSTRUCTURE", ValueKind::kText},
    {"..SkipWriteStructure", ValueKind::kInt},
}};

// The index of an entry is stored as the column's data_type, so the order has to match the PDS_
// type constants. The words hold blanks because the lookup turns underscores into blanks first:
// ASCII_REAL is found as "ASCII REAL", while a bare ASCII fits two entries and is refused.
constexpr std::array<const char*, 8> kDataTypes{"INTEGER", "DOUBLE",        "FLOAT",      "CHARACTER",
                                                "TIME",    "ASCII INTEGER", "ASCII REAL", "KSRL TIME"};
constexpr std::array<const char*, 4> kSortTypes{"'N/A'", "ASENDING", "DESENDING", "LEXICAL"};
// The index is stored as interchange_format and later compared with PDS_BINARY, so the order
// matters.
constexpr std::array<const char*, 2> kInterchangeFormats{"BINARY", "ASCII"};
// The index serves as the PDS_OBJECT_ value on the object stack. The three table kinds must stay
// in front, since OpenObject recognizes them by comparing with PDS_OBJECT_SPREADSHEET.
constexpr std::array<const char*, 6> kObjectTypes{"TABLE", "TIME_SERIES", "SPREADSHEET", "COLUMN", "FIELD", "NONE"};

// Longest statement line kept (a longer one is cut, its rest skipped) and longest
// statement built from continued quoted lines: a label that is not text cannot make the
// reader hold more.
constexpr size_t kMaxLineLength = 1 << 20;
// ReadStatement tests this before it adds a line, so a statement may pass it by up to one line of
// kMaxLineLength.
constexpr size_t kMaxStatementLength = 4 << 20;
// Also ends the recursion of a structure file that includes itself.
constexpr int kMaxIncludeDepth = 16;

// Removes one leading and one trailing double quote, or else one leading and one trailing
// single quote.
std::string StripQuotes(std::string text) {
  // Only one kind of quote is removed, and only one layer: "'x'" in double quotes becomes 'x' with
  // its single quotes kept.
  for (const char quote : {'"', '\''}) {
    if (text.empty() || (text.front() != quote && text.back() != quote)) continue;
    if (text.front() == quote) text.erase(0, 1);
    // The text is empty here when it was a single quote character, which the line above has
    // already removed.
    if (!text.empty() && text.back() == quote) text.pop_back();
    break;
  }
  return text;
}

// Trimmed, upper-cased and looked up by unique prefix; -1 or -2 when not one entry.
template <size_t N>
int LookupWord(std::string text, const std::array<const char*, N>& table, bool underscores_to_blanks = false) {
  trim_blanks(text);
  upper_case_in_place(text);
  // Asked for by the data types alone; object names such as TIME_SERIES have to keep their
  // underscore to match.
  if (underscores_to_blanks) std::replace(text.begin(), text.end(), '_', ' ');
  return lookup_unique_prefix(text, std::span<const char* const>(table));
}

// Removes /* ... */ comments that stand outside double quotes.
std::string StripComments(std::string_view statement) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == '"') quoted = !quoted;
    if (!quoted && statement.substr(i, 2) == "/*") {
      const size_t end = statement.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      // Stands on the closing '/', which the loop's own increment then passes.
      i = end + 1;
      continue;
    }
    out += statement[i];
  }
  return out;
}

// Gives any attribute value as an integer. Texts go through the leading-number parser; reals lose
// their fraction, so 2.9 becomes 2.
int64_t AsInt(const PdsAttributeValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) {
    constexpr double kLimit = 9.2e18;  // inside the int64 range
    // Converting a NaN or a real outside the int64 range is undefined behavior in C++, hence the 0
    // and the clamp before the cast.
    return std::isnan(*real) ? 0 : static_cast<int64_t>(std::clamp(*real, -kLimit, kLimit));
  }
  return parse_leading_int64(std::get<std::string>(value));
}

// Gives any attribute value as text. A text comes back unchanged with its quotes, so callers that
// want them gone apply StripQuotes themselves.
std::string AsText(const PdsAttributeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
  std::string text(32, '\0');  // the shortest form of any double fits
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), std::get<double>(value));
  // std::to_chars writes no terminator, so the buffer is cut to the characters really written.
  text.resize(ec == std::errc() ? static_cast<size_t>(end - text.data()) : 0);
  return text;
}

// The innermost open object, which decides where the next keyword goes.
int CurrentObject(const PdsLabel& label) {
  return label.object_stack.empty() ? PDS_OBJECT_NONE : label.object_stack.back();
}

// True only while the table itself is innermost. Inside one of its columns it is false, so a ROWS
// given there is refused.
bool InTable(const PdsLabel& label) {
  const int object = CurrentObject(label);
  return object == PDS_OBJECT_TABLE || object == PDS_OBJECT_TIME_SERIES || object == PDS_OBJECT_SPREADSHEET;
}

// The column that column keywords go to, or none outside a COLUMN or FIELD object.
PdsColumn* CurrentColumn(PdsLabel& label) {
  const int object = CurrentObject(label);
  // current_column is not reset when a column closes and still names the last one, so the test of
  // the open object is what keeps later keywords out of it.
  if ((object != PDS_OBJECT_COLUMN && object != PDS_OBJECT_FIELD) || label.current_column < 0) return nullptr;
  return &label.column_list[static_cast<size_t>(label.current_column)];
}

// A FLOAT column wider than 4 bytes holds doubles, whichever of DATA_TYPE and BYTES the
// label gives first.
void WidenFloat(PdsColumn& column) {
  if (column.data_type == PDS_FLOAT && column.bytes > 4) column.data_type = PDS_DOUBLE;
}

// Container words are tried before the object table. An unknown or ambiguous name returns false
// and leaves the stack alone, so the keywords that follow still go to the enclosing object.
bool OpenObject(PdsLabel& label, const std::string& value) {
  if (pds_detail::IsContainerWord(StripQuotes(value))) {
    pds_detail::OpenContainer(label);
    return true;
  }
  const int type = LookupWord(value, kObjectTypes);
  if (type < 0) return false;
  if (type == PDS_OBJECT_NONE) return true;
  label.object_stack.push_back(type);
  // A later table object replaces the kind set by an earlier one.
  if (type <= PDS_OBJECT_SPREADSHEET) label.table_kind = type;
  if (type == PDS_OBJECT_COLUMN || type == PDS_OBJECT_FIELD) {
    label.column_list.emplace_back();
    label.current_column = static_cast<int>(label.column_list.size()) - 1;
  }
  return true;
}

// Closes the innermost object if the name agrees with it.
bool CloseObject(PdsLabel& label, const std::string& value) {
  if (CurrentObject(label) == PDS_OBJECT_CONTAINER && pds_detail::IsContainerWord(StripQuotes(value))) {
    pds_detail::CloseContainer(label);
    return true;
  }
  const int type = LookupWord(value, kObjectTypes);
  // OpenObject pushes nothing for an unknown name, so its end must not pop anything either.
  if (type < 0 || label.object_stack.empty()) return false;
  // With a wrong name the nesting is no longer known, so all objects are dropped: END_OBJECT =
  // TABLE inside an open COLUMN closes both, and what follows is read as outside any object.
  if (type != label.object_stack.back()) {
    label.object_stack.clear();
    return false;
  }
  label.object_stack.pop_back();
  return true;
}

// Column keywords; false outside a column or for a word not in its vocabulary.
bool SetColumnAttribute(PdsLabel& label, int tag, const PdsAttributeValue& value) {
  PdsColumn* column = CurrentColumn(label);
  if (!column) return tag == PDS_DESCRIPTION && InTable(label);  // a table's description is not kept
  switch (tag) {
    case PDS_DESCRIPTION: column->description = StripQuotes(AsText(value)); return true;
    case PDS_NAME: column->name = StripQuotes(AsText(value)); return true;
    case PDS_COLUMN_NUMBER:
    case PDS_FIELD_NUMBER: column->column_number = AsInt(value); return true;
    case PDS_UNITS:
    case PDS_UNIT: column->units = StripQuotes(AsText(value)); return true;
    case PDS_START_BYTE:
      // A FIELD has no fixed start byte here; the keyword is accepted for COLUMN objects only.
      if (CurrentObject(label) != PDS_OBJECT_COLUMN) return false;
      column->start_byte = AsInt(value);
      return true;
    case PDS_BYTES:
      column->bytes = AsInt(value);
      WidenFloat(*column);
      return true;
    case PDS_SORT_ORDER: column->sort_order = AsInt(value); return true;
    case PDS_MISSING:
    // Limits stay as text for now, because DATA_TYPE may come later in the label; ConvertLimits
    // makes the numbers once the type is settled.
    case PDS_MISSING_CONSTANT: column->missing_constant.text = AsText(value); return true;
    case PDS_VALID_MINIMUM: column->valid_minimum.text = AsText(value); return true;
    case PDS_VALID_MAXIMUM: column->valid_maximum.text = AsText(value); return true;
    case PDS_DATA_TYPE: {
      const std::string word = StripQuotes(AsText(value));
      const int type = LookupWord(word, kDataTypes, true);
      // A word outside the vocabulary is kept: a binary table resolves it once read.
      column->declared_type = type < 0 ? word : std::string();
      // The previous data_type stays in place, and the caller gets a failure although the word was
      // kept.
      if (type < 0) return false;
      column->data_type = type;
      WidenFloat(*column);
      return true;
    }
    case PDS_SORT_TYPE: {
      const int type = LookupWord(StripQuotes(AsText(value)), kSortTypes);
      if (type < 0) return false;
      column->sort_type = type;
      return true;
    }
    default: return false;
  }
}

// Table keywords; false outside a table object.
bool SetTableAttribute(PdsLabel& label, int tag, const PdsAttributeValue& value) {
  const int object = CurrentObject(label);
  if (tag == PDS_INTERCHANGE_FORMAT) {
    // A SPREADSHEET is a table for the other keywords but does not take a format.
    if (object != PDS_OBJECT_TABLE && object != PDS_OBJECT_TIME_SERIES) return false;
    const int format = LookupWord(StripQuotes(AsText(value)), kInterchangeFormats);
    if (format < 0) return false;
    label.interchange_format = format;
    return true;
  }
  if (!InTable(label)) return false;
  switch (tag) {
    case PDS_ROWS: label.rows = AsInt(value); return true;
    case PDS_ROW_BYTES: label.row_bytes = AsInt(value); return true;
    case PDS_COLUMNS:
    // Columns and fields share one count, so the later of the two keywords wins.
    case PDS_FIELDS: label.columns = AsInt(value); return true;
    default: return false;
  }
}

// The texts and numbers that every place of the label may set; nullptr / false for
// other tags.
std::string* ProductText(PdsLabel& label, int tag) {
  switch (tag) {
    case PDS_TYPE: return &label.type;
    case PDS_PDS_VERSION_ID: return &label.pds_version_id;
    case PDS_RECORD_TYPE: return &label.record_type;
    case PDS_PRODUCT_CREATION_TIME: return &label.product_creation_time;
    case PDS_FIELD_DELIMITER: return &label.field_delimiter;
    case PDS_DATA_SET_ID: return &label.data_set_id;
    case PDS_SPACECRAFT_NAME: return &label.spacecraft_name;
    case PDS_INSTRUMENT_NAME: return &label.instrument_name;
    case PDS_TARGET_NAME: return &label.target_name;
    case PDS_START_TIME: return &label.start_time;
    case PDS_STOP_TIME: return &label.stop_time;
    case PDS_MISSION_PHASE_NAME: return &label.mission_phase_name;
    case PDS_SPACECRAFT_CLOCK_START_COUNT: return &label.spacecraft_clock_start_count;
    case PDS_SPACECRAFT_CLOCK_STOP_COUNT: return &label.spacecraft_clock_stop_count;
    case PDS_HARDWARE_MODEL_ID: return &label.hardware_model_id;
    case PDS_OPERATING_SYSTEM_ID: return &label.operating_system_id;
    case PDS_PRODUCT_ID: return &label.product_id;
    case PDS_PTR_STRUCTURE: return &label.structure_pointer;
    default: return nullptr;
  }
}

// Like ProductText, returns a pointer into the label, through which SetAttribute writes the
// converted value.
int64_t* ProductNumber(PdsLabel& label, int tag) {
  switch (tag) {
    case PDS_RECORD_BYTES: return &label.record_bytes;
    case PDS_FILE_RECORDS: return &label.file_records;
    case PDS_START_ORBIT_NUMBER: return &label.start_orbit_number;
    case PDS_STOP_ORBIT_NUMBER: return &label.stop_orbit_number;
    case PDS_DATA_OFFSET: return &label.data_offset;
    case PDS_SKIP_WRITE_STRUCTURE: return &label.skip_write_structure;
    default: return nullptr;
  }
}

// Routes one tag to its place. Product texts and numbers come first and ignore the object stack,
// so a START_TIME inside a column still sets the product's; such texts keep their quotes. Tags
// that no case names are tried as column keywords.
bool SetAttribute(PdsLabel& label, int tag, const PdsAttributeValue& value) {
  if (std::string* text = ProductText(label, tag)) {
    *text = AsText(value);
    return true;
  }
  if (int64_t* number = ProductNumber(label, tag)) {
    *number = AsInt(value);
    return true;
  }
  switch (tag) {
    case PDS_DESCRIPTION_POINTER: label.description_pointer = StripQuotes(AsText(value)); return true;
    case PDS_DESCRIPTION:
      // Only a description outside all objects belongs to the product.
      if (CurrentObject(label) != PDS_OBJECT_NONE) return SetColumnAttribute(label, tag, value);
      label.description = StripQuotes(AsText(value));
      return true;
    case PDS_OBJECT: return OpenObject(label, AsText(value));
    case PDS_END_OBJECT: return CloseObject(label, AsText(value));
    case PDS_INTERCHANGE_FORMAT:
    case PDS_ROWS:
    case PDS_ROW_BYTES:
    case PDS_COLUMNS:
    case PDS_FIELDS: return SetTableAttribute(label, tag, value);
    case PDS_TABLE_POINTER:
    case PDS_SPREADSHEET_POINTER:
    // The three pointers share one file name, so the last one given is used.
    case PDS_TIME_SERIES_POINTER: label.data_file_name = StripQuotes(AsText(value)); return true;
    // Recursive: the file's statements come back through this function and act on the object open
    // now, which lets a structure file add columns to the current table.
    case PDS_STRUCTURE_POINTER: return pds_include_structure(&label, StripQuotes(AsText(value))) == 1;
    case PDS_BYTE:
    case PDS_HEADER:
    case PDS_SAMPLING_PARAMETER_NAME:
    case PDS_SAMPLING_PARAMETER_UNIT:
    case PDS_SAMPLING_PARAMETER_INTERVAL:
    // Known keywords whose values are not kept; they succeed so that a label holding them is not
    // refused.
    case PDS_END: return true;
    default: return SetColumnAttribute(label, tag, value);
  }
}

// Exact and case-sensitive, 0 when not found. Statement keys arrive in upper case, so the two rows
// starting with ".." and holding lower-case letters are never matched by a label line; their tags
// are set through pds_set_attributes.
int FindKeyword(std::string_view key) {
  for (size_t i = 0; i < kKeywords.size(); ++i) {
    if (key == kKeywords[i].word) return static_cast<int>(i) + 1;
  }
  return 0;
}

// One statement: a line, continued by the following lines (with their line ends) while a
// double quote opened on it is not closed; trimmed. nullopt at the end of the stream.
std::optional<std::string> ReadStatement(std::istream& in) {
  std::optional<std::string> statement = read_bounded_line(in, kMaxLineLength);
  if (!statement) return statement;
  // An odd number of quotes means that one is still open. DESCRIPTION = "first, followed by a line
  // second", becomes one statement with a line end between the two words.
  if (std::count(statement->begin(), statement->end(), '"') % 2 == 1) {
    while (statement->size() < kMaxStatementLength) {
      const std::optional<std::string> line = read_bounded_line(in, kMaxLineLength);
      if (!line) break;
      *statement += '\n';
      *statement += *line;
      // Any quote on a continuation line ends the statement, even if that line holds a pair of
      // them.
      if (line->find('"') != std::string::npos) break;
    }
  }
  trim_blanks(*statement);
  return statement;
}

// Gives every column its limits as values of its type.
void ConvertLimits(PdsColumn& column) {
  for (PdsLimit* limit : {&column.missing_constant, &column.valid_minimum, &column.valid_maximum}) {
    switch (column.data_type) {
      case PDS_INTEGER:
      case PDS_ASCII_INTEGER: limit->value = static_cast<double>(parse_leading_int64(limit->text)); break;
      // Rounded to single precision as AsciiValue does for a FLOAT column: 0.1 becomes about
      // 0.100000001.
      case PDS_FLOAT: limit->value = static_cast<float>(parse_leading_double(limit->text)); break;
      case PDS_CHARACTER: limit->value = 0.0; break;
      default: limit->value = parse_leading_double(limit->text);
    }
  }
}

// Settles what needs the complete label. A missing RECORD_BYTES is taken from ROW_BYTES, without
// which pds_read_record would read nothing; CheckDataFile then opens the data file and learns its
// size.
void CompleteLabel(PdsLabel& label) {
  if (label.record_bytes == 0) label.record_bytes = label.row_bytes;
  pds_detail::CheckDataFile(label);
  pds_detail::CompleteColumns(label);
  for (PdsColumn& column : label.column_list) {
    // Must come before the limits: a FLOAT of 8 bytes becomes DOUBLE first, or its limits would be
    // rounded to single precision.
    WidenFloat(column);
    ConvertLimits(column);
  }
}

}  // namespace

// Applies one statement to the label and returns 1 when it was accepted. A blank line or one
// without '=' gives 0; the readers here ignore the result and go on with the next statement.
int pds3_label_statement(PdsLabel* label, std::string_view statement) {
  if (!label) return 0;
  std::string text = StripComments(statement);
  trim_blanks(text);
  if (text == "END") return 1;
  if (text == "END_OBJECT") {  // the "= name" of END_OBJECT is optional in PDS3
    if (label->object_stack.empty()) return 0;
    if (CurrentObject(*label) == PDS_OBJECT_CONTAINER) {
      pds_detail::CloseContainer(*label);
    } else {
      label->object_stack.pop_back();
    }
    return 1;
  }
  std::vector<std::string> pieces;
  if (split_at_separator(text, pieces, "=", 2) < 2) return 0;
  if (label->echo_statements && !label->quiet) std::fprintf(stderr, "%s\n%s\n", pieces[0].c_str(), pieces[1].c_str());
  std::string& key = pieces[0];
  std::string& value = pieces[1];
  trim_blanks(key);
  upper_case_in_place(key);
  trim_blanks(value);
  // An open container gets the first chance at a keyword; what it does not take goes on to the
  // common table.
  if (CurrentObject(*label) == PDS_OBJECT_CONTAINER && pds_detail::SetContainerAttribute(*label, key, value)) return 1;
  const int tag = FindKeyword(key);
  if (tag == 0) {
    if (!label->quiet) std::fprintf(stderr, "Unknown element: %s\n", key.c_str());
    return 0;
  }
  // The attribute keeps the value it had. The test comes after the keyword lookup, so an unknown
  // keyword is still reported, and it needs the single quotes: a bare UNK is stored as text.
  if (value == "'N/A'" || value == "'UNK'") return 1;
  switch (kKeywords[static_cast<size_t>(tag) - 1].kind) {
    case ValueKind::kInt: return pds_set_attributes(label, {{tag, parse_leading_int64(value)}});
    case ValueKind::kSingle:
      return pds_set_attributes(label, {{tag, static_cast<double>(static_cast<float>(parse_leading_double(value)))}});
    case ValueKind::kNone: return 1;
    default: return pds_set_attributes(label, {{tag, std::move(value)}});
  }
}

// Applies the attributes in order and stops at the first failure. Those before it stay set;
// nothing is rolled back.
int pds_set_attributes(PdsLabel* label, std::initializer_list<PdsAttribute> attributes) {
  if (!label) return 0;
  for (const PdsAttribute& attribute : attributes) {
    if (attribute.tag < 1 || attribute.tag > kPdsKeywordCount) return 0;
    if (!SetAttribute(*label, attribute.tag, attribute.value)) return 0;
  }
  return 1;
}

// Reads a structure file into the label as if its lines stood at this place. The name is resolved
// against the label's folder, also when another structure file asks for it. Returns 1 once the
// file was read, even if some of its statements were refused.
int pds_include_structure(PdsLabel* label, std::string_view file_name) {
  if (!label) return 0;
  const std::string path = pds_resolve_path(*label, file_name);
  // The label itself reads at depth 0, so 16 files can be open inside each other and a 17th is
  // refused.
  if (label->include_depth >= kMaxIncludeDepth) {
    if (!label->quiet) std::fprintf(stderr, "%s: structure files nested too deeply\n", path.c_str());
    return 0;
  }
  // Prints its own message. It also keeps directories and pipes from being opened as a stream.
  if (pds_detail::RegularFileSize(*label, path) < 0) return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!label->quiet) std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return 0;
  }
  ++label->include_depth;
  while (const std::optional<std::string> statement = ReadStatement(in)) {
    // An END in a structure file does not stop the loop; it is accepted and the lines behind it
    // are read too.
    pds3_label_statement(label, *statement);
  }
  --label->include_depth;
  return 1;
}

int pds3_label_read_stream(PdsLabel* label, std::istream& in) {
  if (!label) return 0;
  while (const std::optional<std::string> statement = ReadStatement(in)) {
    // What follows END in the stream is not label text and must not be parsed as statements.
    if (*statement == "END") break;
    pds3_label_statement(label, *statement);
  }
  CompleteLabel(*label);
  return 1;
}

// Each path runs CompleteLabel once; the last one leaves it to pds3_label_read_stream.
int pds_label_read(PdsLabel* label) {
  if (!label) return 0;
  if (label->pds4) {
    pds4_label_to_pds3(label);
    CompleteLabel(*label);
    return 1;
  }
  std::ifstream in(label->label_path, std::ios::binary);
  // A label file that cannot be opened still gives 1: the label is completed from what it already
  // holds.
  if (!in) {
    CompleteLabel(*label);
    return 1;
  }
  return pds3_label_read_stream(label, in);
}

}  // namespace tavlin
