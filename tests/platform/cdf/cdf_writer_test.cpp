// Layouts and edge cases made by our test writer. Expected values are what Debian's
// libjcdf-java printed for the same files (times converted with Python's datetime), except
// where noted: libjcdf-java fails on a non-sparse variable with missing records and
// mis-reads "previous" sparse records, so those follow the format's definition.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/cdf/cdf_file.h"
#include "platform/cdf/cdf_time.h"
#include "platform/cdf/cdf_values.h"
#include "tests/platform/cdf/cdf_test_writer.h"
#include "tests/platform/cdf/cdf_writer_cases.h"

namespace tavlin::cdf {
namespace {

using test::WriteCdf;

// Writes the description to bytes in memory and opens those. A failed open is recorded but does
// not end the test: the file is returned either way.
CdfFile OpenWritten(const test::WriterFile& description) {
  CdfFile file;
  const CdfStatus status = file.OpenBytes(WriteCdf(description));
  EXPECT_TRUE(status.ok) << status.message;
  return file;
}

// Returns `count` records one after another, so value v of record first + r sits at r *
// ValuesPerRecord() + v. A variable the file lacks gives an empty vector, so the caller's
// comparison fails instead of a null pointer being followed.
std::vector<double> ReadAll(CdfFile& file, const char* name, int64_t first, int64_t count) {
  const CdfVariable* variable = file.FindVariable(name);
  EXPECT_NE(variable, nullptr) << name;
  if (!variable) return {};
  std::vector<double> values(static_cast<size_t>(count * variable->ValuesPerRecord()));
  const CdfStatus status = file.ReadDoubles(*variable, first, count, values);
  EXPECT_TRUE(status.ok) << status.message;
  return values;
}

// The same ten records must come back whatever the version, byte order or compression, so one
// table of expected values serves five layouts.
TEST(CdfWriterFiles, EveryTypeInEveryLayout) {
  struct Layout {
    int version;
    bool big_endian;
    int32_t compression, file_compression;
  };
  struct Expected {
    const char* variable;
    std::vector<double> values;
  };
  // int1 to uint4 reach the ends of their ranges, except int8, which stops at 2^53, up to which a
  // double holds whole numbers exactly. Single-precision values go through a float first: 0.1f
  // widened to double is not 0.1, and the comparison allows no difference.
  const std::vector<Expected> expected = {
      {"int1", {-128, -1, 0, 1, 127, 5, 6, 7, 8, 9}},
      {"int2", {-32768, -1, 0, 1, 32767, 5, 6, 7, 8, 9}},
      {"int4", {-2147483648.0, -1, 0, 1, 2147483647, 5, 6, 7, 8, 9}},
      {"int8", {-9007199254740992.0, -1, 0, 1, 9007199254740992.0, 5, 6, 7, 8, 9}},
      {"uint1", {255, 254, 0, 1, 128, 5, 6, 7, 8, 9}},
      {"uint2", {65535, 65534, 0, 1, 32768, 5, 6, 7, 8, 9}},
      {"uint4", {4294967295.0, 4294967294.0, 0, 1, 2147483648.0, 5, 6, 7, 8, 9}},
      {"real4", {1.5, -2.25, 0, double(1e-30f), double(3.4e38f), 5, 6, 7, 8, 9}},
      {"real8", {1.5, -2.25, 0, 1e-300, 1.7e308, 5, 6, 7, 8, 9}},
      {"byte", {-5, -1, 0, 1, 100, 5, 6, 7, 8, 9}},
      {"float", {double(0.1f), double(-0.1f), 0, 1, 2, 5, 6, 7, 8, 9}},
      {"double", {0.1, -0.1, 0, 1, 2, 5, 6, 7, 8, 9}},
      // The EPOCH fill value -1e31 is no time.
      {"epoch",
       {0, 126230400, 1072958400.5, kUndefined, 126316800, 126403200, 126489600, 126576000, 126662400, 126748800}},
      {"epoch16",
       {126230400, 126316800.1, 126403200.2, 126489600.3, 126576000.4, 126662400.5, 126748800.6, 126835200.7,
        126921600.8, 127008000.9}},
      // 23:59:60 and 23:59:60.5 of 2016-12-31 read as the next midnight; the fill is no time.
      {"tt2000",
       {1609459199, 1609459200, 1609459200, 1609459200, 1609459200.25, 473558399, 1704326400, kUndefined,
        1072958335.816, 1072958335.816000001}},
  };
  // Both versions and both byte orders occur, with compression on the variables or on the whole
  // file but never on both at once.
  for (const Layout& layout : {Layout{3, true, 0, 0}, Layout{2, false, 1, 0}, Layout{3, false, 5, 0},
                               Layout{2, true, 0, 5}, Layout{3, false, 0, 1}}) {
    SCOPED_TRACE("version " + std::to_string(layout.version) + (layout.big_endian ? " big" : " little") +
                 " compression " + std::to_string(layout.compression) + "/" + std::to_string(layout.file_compression));
    CdfFile file = OpenWritten(
        test::EveryTypeFile(layout.version, layout.big_endian, layout.compression, layout.file_compression));
    EXPECT_EQ(file.Info().byte_order, layout.big_endian ? ByteOrder::kBig : ByteOrder::kLittle);
    EXPECT_EQ(file.Info().file_compression, Compression{layout.file_compression});
    for (const Expected& e : expected) {
      const std::vector<double> values = ReadAll(file, e.variable, 0, 10);
      ASSERT_EQ(values.size(), e.values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        // Times to the microsecond (a double of seconds since 1966 holds no more); the
        // other values exactly.
        const bool time = std::string(e.variable).starts_with("epoch") || std::string(e.variable) == "tt2000";
        // A tolerance of 0 asks for equality. kUndefined has to equal itself here and in the
        // vector comparisons of the other tests, which a NaN would not do.
        EXPECT_NEAR(values[i], e.values[i], time ? 1e-6 : 0.0) << e.variable << "[" << i << "]";
      }
    }
    // A read across blocks of 4 records, after one that ended inside the same block.
    EXPECT_EQ(ReadAll(file, "int2", 1, 2), (std::vector<double>{-1, 0}));
    // Records 3 to 8 take the last record of block 0-3, all of 4-7 and the first of the block
    // after.
    EXPECT_EQ(ReadAll(file, "int2", 3, 6), (std::vector<double>{1, 32767, 5, 6, 7, 8}));
    std::vector<std::string> text;
    ASSERT_TRUE(file.ReadStrings(*file.FindVariable("text"), 3, text).ok);
    EXPECT_EQ(text, std::vector<std::string>{"abc"});
    EXPECT_EQ(file.FindAttribute("TITLE")->entries.at(0).Text(), "hello");
    EXPECT_EQ(file.VariableEntry("FILLVAL", *file.FindVariable("real4"))->Doubles(),
              std::vector<double>{double(-1e31f)});
  }
}

TEST(CdfWriterFiles, MissingRecordsAreUndefinedOrRepeatThePreviousOne) {
  constexpr double U = kUndefined;
  struct Case {
    int32_t sparse;
    int64_t first, count;
    std::vector<double> values;
  };
  // Record r holds 10r and 10r + 1; records 3, 4, 7 and 8 are missing and 9 is the last. With pad
  // records a gap reads as undefined, not as the pad value of -7 that the file gives. In the
  // "previous" mode records 3 and 4 repeat 20, 21, but nothing repeats past the end: record 10 is
  // undefined there too.
  const std::vector<Case> cases = {
      {kNotSparse, 0, 12, {0, 1, 10, 11, 20, 21, U, U, U, U, 50, 51, 60, 61, U, U, U, U, 90, 91, U, U, U, U}},
      {kPadSparse, 2, 4, {20, 21, U, U, U, U, 50, 51}},
      {kPreviousSparse, 0, 11, {0, 1, 10, 11, 20, 21, 20, 21, 20, 21, 50, 51, 60, 61, 60, 61, 60, 61, 90, 91, U, U}},
      {kPreviousSparse, 4, 1, {20, 21}},  // a read starting inside the gap looks back
      {kPreviousSparse, 7, 3, {60, 61, 60, 61, 90, 91}},
  };
  for (const Case& c : cases) {
    CdfFile file = OpenWritten(test::SparseFile(c.sparse));
    // The count runs to the last written record and takes in the gaps: six records are stored, but
    // record 9 makes it 10.
    EXPECT_EQ(file.FindVariable("sparse")->RecordCount(), 10);
    EXPECT_EQ(ReadAll(file, "sparse", c.first, c.count), c.values) << "mode " << c.sparse << " from " << c.first;
  }
}

// The stored records come as runs, whether the file keeps them in one block a run or in
// one block a record.
TEST(CdfWriterFiles, StoredRecordsAreTheRunsTheFileHolds) {
  const std::vector<RecordSpan> runs = {{0, 2}, {5, 6}, {9, 9}};
  // With 1, records 0, 1 and 2 lie in three blocks and still have to join into the one run {0, 2},
  // whose ends are both inclusive.
  for (int64_t block_records : {0, 1}) {
    test::WriterFile written = test::SparseFile(kPadSparse);
    written.variables.front().block_records = block_records;
    CdfFile file = OpenWritten(written);
    std::vector<RecordSpan> stored;
    ASSERT_TRUE(file.FindStoredRecords(*file.FindVariable("sparse"), stored));
    EXPECT_EQ(stored, runs) << block_records << " records a block";
  }
}

TEST(CdfWriterFiles, PadValuesAsGivenOrTheFormatDefault) {
  // The expected bytes are the same both times, so the pad has to be kept in one byte order,
  // whatever the order of the file.
  for (bool big_endian : {true, false}) {
    CdfFile given = OpenWritten([&] {
      test::WriterFile file = test::SparseFile(kPadSparse);
      file.big_endian = big_endian;
      return file;
    }());
    const CdfVariable& sparse = *given.FindVariable("sparse");
    EXPECT_TRUE(sparse.has_pad);
    EXPECT_EQ(sparse.pad, test::Pack<double>({-7.0}));
  }
  // Without a pad value in the file, the defaults of the version 3 format apply
  // (libjcdf-java still gives the old zeros, except for TT2000).
  CdfFile defaults = OpenWritten(test::EveryTypeFile(3, true, 0, 0));
  struct Case {
    const char* variable;
    std::vector<uint8_t> pad;
  };
  // The pad is not the fill: real4 gets -1e30 here, while its FILLVAL is -1e31.
  for (const Case& c : {Case{"int2", test::Pack<int16_t>({-32767})}, Case{"uint1", test::Pack<uint8_t>({254})},
                        Case{"real4", test::Pack<float>({-1e30f})}, Case{"text", test::PackText("    ")}}) {
    const CdfVariable& variable = *defaults.FindVariable(c.variable);
    // has_pad tells whether the file gave the value; `pad` is set either way.
    EXPECT_FALSE(variable.has_pad) << c.variable;
    EXPECT_EQ(variable.pad, c.pad) << c.variable;
  }
}

TEST(CdfWriterFiles, ArraysComeBackRowMajor) {
  for (bool row_major : {true, false}) {
    CdfFile file = OpenWritten(test::ArrayFile(row_major));
    // The file stores the first record of the [2][3] array as 0 to 5. Column-major, that run goes
    // down the columns: [0][0] = 0, [1][0] = 1, [0][1] = 2. Read row by row it becomes 0, 2, 4, 1,
    // 3, 5, and the second record is the same plus 100.
    const std::vector<double> full = row_major ? std::vector<double>{0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105}
                                               : std::vector<double>{0, 2, 4, 1, 3, 5, 100, 102, 104, 101, 103, 105};
    EXPECT_EQ(ReadAll(file, "full", 0, 2), full) << row_major;
    // These values change with the first index alone, so each comes three times in a row and the
    // file's majority makes no difference.
    EXPECT_EQ(ReadAll(file, "first_only", 0, 2), (std::vector<double>{0, 0, 0, 1, 1, 1, 100, 100, 100, 101, 101, 101}))
        << row_major;
  }
}

TEST(CdfWriterFiles, RAndZVariablesThroughVxrTrees) {
  for (int version : {2, 3}) {
    CdfFile file = OpenWritten(test::RAndZFile(version, 1000));
    // The maximum is the index of the last record, one less than the count. It covers the r
    // variables together: the second one has no records at all.
    EXPECT_EQ(file.Info().r_max_record, 999);
    EXPECT_EQ(file.Info().z_max_record, 999);
    EXPECT_EQ(file.Info().r_dim_sizes, std::vector<int64_t>{3});
    ASSERT_EQ(file.Variables(VariableKind::kR).size(), 2u);
    const CdfVariable& rvar = file.Variables(VariableKind::kR)[0];
    EXPECT_EQ(rvar.kind, VariableKind::kR);
    EXPECT_EQ(rvar.dims, std::vector<int64_t>{3});
    EXPECT_EQ(file.FindVariable("zvar")->kind, VariableKind::kZ);
    EXPECT_EQ(file.Variables(VariableKind::kR)[1].RecordCount(), 0);
    for (const char* name : {"rvar", "zvar"}) {
      const std::vector<double> values = ReadAll(file, name, 0, 1000);
      for (int64_t r = 0; r < 1000; ++r) {
        ASSERT_EQ(values[static_cast<size_t>(r * 3 + 1)], r + 0.5) << name << " " << r;
      }
      EXPECT_EQ(ReadAll(file, name, 500, 2), (std::vector<double>{500, 500.5, 500.25, 501, 501.5, 501.25}));
    }
  }
}

TEST(CdfWriterFiles, LargeReadsSplitOverThreadsKeepEveryRecordInPlace) {
  // Enough plain or compressed data for several threads, with a gap that repeats the
  // record before it.
  for (int32_t compression : {kNoCompression, kGzip}) {
    test::WriterFile description;
    test::WriterVariable variable;
    variable.name = "big";
    variable.type = kReal8;
    variable.dims = {3};
    variable.dim_varys = {true};
    variable.sparse = kPreviousSparse;
    variable.compression = compression;
    variable.block_records = 20000;
    std::vector<double> stored;
    // `records` and `values` have to stay in step, three values for each record number listed, so
    // the gap skips both.
    for (int64_t r = 0; r < 400000; ++r) {
      if (r >= 150000 && r < 160000) continue;
      variable.records.push_back(r);
      stored.insert(stored.end(), {double(r), -double(r), 0.5 * double(r)});
    }
    variable.values = test::Pack(stored);
    description.variables.push_back(std::move(variable));
    CdfFile file = OpenWritten(description);
    // The read starts inside a block, and record r lands at 3 * (r - 10) in the result: record
    // 20000 at 59970.
    const std::vector<double> values = ReadAll(file, "big", 10, 399990);
    for (int64_t r = 10; r < 400000; ++r) {
      // Records 150000 to 159999 repeat record 149999, so their third value is 74999.5. A share of
      // the work that began inside the gap would have to reach back for it.
      const double expected = r >= 150000 && r < 160000 ? 149999.0 : double(r);
      ASSERT_EQ(values[static_cast<size_t>(3 * (r - 10))], expected) << r << " compression " << compression;
      ASSERT_EQ(values[static_cast<size_t>(3 * (r - 10) + 2)], 0.5 * expected) << r;
    }
  }
}

TEST(CdfWriterFiles, RefusesBadRequests) {
  CdfFile file = OpenWritten(test::EveryTypeFile(3, true, 0, 0));
  CdfFile other = OpenWritten(test::SparseFile(0));
  const CdfVariable& real8 = *file.FindVariable("real8");
  std::vector<double> nine(9);
  std::vector<std::string> strings;
  EXPECT_FALSE(file.ReadDoubles(real8, 0, 10, nine).ok);  // the buffer is one value short
  // Nine places are plenty for one record, so the negative start is the sole reason to refuse.
  EXPECT_FALSE(file.ReadDoubles(real8, -1, 1, nine).ok);
  EXPECT_FALSE(file.ReadDoubles(*file.FindVariable("text"), 0, 1, nine).ok);
  EXPECT_FALSE(file.ReadStrings(real8, 0, strings).ok);
  // Record 0 and its two values would fit the buffer. The message is checked as well, to tell this
  // refusal from the others.
  const CdfStatus foreign = file.ReadDoubles(*other.FindVariable("sparse"), 0, 1, nine);
  EXPECT_FALSE(foreign.ok);
  EXPECT_NE(foreign.message.find("does not belong"), std::string::npos) << foreign.message;
}

TEST(CdfWriterFiles, ColumnReadsTakeTheValuesAskedFor) {
  constexpr double U = kUndefined;
  // Column-major [2][3]: the columns of values 0 and 4 ([0][0] and [1][1]) only.
  CdfFile arrays = OpenWritten(test::ArrayFile(false));
  std::vector<double> first(2), fifth(2);
  // A column pairs the index of a value within the record with room for one double per record. The
  // index counts row-major, as ReadDoubles returns values: [1][1] is 1 * 3 + 1 = 4, although the
  // column-major file stores it fourth, as 3. Results land in the vectors themselves, so these
  // must outlive the read.
  const std::vector<ValueColumn> columns = {{0, first}, {4, fifth}};
  ASSERT_TRUE(arrays.ReadColumns(*arrays.FindVariable("full"), 0, 2, columns).ok);
  EXPECT_EQ(first, (std::vector<double>{0, 100}));
  EXPECT_EQ(fifth, (std::vector<double>{3, 103}));

  // "previous" sparse records repeat per column; a fill value reads as undefined.
  CdfFile sparse = OpenWritten(test::SparseFile(kPreviousSparse));
  std::vector<double> second(9);
  const std::vector<ValueColumn> second_only = {{1, second}};
  ReadOptions fill;
  fill.fill = 51.0;
  ASSERT_TRUE(sparse.ReadColumns(*sparse.FindVariable("sparse"), 2, 9, second_only, fill).ok);
  // Records 2 to 10 in turn: 21 and two repeats, record 5 undefined because its 51 is the fill, 61
  // and two repeats, 91, then record 10, past the end.
  EXPECT_EQ(second, (std::vector<double>{21, 21, 21, U, 61, 61, 61, 91, U}));

  // A column one record short, or of a value past the record's, is refused.
  std::vector<double> short_column(8);
  EXPECT_FALSE(
      sparse.ReadColumns(*sparse.FindVariable("sparse"), 2, 9, std::vector<ValueColumn>{{1, short_column}}).ok);
  // Eight records fit the column this time, so only the index is wrong: a record has values 0 and
  // 1.
  EXPECT_FALSE(
      sparse.ReadColumns(*sparse.FindVariable("sparse"), 2, 8, std::vector<ValueColumn>{{2, short_column}}).ok);
}

TEST(CdfWriterFiles, ProgressHearsOfEachBatchAndCanStopTheRead) {
  // 100 blocks of 10 records: a batch of 64 blocks, then the rest.
  test::WriterFile description;
  test::WriterVariable variable;
  variable.name = "blocks";
  variable.type = kReal8;
  variable.compression = kRle;
  variable.block_records = 10;
  variable.records = test::RecordRange(0, 1000);
  std::vector<double> stored(1000);
  for (size_t r = 0; r < stored.size(); ++r) stored[r] = double(r);
  variable.values = test::Pack(stored);
  description.variables.push_back(variable);
  CdfFile file = OpenWritten(description);
  for (bool stop : {false, true}) {
    std::vector<int64_t> reports;
    ReadOptions options;
    // `done` is the running total of records, not the size of the batch; returning false ends the
    // read.
    options.progress = [&](int64_t done) {
      reports.push_back(done);
      return !stop;
    };
    // -1 occurs nowhere in the stored data, so places the read did not reach stay recognisable.
    std::vector<double> values(1000, -1);
    int64_t read = 0;
    // A stopped read still returns ok. `read` is what tells the caller how many records were
    // filled.
    ASSERT_TRUE(
        file.ReadColumns(*file.FindVariable("blocks"), 0, 1000, std::vector<ValueColumn>{{0, values}}, options, &read)
            .ok);
    EXPECT_EQ(reports, (stop ? std::vector<int64_t>{640} : std::vector<int64_t>{640, 1000}));
    EXPECT_EQ(read, stop ? 640 : 1000);
    EXPECT_EQ(values[639], 639);
    EXPECT_EQ(values[640], stop ? -1 : 640);  // nothing written after the stop
  }
}

TEST(CdfWriterFiles, FillValueAsTheVariableReadsIt) {
  CdfFile file = OpenWritten(test::EveryTypeFile(3, false, 0, 0));
  // The fill is widened from float just as the values are, so a stored fill matches it exactly.
  EXPECT_EQ(file.FillValue(*file.FindVariable("real4")), double(-1e31f));
  EXPECT_EQ(file.FillValue(*file.FindVariable("real8")), std::nullopt);
  EXPECT_EQ(file.FillValue(*file.FindVariable("text")), std::nullopt);
}

TEST(CdfTime, Tt2000OfUtcSecondsMatchesTheSampleFile) {
  // epoch_quality_flags, record 0, of the Parker Solar Probe sample: 2020-01-04T00:00:00.
  EXPECT_EQ(Tt2000FromSeconds1966(1704326400), 631368069184000000);
  Tt2000Converter converter;
  EXPECT_EQ(converter.ToSeconds1966(Tt2000FromSeconds1966(1704326400)), 1704326400.0);
}

// Runs of TT2000 values convert four at a time where they can: the same values as one by
// one, across a leap second, fill and pad values, a time before 1972 and a jump back, in
// either byte order, with and without a fill value.
TEST(CdfTime, Tt2000RunsConvertAsValueByValue) {
  const int64_t newYear2017 = Tt2000FromSeconds1966(1609459200);  // 2017-01-01, after a leap second
  std::vector<int64_t> times;
  // Seventeen times 0.3 s apart; those 0.9, 0.6 and 0.3 s before midnight fall within the leap
  // second 23:59:60.
  for (int64_t t = newYear2017 - 3'000'000'000; t < newYear2017 + 2'000'000'000; t += 300'000'000) times.push_back(t);
  times.insert(times.begin() + 5, std::numeric_limits<int64_t>::min());       // fill
  // Index 11 counts in the vector already lengthened by the fill, so the order of the two inserts
  // matters.
  times.insert(times.begin() + 11, std::numeric_limits<int64_t>::min() + 1);  // pad
  times.push_back(Tt2000FromSeconds1966(2500 * 86400) - 7);                   // 1972-11
  times.push_back(-1'000'000'000'000'000'000);                                // 1968
  // Nine ordinary times 1/128 s apart, enough to hold a full group of four wherever the groups
  // begin. The list comes to 30 values, which leaves two over after groups of four.
  for (int i = 0; i < 9; ++i) times.push_back(newYear2017 + 5'000'000'000 + i * 7'812'500);
  for (const ByteOrder order : {ByteOrder::kLittle, ByteOrder::kBig}) {
    std::vector<uint8_t> stored(times.size() * sizeof(int64_t));
    for (size_t i = 0; i < times.size(); ++i) {
      for (size_t b = 0; b < sizeof(int64_t); ++b) {
        // Shifting lays out the bytes alike on any host: byte 0 is shifted by 56 for big-endian
        // and by 0 for little-endian.
        const size_t shift = 8 * (order == ByteOrder::kBig ? sizeof(int64_t) - 1 - b : b);
        stored[i * sizeof(int64_t) + b] = static_cast<uint8_t>(static_cast<uint64_t>(times[i]) >> shift);
      }
    }
    // times[25] is an ordinary time, 5.03125 s after midnight with ordinary neighbours, so the
    // fill also has to be found where values convert as a group.
    const double fill = Tt2000Converter().ToSeconds1966(times[25]);
    for (const std::optional<double> fillValue : {std::optional<double>(), std::optional<double>(fill)}) {
      std::vector<double> converted(times.size());
      Tt2000Converter run;
      ConvertToDoubles(kTimeTt2000, order, stored.data(), times.size(), converted.data(), run, fillValue);
      for (size_t i = 0; i < times.size(); ++i) {
        // A new converter for each value keeps the expected result free of anything earlier values
        // may leave behind, while `run` goes through the whole list.
        const double one = Tt2000Converter().ToSeconds1966(times[i]);
        EXPECT_EQ(converted[i], fillValue && one == *fillValue ? kUndefined : one) << "value " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavlin::cdf
