// PDS4 labels: the few elements of a character table's XML label that the library needs,
// translated into PDS3 statements and taken through the PDS3 statement reader.
#include <optional>
#include <string>
#include <string_view>

#include "core/pds/pds_internal.h"
#include "core/pds/pds_label.h"
#include "core/strutil/strutil.h"
#include "core/xml/xml_reader.h"

namespace tavlin {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The content of an element without the white space around it: labels are often
// pretty-printed (a file name or a type on a line of its own), and the schema collapses
// that white space.
std::string_view Text(const XmlElement& element) { return trimmed_view(element.text); }

// Character-table types that hold numbers; the PDS3 reader matches them by prefix
// (ASCII_Real is ASCII REAL) or reads them as integers.
bool IsNumberType(std::string_view type) {
  return type == "ASCII_Real" || type == "ASCII_Integer" || type == "ASCII_NonNegative_Integer" ||
         type == "ASCII_Boolean";
}

// The PDS3 data type of a PDS4 one. Dates, with or without a time, read as TIME. Every
// other character type that is not a number (strings, texts, names, identifiers, numbers
// in other bases) reads as CHARACTER: read as an integer, a date would become its year
// and a name nothing at all.
std::string DataTypeStatement(std::string_view type) {
  if (type.starts_with("ASCII_Date")) return "DATA_TYPE = TIME";
  const bool character_type = type.starts_with("ASCII_") || type.starts_with("UTF8_");
  if (character_type && !IsNumberType(type)) return "DATA_TYPE = CHARACTER";
  return "DATA_TYPE = " + std::string(type);
}

class Translator {
 public:
  explicit Translator(PdsLabel& label) : label_(label) {}

  void Say(const std::string& statement) { result_ = pds3_label_statement(&label_, statement); }

  // "<prefix><text of the child>" when the child exists.
  void SayChild(const XmlElement* parent, std::string_view child, const std::string& prefix) {
    if (const XmlElement* element = xml_child(parent, child)) Say(prefix + std::string(Text(*element)));
  }

  void SayQuotedChild(const XmlElement* parent, std::string_view child, const std::string& prefix) {
    if (const XmlElement* element = xml_child(parent, child)) Say(prefix + Quoted(Text(*element)));
  }

  void ObservationArea(const XmlElement* area) {
    for (const XmlElement* time = xml_child(area, "Time_Coordinates"); time; time = time->next) {
      SayChild(time, "start_date_time", "START_TIME = ");
      SayChild(time, "stop_date_time", "STOP_TIME = ");
    }
    for (const XmlElement* system = xml_child(area, "Observing_System"); system; system = system->next) {
      SayQuotedChild(xml_get(system, {{"Observing_System_Component", 0}}), "name", "SPACECRAFT_NAME = ");
      SayQuotedChild(xml_get(system, {{"Observing_System_Component", 1}}), "name", "INSTRUMENT_NAME = ");
    }
  }

  void FileArea(const XmlElement* area) {
    for (const XmlElement* file = xml_child(area, "File"); file; file = file->next) {
      SayQuotedChild(file, "file_name", "^TABLE = ");
      Say("RECORD_TYPE = FIXED_LENGTH");
      SayChild(file, "records", "FILE_RECORDS = ");
    }
    if (const XmlElement* table = xml_child(area, "Table_Character")) Table(table);
  }

  void Table(const XmlElement* table) {
    Say("OBJECT = TABLE");
    Say("INTERCHANGE_FORMAT = " + Quoted("ASCII"));
    SayChild(table, "offset", "DATA_OFFSET = ");
    SayChild(table, "records", "ROWS = ");
    const XmlElement* record = xml_child(table, "Record_Character");
    SayChild(record, "fields", "COLUMNS = ");
    SayChild(record, "record_length", "RECORD_BYTES = ");
    SayChild(record, "record_length", "ROW_BYTES = ");
    for (const XmlElement* field = xml_child(record, "Field_Character"); field; field = field->next) {
      Say("OBJECT = COLUMN");
      SayQuotedChild(field, "name", "NAME = ");
      const XmlElement* unit = xml_child(field, "unit");
      Say("UNIT = " + Quoted(unit ? Text(*unit) : "N/A"));
      if (const XmlElement* type = xml_child(field, "data_type")) Say(DataTypeStatement(Text(*type)));
      SayChild(field, "field_location", "START_BYTE = ");
      SayChild(field, "field_length", "BYTES = ");
      SpecialConstants(xml_child(field, "Special_Constants"));
      Say("END_OBJECT = COLUMN");
    }
    Say("END_OBJECT = TABLE");
  }

  // The values a field's Special_Constants declare to stand for no data: the missing
  // constant and the valid range as their PDS3 statements, every other constant (invalid,
  // saturated, error, unknown, not applicable) on the column's list. A constant that is not
  // a decimal number is passed over.
  void SpecialConstants(const XmlElement* constants) {
    if (!constants || label_.current_column < 0) return;
    PdsColumn& column = label_.column_list[static_cast<size_t>(label_.current_column)];
    for (const XmlElement* constant = constants->child; constant; constant = constant->ordered) {
      const std::optional<double> value = pds_detail::WholeNumber(Text(*constant));
      if (!value) continue;
      const std::string number(Text(*constant));
      if (constant->name == "missing_constant") {
        Say("MISSING_CONSTANT = " + number);
      } else if (constant->name == "valid_minimum") {
        Say("VALID_MINIMUM = " + number);
      } else if (constant->name == "valid_maximum") {
        Say("VALID_MAXIMUM = " + number);
      } else {
        column.special_constants.push_back(*value);
      }
    }
  }

  int result() const { return result_; }

 private:
  PdsLabel& label_;
  int result_ = 0;
};

}  // namespace

namespace pds_detail {

int TranslatePds4Label(PdsLabel& label, const XmlElement* root) {
  Translator translator(label);
  translator.Say("PDS_VERSION_ID = PDS4");
  for (const XmlElement* area = xml_child(root, "Observation_Area"); area; area = area->next) {
    translator.ObservationArea(area);
  }
  for (const XmlElement* area = xml_child(root, "File_Area_Observational"); area; area = area->next) {
    translator.FileArea(area);
  }
  return translator.result();
}

}  // namespace pds_detail

int pds4_label_to_pds3(PdsLabel* label) {
  if (!label) return 0;
  const auto root = xml_parse_file(pds_detail::FindFileIgnoringCase(label->product_name + ".xml"));
  return pds_detail::TranslatePds4Label(*label, root.get());
}

}  // namespace tavlin
