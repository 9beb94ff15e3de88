/*
 * Exercises the in-memory data model: fields that own their value buffers, data sets that own
 * fields, and the collection that finds a data set by the number in a qualified name. The tests
 * build small fields by hand, call one operation and compare the whole buffer, because the order
 * of values within a record is part of the contract. Much of the checking is at the edges: missing
 * names, indexes out of range, negative counts and sizes that overflow. Option and string list
 * helpers are covered at the end.
 */
#include "data/tavlin_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavlin {
namespace {

// Returns an owning copy to hand over to a field. The array doesn't carry its length, so the count
// passed along with it must match the number of values listed.
std::unique_ptr<double[]> Buffer(const std::vector<double>& values) {
  auto buffer = std::make_unique<double[]>(values.size());
  std::copy(values.begin(), values.end(), buffer.get());
  return buffer;
}

// Copies all stored values, records times elements, so a two-element field comes back as record
// 0's pair, then record 1's pair, and so on.
std::vector<double> ValuesOf(const CTavlinField& field) {
  return std::vector<double>(field.Values(), field.Values() + field.ValueCount());
}

TEST(CTavlinDataset, QualifiedNamesAddressTheirDataSet) {
  struct Case {
    const char* name;
    int index;
    const char* stripped;
  };
  // Only a number before the first colon selects a data set: "2:x:y" gives 2 and "x:y", while
  // "a:b" has no number, so it keeps its full name and falls to data set 1, like a plain "Bx".
  for (const Case& c : {Case{"12:Bz", 12, "Bz"}, Case{"Bz", 1, "Bz"}, Case{"a:b", 1, "a:b"}, Case{"0:Bz", 0, "Bz"},
                        Case{"3:", 3, ""}, Case{"2:x:y", 2, "x:y"}}) {
    EXPECT_EQ(CTavlinDataset::GetDataIndex(c.name), c.index) << c.name;
    EXPECT_EQ(CTavlinDataset::StripDataIndex(c.name), c.stripped) << c.name;
  }
  CTavlinDataset set;
  set.AddField("Bx", "nT", 2, Buffer({1, 2}), 0);
  // Adding under a number that isn't there yet creates that data set, with its own record count of
  // 3 beside the 2 of the first.
  set.AddField("2:Bx", "nT", 3, Buffer({3, 4, 5}), 0);
  ASSERT_EQ(set.Data.size(), 2u);
  EXPECT_EQ(set.Data[1]->DataNumber, 2);
  EXPECT_EQ(set.Data[1]->RecordCount, 3);
  EXPECT_EQ(set.FindField("Bx"), set.Data[0]->Fields[0].get());
  EXPECT_EQ(set.FindField("2:Bx"), set.Data[1]->Fields[0].get());
  EXPECT_EQ(set.FindField("2:bx"), nullptr);
  // An explicit "1:" isn't the same as no prefix: "Bx" is found above, but "1:Bx" is not, even
  // though GetDataIndex gives 1 for both.
  EXPECT_EQ(set.FindField("1:Bx"), nullptr);
  EXPECT_EQ(set.FindField("0:Bx"), nullptr);
  EXPECT_EQ(set.GetFieldValues("2:Bx")[2], 5);
  EXPECT_EQ(set.NextDataNumber(), 3);
  // A field without values still takes its name. With "Bx" and "Bx1" in use, the next free suffix
  // is 2, while the unused "By" is returned without one.
  set.AddField("Bx1", "", 0, nullptr, 1);
  EXPECT_EQ(set.MakeUniqueFieldName("Bx"), "Bx2");
  EXPECT_EQ(set.MakeUniqueFieldName("By"), "By");
  set.DeleteAll();
  EXPECT_EQ(set.NextDataNumber(), 1);
}

TEST(CTavlinData, DataPathGivesNameBaseAndTypeFromTheExtension) {
  struct Case {
    const char* path;
    const char* fileName;
    const char* basePath;
    int type;
    int asciiFormat;
  };
  // Extensions match in any case. Text files also set AsciiFormat, to 1 for .DAT and 0 for .tab,
  // .csv and .txt; the other types leave it alone. In the last row a slash is present, so the name
  // starts after the last slash and the backslash behind it stays in the name; a backslash
  // separates folders only in a path without slashes.
  const Case cases[] = {
      {"/data/x.DAT", "x.DAT", "/data/x", kFileTypeAscii, 1},
      {"/data/x.HDR", "x.HDR", "/data/x", kFileTypeFlatfile, 7},
      {"/data/x.ffh", "x.ffh", "/data/x", kFileTypeFlatfile, 7},
      {"C:\\data\\x.lbl", "x.lbl", "C:\\data\\x", kFileTypePds3, 7},
      {"x.xml", "x.xml", "x", kFileTypePds4, 7},
      {"x.des", "x.des", "x", kFileTypeDescription, 7},
      {"x.Ztb", "x.Ztb", "x", kFileTypeZtb, 7},
      {"x.cdf", "x.cdf", "x", kFileTypeCdf, 7},
      {"x.tab", "x.tab", "x", kFileTypeAscii, 0},
      {"x.csv", "x.csv", "x", kFileTypeAscii, 0},
      // No dot in the name: type and path kept (a dot of a folder is no extension).
      {"/my.data/noext", "noext", "/my.data/noext", kFileTypeCdf, 7},
      {"/home/u/.cache/tavlin/rvnAb12Cd/rvn", "rvn", "/home/u/.cache/tavlin/rvnAb12Cd/rvn", kFileTypeCdf, 7},
      {"C:\\a\\b/c\\d.txt", "c\\d.txt", "C:\\a\\b/c\\d", kFileTypeAscii, 0},
  };
  for (const Case& c : cases) {
    CTavlinData data;
    // Both members start with values that show whether SetDataPath touched them: a 7 left in
    // AsciiFormat means it was not written, and a path without an extension must keep the type set
    // here.
    data.FileType = kFileTypeCdf;
    data.AsciiFormat = 7;
    data.SetDataPath(c.path);
    EXPECT_EQ(data.FileName, c.fileName) << c.path;
    EXPECT_EQ(data.BasePath, c.basePath) << c.path;
    EXPECT_EQ(data.FileType, c.type) << c.path;
    EXPECT_EQ(data.AsciiFormat, c.asciiFormat) << c.path;
  }
}

TEST(CTavlinData, NewDataSetsTakeTheirTextOptionsFromTheSettings) {
  COptions options;
  options.HeaderLines = 3;
  options.FieldDelim = ";";
  options.CommentStr = "#";
  options.AsciiFormat = 1;
  const CTavlinData data(options);
  EXPECT_EQ(data.AsciiHeaderLines, 3);
  EXPECT_EQ(data.AsciiFieldDelim, ";");
  EXPECT_EQ(data.AsciiComment, "#");
  EXPECT_EQ(data.AsciiFormat, 1);
  EXPECT_EQ(CTavlinData().AsciiFieldDelim, "\\s\\t,|/!@#$%^&()");
  EXPECT_EQ(GetFileTypeExtension(3), "txt");
  EXPECT_EQ(GetFileTypeExtension(6), "");
}

TEST(CTavlinData, FieldsAreCreatedNumberedAndLookedUpExactly) {
  CTavlinData data;
  CTavlinField* b = data.CreateField("B", "cm^-3", 1, 'R');
  data.AddFieldWithValues("T", "s", 2, Buffer({10, 20}), 1);
  // The caret of the units is rewritten as the markup \U when the field is created, so Units
  // differs from the text passed in.
  EXPECT_EQ(b->Units, "cm\\U-3");
  EXPECT_EQ(b->StorageCode, 'R');
  EXPECT_EQ(data.Fields[1]->ColumnIndex, 1);
  EXPECT_EQ(data.Fields[1]->StorageCode, 'D');
  EXPECT_EQ(data.FindField("t"), nullptr);
  EXPECT_TRUE(data.HasInternalFields());
  EXPECT_EQ(data.GetValue(1, "T"), 20);
  for (int64_t index : {-1, 2, 1000000}) EXPECT_EQ(data.GetValue(index, "T"), kNotFoundValue) << index;
  EXPECT_EQ(data.GetValue(0, "missing"), kNotFoundValue);
  // A request for no records returns null and also resets both counts, so the 3 elements asked for
  // are not remembered.
  EXPECT_EQ(b->AllocateValues(0, 3), nullptr);
  EXPECT_EQ(b->DataPoints, 0);
  EXPECT_EQ(b->DataElements, 0);
  ASSERT_NE(b->AllocateValues(4, 2), nullptr);
  EXPECT_EQ(b->ValueCount(), 8);
  EXPECT_EQ(b->AllocateValues(int64_t{1} << 40, int64_t{1} << 40), nullptr);  // overflows: no values
  data.DeleteFields();
  EXPECT_TRUE(data.Fields.empty());
}

TEST(CTavlinData, AllocateAllGivesEveryFieldItsElementsAndStopsAtTheFirstFailure) {
  CTavlinData data;
  // A new field has one element per record, so 5 records give T 5 values, while V with 3 elements
  // gets 15.
  data.CreateField("T", "", 0, 'D');
  data.CreateField("V", "", 1, 'D')->DataElements = 3;
  ScriptedPrompter prompts;
  ASSERT_TRUE(data.AllocateAll(5, prompts));
  EXPECT_EQ(data.Fields[0]->ValueCount(), 5);
  EXPECT_EQ(data.Fields[1]->ValueCount(), 15);
  EXPECT_EQ(data.Fields[1]->DataPoints, 5);
  EXPECT_TRUE(prompts.texts().empty());

  // 2^60 elements times 1000 records doesn't fit in 64 bits. Fields are allocated in order, so T
  // has already grown to 1000 when V fails, and after a false result the fields differ in length.
  data.Fields[1]->DataElements = int64_t{1} << 60;  // no memory holds this many records of it
  EXPECT_FALSE(data.AllocateAll(1000, prompts));
  EXPECT_EQ(prompts.texts(), std::vector<std::string>{"Unable to allocate space for data"});
  EXPECT_EQ(data.Fields[0]->ValueCount(), 1000);  // allocated before the failure: kept
  EXPECT_EQ(data.Fields[1]->Values(), nullptr);
}

TEST(CTavlinData, SetUndefinedAtBlanksEveryElementOfTheRecord) {
  CTavlinData data;
  data.AddFieldWithValues("T", "", 3, Buffer({1, 2, 3}), 0);
  data.AddElementFieldWithValues("V", "", 3, 2, Buffer({1, 2, 3, 4, 5, 6}), 0);
  // The record index is scaled by the elements of each field: record 1 is value 1 of T, but values
  // 2 and 3 of V.
  data.SetUndefinedAt(1);
  data.SetUndefinedAt(3);  // past the end: nothing
  data.SetUndefinedAt(-1);
  const double u = kUndefinedValue;
  EXPECT_EQ(ValuesOf(*data.Fields[0]), (std::vector<double>{1, u, 3}));
  EXPECT_EQ(ValuesOf(*data.Fields[1]), (std::vector<double>{1, 2, u, u, 5, 6}));
}

TEST(CTavlinField, AppendingKeepsEachLayout) {
  const double u = kUndefinedValue;
  CTavlinField vector;
  vector.DataElements = 2;
  vector.DataPoints = 2;
  vector.AdoptValues(Buffer({1, 2, 3, 4}), 4);
  CTavlinField more;
  more.DataElements = 2;
  more.DataPoints = 1;
  more.AdoptValues(Buffer({5, 6}), 2);
  vector.AppendRecords(more);
  EXPECT_EQ(vector.DataPoints, 3);
  EXPECT_EQ(vector.DataElements, 2);
  EXPECT_EQ(ValuesOf(vector), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  CTavlinField scalar;
  scalar.DataPoints = 2;
  scalar.AdoptValues(Buffer({7, 8}), 2);
  // Each one-element record is widened to two elements: 7 and 8 become (7, u) and (8, u), so later
  // records still start at even positions.
  vector.AppendRecords(scalar);  // fewer elements: padded
  EXPECT_EQ(ValuesOf(vector), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, u, 8, u}));

