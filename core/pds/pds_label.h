#pragma once
// The PDS library: reads the label of a PDS3 product (KEY = VALUE statements with nested
// OBJECT ... END_OBJECT blocks) or of a PDS4 character table (an XML label translated into
// the same statements) into a label object, then reads the table's records and turns a
// column of the current record into a number or a text.
//
// Typical use:
//   auto label = pds_product_open("dir/ELE_MOM", PDS_ACCESS_READ);   // dir/ELE_MOM.LBL
//   pds_label_read(label.get());
//   for (int64_t r = 0; r < pds_row_count(label.get()); ++r) {
//     pds_read_record(label.get());
//     double v = pds_get_value(label.get(), 2);                        // 1-based column
//   }
//   pds_product_close(std::move(label));
//
// Diagnostics (the statement echo, unknown keywords, files that do not open) go to
// standard error; nothing is written to standard output.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file_change_check.h"

namespace tavlin {

// Keyword tags: the number pds_set_attributes takes for each label keyword.
enum PdsKeyword : int {
  PDS_TYPE = 1,
  PDS_PDS_VERSION_ID = 2,
  PDS_RECORD_TYPE = 3,
  PDS_RECORD_BYTES = 4,
  PDS_FILE_RECORDS = 5,
  PDS_PRODUCT_CREATION_TIME = 6,
  PDS_DESCRIPTION_POINTER = 7,  // ^DESCRIPTION
  PDS_DESCRIPTION = 8,
  PDS_OBJECT = 9,
  PDS_INTERCHANGE_FORMAT = 10,
  PDS_ROWS = 11,
  PDS_ROW_BYTES = 12,
  PDS_COLUMNS = 13,
  PDS_NAME = 14,
  PDS_COLUMN_NUMBER = 15,
  PDS_FIELDS = 16,
  PDS_FIELD_NUMBER = 17,
  PDS_FIELD_DELIMITER = 18,
  PDS_UNITS = 19,
  PDS_UNIT = 20,
  PDS_DATA_TYPE = 21,
  PDS_START_BYTE = 22,
  PDS_BYTE = 23,
  PDS_BYTES = 24,
  PDS_SORT_ORDER = 25,
  PDS_SORT_TYPE = 26,
  PDS_MISSING = 27,
  PDS_MISSING_CONSTANT = 28,
  PDS_VALID_MINIMUM = 29,
  PDS_VALID_MAXIMUM = 30,
  PDS_DATA_SET_ID = 31,
  PDS_SPACECRAFT_NAME = 32,
  PDS_INSTRUMENT_NAME = 33,
  PDS_TARGET_NAME = 34,
  PDS_START_ORBIT_NUMBER = 35,
  PDS_STOP_ORBIT_NUMBER = 36,
  PDS_START_TIME = 37,
  PDS_STOP_TIME = 38,
  PDS_MISSION_PHASE_NAME = 39,
  PDS_SPACECRAFT_CLOCK_START_COUNT = 40,
  PDS_SPACECRAFT_CLOCK_STOP_COUNT = 41,
  PDS_HARDWARE_MODEL_ID = 42,
  PDS_OPERATING_SYSTEM_ID = 43,
  PDS_HEADER = 44,
  PDS_TABLE_POINTER = 45,        // ^TABLE
  PDS_SPREADSHEET_POINTER = 46,  // ^SPREADSHEET
  PDS_TIME_SERIES_POINTER = 47,  // ^TIME_SERIES
  PDS_STRUCTURE_POINTER = 48,    // ^STRUCTURE
  PDS_PRODUCT_ID = 49,
  PDS_SAMPLING_PARAMETER_NAME = 50,
  PDS_SAMPLING_PARAMETER_UNIT = 51,
  PDS_SAMPLING_PARAMETER_INTERVAL = 52,
  PDS_END_OBJECT = 53,
  PDS_END = 54,
  PDS_DATA_OFFSET = 55,
  PDS_PTR_STRUCTURE = 56,         // ..PtrSTRUCTURE
  PDS_SKIP_WRITE_STRUCTURE = 57,  // ..SkipWriteStructure
};
inline constexpr int kPdsKeywordCount = 57;

// Column data types (codes of the DATA_TYPE vocabulary).
enum PdsDataType : int {
  PDS_INTEGER = 0,
  PDS_DOUBLE = 1,
  PDS_FLOAT = 2,
  PDS_CHARACTER = 3,
  PDS_TIME = 4,
  PDS_ASCII_INTEGER = 5,
  PDS_ASCII_REAL = 6,
  PDS_KSRL_TIME = 7,  // binary double of seconds since 1966
  // Binary numbers of the wider PDS3 vocabulary, taken when the label has been read from
  // a DATA_TYPE word outside the table above (1, 2, 4 or 8 bytes; reals 4 or 8).
  PDS_MSB_UNSIGNED = 8,  // big-endian unsigned integer
  PDS_LSB_INTEGER = 9,   // little-endian two's complement
  PDS_LSB_UNSIGNED = 10,
  PDS_IEEE_REAL = 11,  // big-endian IEEE 754
  PDS_PC_REAL = 12,    // little-endian IEEE 754
  PDS_VAX_REAL = 13,   // VAX F (4 bytes) or D (8 bytes) floating
  PDS_VAXG_REAL = 14,  // VAX G floating (8 bytes)
};

enum PdsSortType : int { PDS_SORT_NA = 0, PDS_SORT_ASCENDING = 1, PDS_SORT_DESCENDING = 2, PDS_SORT_LEXICAL = 3 };
enum PdsInterchangeFormat : int { PDS_BINARY = 0, PDS_ASCII = 1 };
enum PdsObjectType : int {
  PDS_OBJECT_TABLE = 0,
  PDS_OBJECT_TIME_SERIES = 1,
  PDS_OBJECT_SPREADSHEET = 2,
  PDS_OBJECT_COLUMN = 3,
  PDS_OBJECT_FIELD = 4,
  PDS_OBJECT_NONE = 5,
  PDS_OBJECT_CONTAINER = 6,  // not a vocabulary word: OBJECT = CONTAINER is read apart
};

// Access codes of pds_product_open. The library reads only: the write, append and update
// codes are refused (there is nothing that could write a label, and opening the label
// file for writing would destroy it).
enum PdsAccess : int {
  PDS_ACCESS_READ = 1,
  PDS_ACCESS_WRITE = 2,
  PDS_ACCESS_APPEND = 3,
  PDS_ACCESS_UPDATE = 4,
  PDS_ACCESS_WRITE_NEW = 5,
  PDS_ACCESS_READ_ONLY = 6,
};

inline constexpr int kPdsDefaultTimeFormat = 14;  // PDS_STYLE
inline constexpr const char* kPdsUnknown = "'UNK'";

// A limit of a column (missing constant, valid minimum or maximum): the label's text and
// its value by the column's type (int for INTEGER and ASCII INTEGER, single for FLOAT,
// the text for CHARACTER, double otherwise), converted when the label has been read.
struct PdsLimit {
  std::string text = kPdsUnknown;
  double value = 0.0;
};

struct PdsColumn {
  std::string name;
  std::string units;
  std::string description;
  int data_type = PDS_INTEGER;
  int64_t column_number = 0;
  int64_t start_byte = 0;  // 1-based
  int64_t bytes = 0;
  int64_t sort_order = 0;
  int sort_type = PDS_SORT_NA;
  PdsLimit missing_constant;
  PdsLimit valid_minimum;
  PdsLimit valid_maximum;
  // Further values that stand for no data: a PDS4 label's invalid, saturated, error,
  // unknown and not-applicable constants.
  std::vector<double> special_constants;
  std::string declared_type;  // a DATA_TYPE word outside the vocabulary, "" when none
  std::string problem;        // why the column cannot be read as the label says; "" when it can
};

// An OBJECT = CONTAINER being read: its columns' start bytes are relative to it, and it
// repeats REPETITIONS times every BYTES bytes.
struct PdsContainer {
  std::string name;
  int64_t start_byte = 0;  // 1-based, relative to the enclosing container or the row
  int64_t bytes = 0;
  int64_t repetitions = 1;
  size_t first_column = 0;  // index of its first column in the column list
};

struct PdsLabel {
  PdsLabel();
  ~PdsLabel();
  PdsLabel(const PdsLabel&) = delete;
  PdsLabel& operator=(const PdsLabel&) = delete;

