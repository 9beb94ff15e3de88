// PDS4 labels translated into PDS3 statements.
#include <gtest/gtest.h>

#include "core/pds/pds_label.h"
#include "tests/core/pds/open_product.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

// Builds one Field_Character element. The location is always 1 and the length 4, so fields built
// here overlap on the same four bytes of the row. A null unit leaves the unit element out
// altogether, which is how the default unit gets exercised.
std::string Field(const char* name, const char* type, const char* unit) {
  std::string xml = "<Field_Character><name>" + std::string(name) + "</name><field_location>1</field_location>";
  xml += "<data_type>" + std::string(type) + "</data_type><field_length>4</field_length>";
  if (unit) xml += "<unit>" + std::string(unit) + "</unit>";
  return xml + "</Field_Character>";
}

class Pds4Label : public testing::Test {
 protected:
  // Writes the files before opening, since the label is read within the same call. An empty xml
  // string means that no p.xml is written at all, not that an empty one is.
  std::unique_ptr<PdsLabel> Read(const std::string& xml) {
    if (!xml.empty()) test::WriteFileBytes(dir_ / "p.xml", xml);
    // Four digits plus CR and LF make 6 bytes, matching the record_length that the labels with a
    // table declare.
    test::WriteFileBytes(dir_ / "P.TAB", "1234\r\n");
    test::WriteFileBytes(dir_ / "p.lbl", "");  // lets the product open when there is no XML label
    auto label = test::OpenAndReadProduct((dir_ / "p").string(), true);
    // EXPECT is used because googletest's ASSERT macros need a function returning void. After a
    // failure here the null label still goes back to the test.
    EXPECT_NE(label, nullptr);
    return label;
  }

  test::TempDir dir_;
};

TEST_F(Pds4Label, MapsDataTypesAndDefaultsUnits) {
  struct Case {
    const char* pds4_type;
    int data_type;
  };
  // Each type name serves as the column's name too, so one row of the table supplies the input,
  // the expected name and the message on failure.
  const Case cases[] = {
      {"ASCII_Date_Time_YMD", PDS_TIME},
      {"ASCII_Date_Time_DOY_UTC", PDS_TIME},
      {"ASCII_Date_Time_YMD_UTC", PDS_TIME},
      {"ASCII_String", PDS_CHARACTER},
      {"ASCII_Short_String_Collapsed", PDS_CHARACTER},
      {"ASCII_Real", PDS_ASCII_REAL},
      {"ASCII_Integer", PDS_ASCII_INTEGER},
      {"ASCII_NonNegative_Integer", PDS_INTEGER},  // no data type of that name: INTEGER stays
      {"ASCII_Boolean", PDS_INTEGER},
      {"ASCII_Date_YMD", PDS_TIME},
      {"ASCII_Date_DOY", PDS_TIME},
      {"UTF8_Short_String_Collapsed", PDS_CHARACTER},
      {"ASCII_Text_Preserved", PDS_CHARACTER},
      {"ASCII_LIDVID", PDS_CHARACTER},
      {"ASCII_Numeric_Base16", PDS_CHARACTER},
  };
  std::string fields;
  // Only the ASCII_Real column gets a unit. The others carry none and are expected to report
  // "N/A".
  for (const Case& c : cases) fields += Field(c.pds4_type, c.pds4_type, c.data_type == PDS_ASCII_REAL ? "nT" : nullptr);
  const auto label = Read(
      "<?xml version='1.0'?><Product_Observational><File_Area_Observational><File><file_name>P.TAB</file_name>"
      "</File><Table_Character><offset unit='byte'>0</offset><records>1</records><Record_Character>"
      "<fields>" +
      std::to_string(std::size(cases)) + "</fields><record_length unit='byte'>6</record_length>" + fields +
      "</Record_Character></Table_Character></File_Area_Observational></Product_Observational>");
  // The same array size fills the fields element above and bounds the loop below, so a case can be
  // added without changing any other number.
  const int count = static_cast<int>(std::size(cases));
  ASSERT_EQ(pds_column_count(label.get()), count);
  // Column numbers start at 1 while the array starts at 0, hence i + 1 in each call.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(*pds_column_name(label.get(), i + 1), cases[i].pds4_type);
    EXPECT_EQ(pds_column_type(label.get(), i + 1), cases[i].data_type) << cases[i].pds4_type;
    EXPECT_EQ(*pds_column_units(label.get(), i + 1), cases[i].data_type == PDS_ASCII_REAL ? "nT" : "N/A");
  }
  EXPECT_EQ(label->file_records, 0);  // the File has no records element
  // The XML names no record type; the translation into PDS3 terms supplies this one.
  EXPECT_EQ(label->record_type, "FIXED_LENGTH");
  ASSERT_EQ(pds_read_record(label.get()), 1);
  // Column 6 is cases[5], the ASCII_Real one, and bytes 1 to 4 of the row hold "1234".
  EXPECT_EQ(pds_get_value(label.get(), 6), 1234.0);
}