  CTavlinField list;
  list.DataPoints = 2;
  list.AdoptValues(Buffer({1, 9}), 2);
  // The first call turns the field into a list: of 1 and 9 only the first value stays. Each call
  // then adds just the first value of the other field, so two calls give 1, 7, 7, and DataPoints
  // counts the list values.
  list.AppendListValue(scalar);
  list.AppendListValue(scalar);
  EXPECT_EQ(list.ValueLayout, kValueList);
  EXPECT_EQ(list.DataPoints, 3);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 7, 7}));
  // Unlike AppendListValue, this adds all the values of the other field, 7 and 8.
  list.AppendRecords(scalar);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 7, 7, 7, 8}));

  CTavlinField columns;
  columns.DataPoints = 3;
  columns.AdoptValues(Buffer({1, 2, 3}), 3);
  // The new column is woven into the records rather than put at the end: (1, 7), (2, 8), (3, u).
  // The receiving field decides the record count, and a shorter column is padded with the
  // undefined value.
  columns.AppendElementColumn(scalar);  // scalar has only two records
  EXPECT_EQ(columns.DataElements, 2);
  EXPECT_EQ(columns.ValueLayout, kElementsPerRecord);
  EXPECT_EQ(ValuesOf(columns), (std::vector<double>{1, 7, 2, 8, 3, u}));

  const CTavlinField copy(columns);
  // The copy must own a separate buffer, since each field frees its own.
  EXPECT_NE(copy.Values(), columns.Values());
  EXPECT_EQ(ValuesOf(copy), ValuesOf(columns));
}

