#pragma once
// The files the writer tests build, shared with the one-time check by libjcdf-java.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/cdf/cdf_test_writer.h"

namespace tavlin::cdf::test {

// TT2000 values around the leap second at the end of 2016 and in 1980-2020.
inline const std::vector<int64_t> kTt2000Samples = {
    536500867184000000,        // 2016-12-31T23:59:59.000
    536500868184000000,        // 2016-12-31T23:59:60.000 (leap second)
    536500868684000000,        // 2016-12-31T23:59:60.500
    536500869184000000,        // 2017-01-01T00:00:00.000
    536500869434000000,        // 2017-01-01T00:00:00.250
    -599399949816000000,       // 1981-01-01
    631368069184000000,        // 2020-01-04
    -9223372036854775807 - 1,  // fill
};

// One file with a variable of every type the reader converts, scalar and 10 records each
// (the CHAR variable: 4 characters, not record-varying).
inline WriterFile EveryTypeFile(int version, bool big_endian, int32_t compression, int32_t file_compression) {
  WriterFile file;
  file.version = version;
  file.big_endian = big_endian;
  file.file_compression = file_compression;
  auto add = [&](const std::string& name, int32_t type, std::vector<uint8_t> values) {
    WriterVariable variable;
    variable.name = name;
    variable.type = type;
    variable.records = RecordRange(0, 10);
    variable.values = std::move(values);
    variable.compression = compression;
    variable.block_records = 4;
    file.variables.push_back(std::move(variable));
  };
  add("int1", 1, Pack<int8_t>({-128, -1, 0, 1, 127, 5, 6, 7, 8, 9}));
  add("int2", 2, Pack<int16_t>({-32768, -1, 0, 1, 32767, 5, 6, 7, 8, 9}));
  add("int4", 4, Pack<int32_t>({-2147483647 - 1, -1, 0, 1, 2147483647, 5, 6, 7, 8, 9}));
  add("int8", 8, Pack<int64_t>({-9007199254740993, -1, 0, 1, 9007199254740992, 5, 6, 7, 8, 9}));
  add("uint1", 11, Pack<uint8_t>({255, 254, 0, 1, 128, 5, 6, 7, 8, 9}));
  add("uint2", 12, Pack<uint16_t>({65535, 65534, 0, 1, 32768, 5, 6, 7, 8, 9}));
  add("uint4", 14, Pack<uint32_t>({4294967295u, 4294967294u, 0, 1, 2147483648u, 5, 6, 7, 8, 9}));
  add("real4", 21, Pack<float>({1.5f, -2.25f, 0, 1e-30f, 3.4e38f, 5, 6, 7, 8, 9}));
  add("real8", 22, Pack<double>({1.5, -2.25, 0, 1e-300, 1.7e308, 5, 6, 7, 8, 9}));
  add("byte", 41, Pack<int8_t>({-5, -1, 0, 1, 100, 5, 6, 7, 8, 9}));
  add("float", 44, Pack<float>({0.1f, -0.1f, 0, 1, 2, 5, 6, 7, 8, 9}));
  add("double", 45, Pack<double>({0.1, -0.1, 0, 1, 2, 5, 6, 7, 8, 9}));
  // 1966-01-01, 1970-01-01, 2000-01-01T12:00:00.500, fill, then whole days from 1970.
  add("epoch", 31,
      Pack<double>({62040988800000.0, 62167219200000.0, 63113947200500.0, -1e31, 62167305600000.0, 62167392000000.0,
                    62167478400000.0, 62167564800000.0, 62167651200000.0, 62167737600000.0}));
  std::vector<double> epoch16;
  for (int i = 0; i < 10; ++i) {
    epoch16.push_back(62167219200.0 + 86400.0 * i);
    epoch16.push_back(i * 100000000000.0);  // picoseconds: a tenth of a second per record
  }
  add("epoch16", 32, Pack<double>(epoch16));
  std::vector<int64_t> tt2000 = kTt2000Samples;
  tt2000.push_back(0);
  tt2000.push_back(1);
  add("tt2000", 33, Pack<int64_t>(tt2000));
  WriterVariable text;
  text.name = "text";
  text.type = 51;
  text.num_elems = 4;
  text.record_varies = false;
  text.records = {0};
  text.values = PackText("abc");
  text.values.push_back(0);
  file.variables.push_back(std::move(text));
  WriterAttribute title;
  title.name = "TITLE";
  title.entries.push_back({0, 51, 5, PackText("hello")});
  file.attributes.push_back(std::move(title));
  WriterAttribute fill;
  fill.name = "FILLVAL";
  fill.global = false;
  fill.entries.push_back({7, 21, 1, Pack<float>({-1e31f})});
  file.attributes.push_back(std::move(fill));
  return file;
}

// A REAL8 variable of records {0, 1, 2, 5, 6, 9} (values 10 r + element) with sparse mode.
inline WriterFile SparseFile(int32_t sparse) {
  WriterFile file;
  WriterVariable variable;
  variable.name = "sparse";
  variable.type = 22;
  variable.dims = {2};
  variable.dim_varys = {true};
  variable.records = {0, 1, 2, 5, 6, 9};
  variable.sparse = sparse;
  variable.pad = Pack<double>({-7.0});
  std::vector<double> values;
  for (int64_t record : variable.records) values.insert(values.end(), {10.0 * record, 10.0 * record + 1});
  variable.values = Pack<double>(values);
  file.variables.push_back(std::move(variable));
  return file;
}

// INT4 arrays [2][3] in the given majority: one varying in both dimensions, one varying
// only in the first. Stored value = 100 * record + position in the stored record.
inline WriterFile ArrayFile(bool row_major) {
  WriterFile file;
  file.row_major = row_major;
  file.big_endian = false;
  for (bool second_varies : {true, false}) {
    WriterVariable variable;
    variable.name = second_varies ? "full" : "first_only";
    variable.type = 4;
    variable.dims = {2, 3};
    variable.dim_varys = {true, second_varies};
    variable.records = RecordRange(0, 2);
    const int per_record = second_varies ? 6 : 2;
    std::vector<int32_t> values;
    for (int r = 0; r < 2; ++r) {
      for (int i = 0; i < per_record; ++i) values.push_back(100 * r + i);
    }
    variable.values = Pack<int32_t>(values);
    file.variables.push_back(std::move(variable));
  }
  return file;
}

// rVariables (shape [3]) and zVariables side by side, each in a two-level VXR tree of many
// small blocks. Record r of every variable holds r (and r + 0.5, r + 0.25 for the others).
inline WriterFile RAndZFile(int version, int64_t records) {
  WriterFile file;
  file.version = version;
  file.r_dims = {3};
  for (bool z : {false, true}) {
    WriterVariable variable;
    variable.name = z ? "zvar" : "rvar";
    variable.z = z;
    variable.type = 45;
    if (z) {
      variable.dims = {3};
    }
    variable.dim_varys = {true};
    variable.records = RecordRange(0, records);
    std::vector<double> values;
    for (int64_t r = 0; r < records; ++r) {
      values.insert(values.end(), {double(r), r + 0.5, r + 0.25});
    }
    variable.values = Pack<double>(values);
    variable.block_records = 7;
    variable.vxr_fanout = 4;
    variable.vxr_tree = true;
    file.variables.push_back(std::move(variable));
  }
  WriterVariable same_name;  // an rVariable whose name a zVariable also has
  same_name.name = "zvar";
  same_name.z = false;
  same_name.type = 45;
  same_name.dim_varys = {true};
  file.variables.push_back(std::move(same_name));
  return file;
}

}  // namespace tavlin::cdf::test