// Special_Constants: each constant, and every value outside the valid range, stands for no
// data; a constant that is no decimal number is passed over rather than read as its
// leading digits.
TEST_F(Pds4Label, SpecialConstantsMarkValuesAsNoData) {
  const auto label = Read(
      "<Product_Observational><File_Area_Observational><File><file_name>P.TAB</file_name></File>"
      "<Table_Character><offset>0</offset><records>1</records><Record_Character><fields>2</fields>"
      "<record_length>6</record_length>"
      "<Field_Character><name>B</name><field_location>1</field_location><data_type>ASCII_Real</data_type>"
      "<field_length>4</field_length><Special_Constants>"
      "<saturated_constant>6666666.6</saturated_constant>"
      "<missing_constant> -9999999.9 </missing_constant>"
      "<invalid_constant>-999999.9</invalid_constant>"
      "<high_instrument_saturation>+5000</high_instrument_saturation>"
      "<unknown_constant>16#FF#</unknown_constant>"
      "<valid_minimum>-44000</valid_minimum><valid_maximum>44000.000</valid_maximum>"
      "</Special_Constants></Field_Character>"
      "<Field_Character><name>T</name><field_location>1</field_location><data_type>ASCII_Date_Time_YMD</data_type>"
      "<field_length>4</field_length><Special_Constants><valid_minimum>0</valid_minimum></Special_Constants>"
      "</Field_Character></Record_Character></Table_Character></File_Area_Observational></Product_Observational>");
  // Stops the test before the column pointers are dereferenced. Column 1 is B, the numeric field
  // with constants and a range; column 2 is T, a time with only a minimum.
  ASSERT_EQ(pds_column_count(label.get()), 2);
  const PdsColumn& b = *pds_find_column(label.get(), 1);
  // The label has blanks around this constant. The kept text is trimmed but otherwise as written,
  // so 44000.000 below keeps its zeros.
  EXPECT_EQ(b.missing_constant.text, "-9999999.9");
  EXPECT_EQ(b.valid_minimum.text, "-44000");
  EXPECT_EQ(b.valid_maximum.text, "44000.000");
  // Holds the saturated, invalid and high_instrument_saturation constants in label order, with
  // +5000 read as 5000. The missing constant is kept in its own field instead, and 16#FF# is
  // absent because it is not a decimal number.
  EXPECT_EQ(b.special_constants, (std::vector<double>{6666666.6, -999999.9, 5000}));
  // Both ends of the range are valid: 44000 and -44000 count as data, while 44000.001 does not.
  // 5000 lies inside the range and is missing only because it is a declared constant. 16 and 255
  // are the two numbers that 16#FF# might be mistaken for, and neither may count as missing.
  const struct {
    double value;
    bool missing;
  } cases[] = {{-0.293, false},    {44000, false},    {-44000, false},    {44000.001, true},
               {-45729.855, true}, {6666666.6, true}, {-9999999.9, true}, {-999999.9, true},
               {5000, true},       {16, false},       {255, false}};
  for (const auto& c : cases) EXPECT_EQ(pds_is_declared_missing(b, c.value), c.missing) << c.value;
  // A range says nothing about times.
  EXPECT_FALSE(pds_is_declared_missing(*pds_find_column(label.get(), 2), -1.0));
}