// A document may claim a negative point count for a field without values; appending to
// such a field must start at its record 0, not before its buffer.
TEST(CTavlinField, AppendingToAFieldWithANegativeCountKeepsTheOthersRecords) {
  CTavlinField more;
  more.DataPoints = 5;
  more.AdoptValues(Buffer({1, 2, 3, 4, 5}), 5);
  CTavlinField records;
  records.DataPoints = -3;
  records.AppendRecords(more);
  EXPECT_EQ(records.DataPoints, 5);
  EXPECT_EQ(ValuesOf(records), (std::vector<double>{1, 2, 3, 4, 5}));

  CTavlinField columns;
  columns.DataPoints = -3;
  // The receiver's record count rules here, and -3 counts as 0, so none of the five values of the
  // other field are taken.
  columns.AppendElementColumn(more);
  EXPECT_EQ(columns.DataPoints, 0);
  EXPECT_EQ(columns.ValueCount(), 0);
}

TEST(CTavlinData, FindsRecordsByValue) {
  CTavlinData data;
  data.RecordCount = 5;
  data.AddFieldWithValues("T", "", 5, Buffer({10, 20, 30, 40, 50}), 0);
  data.AddFieldWithValues("Y", "", 5, Buffer({1, 2, 3, 4, 5}), 0);
  struct Case {
    double x;
    int64_t first, count;
    int mode;
    int64_t expected;
  };
  // Mode 0 takes the nearest record and on a tie the earlier one: 25 lies midway between 20 and 30
  // and gives 1. Modes 1 and 2 take the lower and upper neighbour of x, so 35 gives 2 and 3. When
  // x lies outside the searched values in those modes, or too far off in mode 0 (2e12), the result
  // is 0, which can't be told from a match at record 0.
  for (const Case& c : {Case{24, 0, -1, 0, 1}, Case{25, 0, -1, 0, 1}, Case{26, 0, -1, 0, 2}, Case{26, 3, -1, 0, 3},
                        Case{5, 0, -1, 1, 0}, Case{60, 0, -1, 1, 0}, Case{35, 0, -1, 1, 2}, Case{35, 0, -1, 2, 3},
                        Case{35, 0, 2, 2, 0}, Case{2e12, 0, -1, 0, 0}}) {
    EXPECT_EQ(data.FindRecord(c.x, "T", c.first, c.count, c.mode), c.expected)
        << c.x << " mode " << c.mode << " from " << c.first;
  }
  EXPECT_EQ(data.FindRecord(10, "missing", 0, -1, 0), 0);

  struct Nearest {
    double x;
    int64_t first, count, expected;
  };
  // SearchRecord differs from FindRecord in two ways: a tie goes to the later record, so 25 gives
  // 2, and a missing field gives -1. Results are indexes into the whole field, not offsets from
  // first, and a count past the end is cut: 3 plus 100 still ends at record 4.
  for (const Nearest& c :
       {Nearest{24, 0, -1, 1}, Nearest{25, 0, -1, 2}, Nearest{30, 0, -1, 2}, Nearest{-5, 0, -1, 0},
        Nearest{99, 0, -1, 4}, Nearest{12, 2, -1, 2}, Nearest{99, 1, 2, 2}, Nearest{99, 3, 100, 4}}) {
    EXPECT_EQ(data.SearchRecord(c.x, "T", c.first, c.count), c.expected) << c.x << " from " << c.first;
  }
  EXPECT_EQ(data.SearchRecord(10, "missing", 0, -1), -1);
  EXPECT_EQ(NearestIndex(3, nullptr, 0), -1);

  EXPECT_EQ(data.GetValueAtNearest(41, "T", "Y", 0, -1), 4);
  // Only records 0 and 1 are searched, so the nearest to 41 is 20 at record 1, whose Y is 2.
  EXPECT_EQ(data.GetValueAtNearest(41, "T", "Y", 0, 2), 2);
  EXPECT_EQ(data.GetValueAtNearest(41, "T", "missing", 0, -1), kNotFoundValue);
  // The result depends on which name is missing: an unknown search field gives 0, an unknown value
  // field kNotFoundValue.
  EXPECT_EQ(data.GetValueAtNearest(41, "missing", "Y", 0, -1), 0);
  data.RecordCount = 9;  // more records than the fields hold: no read past their values
  EXPECT_EQ(data.GetValueAtNearest(1e6, "T", "Y", 0, -1), 5);
  EXPECT_EQ(data.FindRecord(1e6, "T", 0, -1, 0), 4);
}

