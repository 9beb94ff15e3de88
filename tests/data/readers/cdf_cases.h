#pragma once
// CDF files made by our test writer for the reader's tests: THEMIS layouts, fill values,
// record counts, failures, and a file of many small blocks for progress and cancel.
// WriteCdfCase also copies each file to the folder named by TAVLIN_CDF_CASES when that is
// set, so that the files can be dumped with libjcdf-java (tests/data/readers/cdf_cases_jcdf.sh).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/cdf/cdf_time.h"
#include "platform/cdf/cdf_types.h"
#include "tests/platform/cdf/cdf_test_writer.h"
#include "tests/support/test_support.h"

namespace tavlin::test {

namespace cdfw = cdf::test;

inline std::filesystem::path WriteCdfCase(const TempDir& dir, const std::string& name, const cdfw::WriterFile& file) {
  const std::vector<uint8_t> bytes = cdfw::WriteCdf(file);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  WriteFileBytes(dir / name, text);
  if (const char* keep = std::getenv("TAVLIN_CDF_CASES")) {
    // A file written again under the same name is kept as name.2.cdf, name.3.cdf, ...
    std::filesystem::path copy = std::filesystem::path(keep) / name;
    for (int n = 2; std::filesystem::exists(copy); ++n) {
      copy = std::filesystem::path(keep) /
             (std::filesystem::path(name).stem().string() + "." + std::to_string(n) + ".cdf");
    }
    WriteFileBytes(copy, text);
  }
  return dir / name;
}

// A record-varying variable of `records` records; dims vary.
inline cdfw::WriterVariable Variable(std::string name, int32_t type, std::vector<uint8_t> values, int64_t records,
                                     std::vector<int32_t> dims = {}) {
  cdfw::WriterVariable variable;
  variable.name = std::move(name);
  variable.type = type;
  variable.dims = std::move(dims);
  variable.dim_varys.assign(variable.dims.size(), true);
  variable.records = cdfw::RecordRange(0, records);
  variable.values = std::move(values);
  return variable;
}

// A record-invariant CDF_CHAR variable of texts of `length` characters (a "_labl" list).
inline cdfw::WriterVariable Labels(std::string name, const std::vector<std::string>& texts, int32_t length) {
  std::vector<uint8_t> bytes;
  for (const std::string& text : texts) {
    std::vector<uint8_t> padded(static_cast<size_t>(length), 0);
    std::copy(text.begin(), text.end(), padded.begin());
    bytes.insert(bytes.end(), padded.begin(), padded.end());
  }
  cdfw::WriterVariable variable = Variable(std::move(name), cdf::kChar, bytes, 1, {static_cast<int32_t>(texts.size())});
  variable.num_elems = length;
  variable.record_varies = false;
  return variable;
}

inline cdfw::WriterAttribute MissionGroup(const std::string& mission) {
  return {"Mission_group", true, {{0, cdf::kChar, static_cast<int32_t>(mission.size()), cdfw::PackText(mission)}}};
}

// FILLVAL entries: (zVariable number, type, value as bytes).
inline cdfw::WriterAttribute FillValues(std::vector<cdfw::WriterEntry> entries) {
  return {"FILLVAL", false, std::move(entries)};
}

// A THEMIS fluxgate file: a double time, a labelled vector with a fill value, a total, an
// epoch and an unlabelled vector; Mission_group as given.
inline cdfw::WriterFile FgmFile(const std::string& mission) {
  cdfw::WriterFile file;
  file.variables = {
      Variable("tha_fgs_time", cdf::kDouble, cdfw::Pack<double>({0, 86400, -1e31}), 3),
      Variable("tha_fgs_gse", cdf::kFloat, cdfw::Pack<float>({1, 2, 3, 4, 5, 6, -1e31f, 8, 9}), 3, {3}),
      Labels("tha_fgs_labl", {"Bx", "By xyz", "Bz(nT)"}, 8),
      Variable("tha_fgs_btotal", cdf::kFloat, cdfw::Pack<float>({10, 11, 12}), 3),
      // 1966-01-01, a day later, 2008-01-01
      Variable("tha_fgs_epoch", cdf::kEpoch, cdfw::Pack<double>({62040988800000.0, 62041075200000.0, 63366364800000.0}),
               3),
      Variable("tha_fgl_dsl", cdf::kFloat, cdfw::Pack<float>({-1, -2, -3, -4, -5, -6, -7, -8, -9}), 3, {3}),
  };
  file.attributes = {MissionGroup(mission), FillValues({{0, cdf::kDouble, 1, cdfw::Pack<double>({-1e31})},
                                                        {1, cdf::kFloat, 1, cdfw::Pack<float>({-1e31f})}})};
  return file;
}

// An ESA file without a mission attribute: a "_time" double, a labelled double vector and
// an unlabelled pair.
inline cdfw::WriterFile EsaFile() {
  cdfw::WriterFile file;
  file.variables = {
      Variable("thc_peif_time", cdf::kDouble, cdfw::Pack<double>({0, 60}), 2),
      Variable("thc_peif_velocity_dsl", cdf::kDouble, cdfw::Pack<double>({1, 2, 3, 4, 5, 6}), 2, {3}),
      Labels("thc_peif_velocity_dsl_labl", {"Vx", "Vy", "Vz"}, 4),
      Variable("thc_peif_avgtemp", cdf::kDouble, cdfw::Pack<double>({10, 20, 11, 21}), 2, {2}),
  };
  return file;
}

// A THEMIS ground magnetometer file: a time and a vector labelled with a comma.
inline cdfw::WriterFile MagFile() {
  cdfw::WriterFile file;
  file.variables = {
      Variable("thg_mag_ccnv_time", cdf::kDouble, cdfw::Pack<double>({0, 1}), 2),
      Variable("thg_mag_ccnv", cdf::kFloat, cdfw::Pack<float>({1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}), 2, {3}),
      Labels("thg_mag_ccnv_labl", {"H,comp", "D", "Z"}, 6),
  };
  file.attributes = {MissionGroup("THEMIS")};
  return file;
}

// Fill values of every kind: the TT2000 fill, a REAL8 fill for REAL4 values, a double fill;
// and a variable of one record among three.
inline cdfw::WriterFile FillFile() {
  cdfw::WriterFile file;
  file.variables = {
      Variable("time", cdf::kTimeTt2000,
               cdfw::Pack<int64_t>({cdf::Tt2000FromSeconds1966(1704326400), std::numeric_limits<int64_t>::min(),
                                    cdf::Tt2000FromSeconds1966(1704326401)}),
               3),
      Variable("b", cdf::kReal4, cdfw::Pack<float>({1.5f, -1e31f, 2.5f}), 3),
      Variable("d", cdf::kDouble, cdfw::Pack<double>({0, -999, 1e31}), 3),
      Variable("short", cdf::kReal4, cdfw::Pack<float>({7}), 1),
  };
  file.attributes = {
      FillValues({{1, cdf::kReal8, 1, cdfw::Pack<double>({-1e31})}, {2, cdf::kDouble, 1, cdfw::Pack<double>({-999})}})};
  return file;
}

// The variables of FillFile without any record.
inline cdfw::WriterFile EmptyFile() {
  cdfw::WriterFile file = FillFile();
  for (cdfw::WriterVariable& variable : file.variables) {
    variable.records.clear();
    variable.values.clear();
  }
  return file;
}

// The skeleton of a mission's files: the record-varying variables of FillFile without any
// record, beside constants (three frequencies and their labels, one record standing for all).
inline cdfw::WriterFile SkeletonFile() {
  cdfw::WriterFile file = EmptyFile();
  cdfw::WriterVariable frequencies = Variable("freq", cdf::kReal4, cdfw::Pack<float>({1, 2, 4}), 1, {3});
  frequencies.record_varies = false;
  file.variables.push_back(frequencies);
  file.variables.push_back(Labels("freq_labl", {"f1", "f2", "f4"}, 2));
  return file;
}

// rVariables only (shape [3]), one record.
inline cdfw::WriterFile OneRecordRFile() {
  cdfw::WriterFile file;
  file.r_dims = {3};
  cdfw::WriterVariable variable = Variable("rvec", cdf::kDouble, cdfw::Pack<double>({10, 20, 30}), 1);
  variable.z = false;
  variable.dim_varys = {true};
  file.variables = {variable};
  return file;
}

inline cdfw::WriterFile TimeAndIntegerFile() {
  cdfw::WriterFile file;
  file.variables = {
      Variable("t", cdf::kTimeTt2000, cdfw::Pack<int64_t>({0, 1}), 2),
      Variable("i", cdf::kInt4, cdfw::Pack<int32_t>({1, 2}), 2),
  };
  return file;
}

// A variable whose compression method (2, Huffman) we do not decode, beside a plain one.
inline cdfw::WriterFile UnsupportedCompressionFile() {
  cdfw::WriterFile file;
  cdfw::WriterVariable packed = Variable("packed", cdf::kReal4, cdfw::Pack<float>({3, 4}), 2);
  packed.compression = 2;
  file.variables = {packed, Variable("plain", cdf::kReal4, cdfw::Pack<float>({1, 2}), 2)};
  return file;
}

// FillFile whose first variable claims a last record of 2^31 - 2 that it does not store
// (the MaxRec field of its descriptor changed).
inline std::vector<uint8_t> ClaimingFile() {
  std::vector<uint8_t> bytes = cdfw::WriteCdf(FillFile());
  constexpr int32_t kZvdr = 8;
  for (size_t offset = 8; offset + 12 <= bytes.size();) {  // version 3 records follow each other
    uint64_t size = 0;
    for (size_t i = 0; i < 8; ++i) size = size << 8 | bytes[offset + i];
    if (bytes[offset + 11] == kZvdr) {
      for (size_t i = 0; i < 4; ++i) bytes[offset + 24 + i] = i == 0 ? 0x7F : 0xFF;
      bytes[offset + 27] = 0xFE;
      break;
    }
    offset += size;
  }
  return bytes;
}

// A 16-vector with one record at 0 and one at 2^31 - 2: sixteen fields of two billion
// records, more than any machine holds.
inline cdfw::WriterFile FarSparseFile() {
  cdfw::WriterFile file;
  cdfw::WriterVariable variable = Variable("far", cdf::kReal4, cdfw::Pack(std::vector<float>(32, 1.0f)), 2, {16});
  variable.records = {0, 2147483646};
  variable.sparse = 1;
  file.variables = {variable};
  return file;
}

// The same record two billion records on in a variable that is not sparse: the records
// between are pad values the file stands for, sixteen fields of two billion records.
inline cdfw::WriterFile FarGapFile() {
  cdfw::WriterFile file = FarSparseFile();
  file.variables.front().sparse = 0;
  return file;
}

// A TT2000 time and a REAL4 3-vector, in the sparse modes given, storing the values of
// `records`: the time of each r seconds after 2020-01-04 (BlockTime), the vector
// (3k, 3k + 1, 3k + 2) for the k-th record it stores, of `vectorRecords` when given.
inline cdfw::WriterFile SparseTimeAndVector(std::vector<int64_t> records, int32_t timeSparse, int32_t vectorSparse,
                                            std::vector<int64_t> vectorRecords = {}) {
  if (vectorRecords.empty()) vectorRecords = records;
  std::vector<int64_t> times;
  for (const int64_t r : records) times.push_back(cdf::Tt2000FromSeconds1966(1704326400 + r));
  std::vector<float> vectors;
  for (size_t k = 0; k < 3 * vectorRecords.size(); ++k) vectors.push_back(static_cast<float>(k));
  cdfw::WriterFile file;
  file.variables = {Variable("time", cdf::kTimeTt2000, cdfw::Pack(times), 0),
                    Variable("v", cdf::kReal4, cdfw::Pack(vectors), 0, {3})};
  file.variables[0].records = std::move(records);
  file.variables[0].sparse = timeSparse;
  file.variables[1].records = std::move(vectorRecords);
  file.variables[1].sparse = vectorSparse;
  return file;
}

// The time of record r of BlockFile: r seconds after 2020-01-04.
inline double BlockTime(int64_t r) { return 1704326400.0 + static_cast<double>(r); }

// A TT2000 time and a REAL4 3-vector (3r, 3r + 1, 3r + 2) of `records` records in
// RLE-compressed blocks of block_records records each.
inline cdfw::WriterFile BlockFile(int64_t records, int64_t block_records) {
  std::vector<int64_t> times;
  std::vector<float> vectors;
  for (int64_t r = 0; r < records; ++r) {
    times.push_back(cdf::Tt2000FromSeconds1966(1704326400 + r));
    for (int k = 0; k < 3; ++k) vectors.push_back(static_cast<float>(3 * r + k));
  }
  cdfw::WriterFile file;
  file.variables = {Variable("time", cdf::kTimeTt2000, cdfw::Pack(times), records),
                    Variable("v", cdf::kReal4, cdfw::Pack(vectors), records, {3})};
  for (cdfw::WriterVariable& variable : file.variables) {
    variable.compression = cdf::kRle;
    variable.block_records = block_records;
  }
  return file;
}

// A whole-file GZIP CDF of one REAL8 variable "b" whose record i holds i / 1000 (a time
// field to the reader). At kLargeImageRecords its image of 72 MB is inflated in six slices,
// with a question about Cancel before each after the first.
inline constexpr int64_t kLargeImageRecords = 9'000'000;
inline std::vector<uint8_t> WholeFileGzip(int64_t records) {
  std::vector<double> values(static_cast<size_t>(records));
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i / 1000);
  cdfw::WriterFile file;
  file.big_endian = false;
  file.variables = {Variable("b", cdf::kDouble, cdfw::Pack<double>(values), records)};
  file.file_compression = 5;
  return cdfw::WriteCdf(file);
}

}  // namespace tavlin::test