  // Where the product lives.
  std::string product_name;  // as passed to pds_product_open (path without extension)
  std::string label_path;    // the label file found for it
  std::string label_dir;     // the product name's folder with a trailing '/', or "./"
  int access = PDS_ACCESS_READ;
  bool pds4 = false;            // set before pds_label_read: the label is a PDS4 XML label
  bool echo_statements = true;  // echo every label statement to standard error
  bool quiet = false;           // no diagnostics at all (the caller reports failures itself)

  // Product attributes.
  std::string type, pds_version_id, record_type, product_creation_time, description_pointer;
  std::string description, field_delimiter, data_set_id, spacecraft_name, instrument_name;
  std::string target_name, start_time, stop_time, mission_phase_name;
  std::string spacecraft_clock_start_count, spacecraft_clock_stop_count;
  std::string hardware_model_id, operating_system_id, product_id, structure_pointer;
  int64_t start_orbit_number = 0, stop_orbit_number = 0, skip_write_structure = 0;

  // Table attributes.
  std::string data_file_name;  // ^TABLE, ^SPREADSHEET or ^TIME_SERIES; "" when none
  int64_t record_bytes = 0;
  int64_t file_records = 0;
  int64_t rows = 0;
  int64_t row_bytes = 0;
  int64_t columns = 0;  // COLUMNS or FIELDS
  int64_t data_offset = 0;
  int interchange_format = PDS_BINARY;
  int table_kind = PDS_OBJECT_NONE;