// Expected values from numpy: v @ m.T.
TEST(CTavlinData, RotatesThreeFieldsByAMatrix) {
  CTavlinData data;
  data.RecordCount = 3;
  data.AddFieldWithValues("X", "", 3, Buffer({1, -4, 10}), 0);
  data.AddFieldWithValues("Y", "", 3, Buffer({2, 5, 0}), 0);
  data.AddFieldWithValues("Z", "", 3, Buffer({3, 0.5, -2}), 0);
  const double m[9] = {0.6, -0.8, 0, 0.8, 0.6, 0, 0.1, 0.2, 0.97};
  // The negative start is moved to 0 and the count of 2 runs from there, so record 2 keeps its
  // values. The matrix is stored row by row: x = 0.6 * 1 - 0.8 * 2 = -1 and y = 0.8 * 1 + 0.6 * 2
  // = 2. Y needs the old x, so all three inputs must be read before any is overwritten. The flag
  // after each name says whether that field is written; Z stays 3 instead of becoming 3.41.
  data.RotateFields(-5, 2, m, "X", true, "Y", true, "Z", false);
  const std::vector<double> x{-1.0, -6.4, 10}, y{2.0, -0.20000000000000018, 0}, z{3, 0.5, -2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(data.Fields[0]->Values()[i], x[i], 1e-12) << i;
    EXPECT_NEAR(data.Fields[1]->Values()[i], y[i], 1e-12) << i;
    EXPECT_EQ(data.Fields[2]->Values()[i], z[i]) << i;
  }
  data.RotateFields(0, 3, m, "X", true, "Y", true, "missing", true);  // nothing without all three
  EXPECT_NEAR(data.Fields[0]->Values()[0], -1.0, 1e-12);
}

