// Compiles random program text and runs it four ways: statement by statement, record by
// record through the variables, by the literal reduction passes of the tests' reference, and
// over columns. The compiled runs must leave the variables and constants as the reference
// does, and the column run must leave the columns as the record-by-record run leaves the
// variables.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/calculator/math_exp.h"
#include "data/calculator/math_program.h"
#include "tests/data/calculator/math_reference.h"

namespace {

constexpr const char* kNames[] = {"a", "b", "x", "Bx"};
constexpr double kStart[][3] = {{1.5, -2, 0}, {3, 0.25, -7}, {2, 1e300, -0.5}, {0, 4, 9}};
constexpr int64_t kRecords = 3;

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Statements the compiled form gives up on (too deep or too long to reduce) yield 0 there,
// and would exhaust the stack or the time of the literal passes.
bool AnyTooComplex(const tavlin::CMathProgram& program) {
  for (const auto& statement : program.code().statements()) {
    if (statement.too_complex) return true;
  }
  return false;
}

void ExpectAsReference(const tavlin::CMathProgram& program, const tavlin::test::ReferenceProgram& reference) {
  for (const char* name : kNames) {
    if (!Same(program.FindVariable(name)->value, reference.FindVariable(name)->value)) std::abort();
  }
  for (const auto& constant : program.constants()) {
    if (!Same(constant->value, reference.FindConstant(constant->text)->value)) std::abort();
  }
}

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
  tavlin::test::ReferenceProgram reference;
  reference.Compile(text);
  const bool compare_with_reference = !AnyTooComplex(by_record);
  std::vector<std::vector<double>> expected(std::size(kNames));
  for (int64_t record = 0; record < kRecords; ++record) {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      by_record.SetVariable(kNames[i], kStart[i][record]);
      reference.SetVariable(kNames[i], kStart[i][record]);
    }
    by_record.Execute();
    if (compare_with_reference) {
      reference.Execute();
      ExpectAsReference(by_record, reference);
    }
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