  // Label reading state.
  std::vector<int> object_stack;
  std::vector<PdsColumn> column_list;    // label order
  int current_column = -1;               // index into column_list, -1 for none
  int include_depth = 0;                 // ^STRUCTURE files being read
  std::vector<PdsContainer> containers;  // open CONTAINER objects, innermost last
  bool has_containers = false;           // a container was placed: COLUMNS counts containers, not columns

  // Record reading state.
  std::shared_ptr<const OpenedFile> data_opened;  // the data file, open once the label is read
  std::FILE* data_file = nullptr;                 // read through data_opened's descriptor
  bool data_failed = false;                       // the data file did not open: no record is read
  int64_t data_file_size = -1;                    // bytes, -1 when unknown
  std::vector<unsigned char> record;
  size_t record_valid = 0;  // bytes of the current record actually read
  int64_t records_read = 0;
  std::string text;  // result of pds_get_text
  int time_format = kPdsDefaultTimeFormat;
};

// A value for pds_set_attributes: an integer, a text or a number, by the keyword's kind
// (a value of another kind is converted).
using PdsAttributeValue = std::variant<int64_t, std::string, double>;
struct PdsAttribute {
  int tag;
  PdsAttributeValue value;
};

// --- Products, tables and values ------------------------------------------------------

// Opens the label of a product: the name cut at its last '.' plus ".LBL", else the name
// plus ".lbl", else plus ".xml" (each looked up ignoring case; '\' and '/' both separate
// folders). None when no label opens or the access code is not a read code.
std::unique_ptr<PdsLabel> pds_product_open(std::string_view product_name, int access);

// Reads the label (PDS3 statements, or the PDS4 XML label when `pds4` is set) and
// completes the columns. 1; 0 for no label.
int pds_label_read(PdsLabel* label);

// Reads the next record of the table. 1 when read, 0 at the end or on error (a data file
// that does not open is reported once on standard error).
int pds_read_record(PdsLabel* label);

// Column n (1-based) of the current record as a number; 0 for a bad column, the undefined
// value 1e99 when the column does not lie within the bytes of the current record or cannot
// be read as the label says (its `problem` tells why).
double pds_get_value(PdsLabel* label, int column);

// Column n of the current record as text (the label's text buffer, valid until the next
// call); "" for a bad column or one outside the current record.
const std::string& pds_get_text(PdsLabel* label, int column);

// Whether the label declares a value of the column to stand for no data: it equals the
// missing constant (unless that is "UNK") or a special constant, or it is a number outside
// the valid range (VALID_MINIMUM, VALID_MAXIMUM) of a column of numbers.
bool pds_is_declared_missing(const PdsColumn& column, double value);

// Replaces invalid values of the current record by `fill`. Every column passes the check,
// so the record stays as read.
void pds_fill_invalid_values(PdsLabel* label, double fill);

// COLUMNS; 0 for no label.
int64_t pds_column_count(const PdsLabel* label);
// ROWS, but never more records than the data file holds; 0 when the file does not exist,
// the label gives no record length, or for no label.
int64_t pds_row_count(const PdsLabel* label);
// Data type of column n; -1 for a bad column.
int pds_column_type(const PdsLabel* label, int column);
// NAME and UNITS of column n; none for a bad column.
const std::string* pds_column_name(const PdsLabel* label, int column);
const std::string* pds_column_units(const PdsLabel* label, int column);
// Column n; none for a bad column.
const PdsColumn* pds_find_column(const PdsLabel* label, int column);

// Closes the files and frees the label. 1; 0 for none.
int pds_product_close(std::unique_ptr<PdsLabel> label);

// A file named in the label, found from the label's folder: a name starting with '/' or
// '\' is taken as it stands, any other is relative to the label's folder; each part of the
// path is looked up ignoring case when it does not exist as written.
std::string pds_resolve_path(const PdsLabel& label, std::string_view name);

// --- PDS3 label statements --------------------------------------------------------------

// Reads PDS3 statements from a stream up to END and completes the label as
// pds_label_read does. 1; 0 for no label.
int pds3_label_read_stream(PdsLabel* label, std::istream& in);

// Takes one KEY = VALUE statement into the label. 1 taken or ignored, 0 rejected (no '=',
// unknown keyword, attribute outside its object, word not in its vocabulary, unbalanced
// END_OBJECT); a rejected statement leaves the label as it was.
int pds3_label_statement(PdsLabel* label, std::string_view statement);

// Sets attributes by tag. 1, or 0 at the first rejected pair (the pairs before it stay).
int pds_set_attributes(PdsLabel* label, std::initializer_list<PdsAttribute> attributes);

// Reads the statements of a structure file (found like a data file) into the label. 1; 0
// when it does not open (reported on standard error) or includes nest too deeply.
int pds_include_structure(PdsLabel* label, std::string_view file_name);

// --- PDS4 -------------------------------------------------------------------------------

// Translates the product's XML label (product name plus ".xml") into PDS3 statements and
// takes them into the label. The last statement's result; 0 for no label.
int pds4_label_to_pds3(PdsLabel* label);

}  // namespace tavlin