TEST(CTavlinData, CopiesPropertiesButNotFieldsOrIdentity) {
  CTavlinData source;
  source.SetDataPath("/d/x.txt");
  source.AsciiComment = "#";
  source.RecordCount = 7;
  source.DataNumber = 2;
  source.NeedsLoad = 0;
  source.AsciiUseFirstLine = 0;
  source.DataIdentifier = "spase://x";
  source.CreateField("A", "", 1, 'D');
  CTavlinData copy;
  copy.CopyProperties(source);
  EXPECT_EQ(copy.DataPath, "/d/x.txt");
  EXPECT_EQ(copy.BasePath, "/d/x");
  EXPECT_EQ(copy.FileType, kFileTypeAscii);
  EXPECT_EQ(copy.AsciiComment, "#");
  // The count is copied although the fields are not, so a fresh copy reports 7 records while it
  // holds no values.
  EXPECT_EQ(copy.RecordCount, 7);
  EXPECT_EQ(copy.DataNumber, 2);
  EXPECT_EQ(copy.NeedsLoad, 0);
  // The source has 0 here, so the 1 shows that this setting keeps its default and is not copied.
  EXPECT_EQ(copy.AsciiUseFirstLine, 1);
  EXPECT_EQ(copy.DataIdentifier, "");
  EXPECT_TRUE(copy.Fields.empty());
}

