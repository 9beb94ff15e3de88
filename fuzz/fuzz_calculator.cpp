// Compiles random program text and runs it three ways: statement by statement, record by
// record through the variables, and over columns. The column run must leave the columns as
// the record-by-record run leaves the variables.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/math_exp.h"
#include "data/math_program.h"

namespace {

constexpr const char* kNames[] = {"a", "b", "x", "Bx"};
constexpr double kStart[][3] = {{1.5, -2, 0}, {3, 0.25, -7}, {2, 1e300, -0.5}, {0, 4, 9}};
constexpr int64_t kRecords = 3;

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  tavlin::CMathExp statement;
  statement.Tokenize(text);
  tavlin::MathValueTable values;
  values.Set("a", 2);
  statement.Evaluate(values);

  // Record by record through the variables, as the document's runner does.
  tavlin::CMathProgram by_record;
  by_record.Compile(text);
  std::vector<std::vector<double>> expected(std::size(kNames));
  for (int64_t record = 0; record < kRecords; ++record) {
    for (size_t i = 0; i < std::size(kNames); ++i) by_record.SetVariable(kNames[i], kStart[i][record]);
    by_record.Execute();
    for (size_t i = 0; i < std::size(kNames); ++i) expected[i].push_back(by_record.FindVariable(kNames[i])->value);
  }

  tavlin::CMathProgram by_column;
  by_column.Compile(text);
  std::vector<std::vector<double>> columns(std::size(kNames));
  tavlin::MathColumnTable table;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    columns[i].assign(kStart[i], kStart[i] + kRecords);
    table.Add(kNames[i], columns[i]);
  }
  by_column.RunColumns(table);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    for (int64_t record = 0; record < kRecords; ++record) {
      if (!Same(columns[i][static_cast<size_t>(record)], expected[i][static_cast<size_t>(record)])) std::abort();
    }
  }
  return 0;
}