TEST_F(Pds4Label, ObservingSystemNamesAndFileRecords) {
  const auto label = Read(
      "<Product_Observational><Observation_Area><Observing_System><Observing_System_Component>"
      "<name>Only Host</name></Observing_System_Component></Observing_System></Observation_Area>"
      "<File_Area_Observational><File><file_name>P.TAB</file_name><records>7</records></File>"
      "</File_Area_Observational></Product_Observational>");
  // The name gains double quotes, as a quoted PDS3 string value has. The component states no type,
  // and its name lands in the spacecraft field while the instrument name stays empty.
  EXPECT_EQ(label->spacecraft_name, "\"Only Host\"");
  EXPECT_EQ(label->instrument_name, "");
  EXPECT_EQ(label->file_records, 7);
  // The file area describes a file but no table, so there is nothing to make columns from, even
  // with 7 records declared.
  EXPECT_EQ(pds_column_count(label.get()), 0);
}

// Each element's content on lines of its own: the white space around it is not part of
// the file name, the type or the column's name.
TEST_F(Pds4Label, PrettyPrintedLabelReadsLikeACompactOne) {
  // Mixes blanks, tabs, LF and CR LF around the values, because each of them counts as white space
  // to be trimmed, for numbers as well as for names.
  const auto label = Read(
      "<Product_Observational>\n <File_Area_Observational>\n  <File>\n   <file_name>\n    P.TAB\n   </file_name>\n"
      "  </File>\n  <Table_Character>\n   <offset unit=\"byte\"> 0 </offset>\n   <records>\n 1\n </records>\n"
      "   <Record_Character>\n    <fields> 2 </fields>\n    <record_length unit=\"byte\">\r\n 6\r\n </record_length>\n"
      "    <Field_Character>\n     <name>\n      TIME\n     </name>\n     <field_location> 1 </field_location>\n"
      "     <data_type>\n      ASCII_Date_Time_YMD\n     </data_type>\n     <field_length> 2 </field_length>\n"
      "    </Field_Character>\n    <Field_Character>\n     <name> V </name>\n     <field_location> 3 "
      "</field_location>\n"
      "     <data_type>\tASCII_Real\t</data_type>\n     <field_length> 2 </field_length>\n     <unit> nT </unit>\n"
      "    </Field_Character>\n   </Record_Character>\n  </Table_Character>\n </File_Area_Observational>\n"
      "</Product_Observational>\n");
  EXPECT_EQ(label->data_file_name, "P.TAB");
  // The count comes from " 2 " and must hold before the column lookups below dereference their
  // results.
  ASSERT_EQ(pds_column_count(label.get()), 2);
  EXPECT_EQ(*pds_column_name(label.get(), 1), "TIME");
  EXPECT_EQ(pds_column_type(label.get(), 1), PDS_TIME);
  EXPECT_EQ(*pds_column_name(label.get(), 2), "V");
  EXPECT_EQ(*pds_column_units(label.get(), 2), "nT");
  EXPECT_EQ(pds_column_type(label.get(), 2), PDS_ASCII_REAL);
  // Parsed from a 6 with CR LF and blanks on both sides.
  EXPECT_EQ(label->record_bytes, 6);
  ASSERT_EQ(pds_row_count(label.get()), 1);
  ASSERT_EQ(pds_read_record(label.get()), 1);
  // The row is "1234": TIME takes bytes 1 and 2, and V takes bytes 3 and 4, which read as 34.
  EXPECT_EQ(pds_get_value(label.get(), 2), 34.0);
}

TEST_F(Pds4Label, MissingXmlLeavesNoColumns) {
  // With no p.xml, only the empty p.lbl and the table exist. The product still opens, so the label
  // is safe to query but describes nothing.
  const auto label = Read("");
  // The version is set even though no XML label was there to state it.
  EXPECT_EQ(label->pds_version_id, "PDS4");
  EXPECT_EQ(pds_column_count(label.get()), 0);
  EXPECT_EQ(pds_row_count(label.get()), 0);
  // A null label is accepted and gives 0 instead of being dereferenced.
  EXPECT_EQ(pds4_label_to_pds3(nullptr), 0);
}

}  // namespace
}  // namespace tavlin