TEST(CStringListUnique, KeepsEachStringOnce) {
  CStringListUnique list;
  // Comparison is by case, so "bx" is a string of its own, and the order of first insertion is
  // kept.
  for (const char* name : {"Bx", "By", "Bx", "bx"}) list.AddTailUnique(name);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"Bx", "By", "bx"}));
  EXPECT_TRUE(list.Contains("By"));
  EXPECT_FALSE(list.Contains("BY"));
  // Quotes are removed only as a pair around the whole text. A lone quote is both the first and
  // the last character but not a pair, and "inner" starts with a letter, so both stay as they are.
  std::string quoted = "\"a b\"", single = "\"", inner = "a\"b\"";
  StripEnclosingQuotes(quoted);
  StripEnclosingQuotes(single);
  StripEnclosingQuotes(inner);
  EXPECT_EQ(quoted, "a b");
  EXPECT_EQ(single, "\"");
  EXPECT_EQ(inner, "a\"b\"");
}

TEST(COptions, CopiesTheRememberedColumnsDeeply) {
  COptions options;
  options.RememberedColumns.push_back(std::make_unique<CTavlinField>());
  options.RememberedColumns[0]->Name = "Time";
  COptions copy = options;
  copy.RememberedColumns[0]->Name = "Other";
  EXPECT_EQ(options.RememberedColumns[0]->Name, "Time");
  options.FlagValues = "-999";
  // The target already holds a column, so assignment must replace it; appending would leave two.
  // The columns are held by unique_ptr, so each one has to be cloned.
  copy = options;  // assigned: every setting, and columns of its own
  EXPECT_EQ(copy.FlagValues, "-999");
  ASSERT_EQ(copy.RememberedColumns.size(), 1u);
  EXPECT_EQ(copy.RememberedColumns[0]->Name, "Time");
  EXPECT_NE(copy.RememberedColumns[0].get(), options.RememberedColumns[0].get());
}

}  // namespace
}  // namespace tavlin
