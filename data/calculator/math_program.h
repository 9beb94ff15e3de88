#pragma once
// A calculator program: statements separated by ';', run against variables (one per field
// when the document runs it) and the constants PI and e.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/calculator/math_code.h"
#include "data/calculator/math_exp.h"
#include "data/calculator/math_machine.h"
#include "data/calculator/math_token.h"
#include "data/calculator/math_values.h"

namespace tavlin {

class CMathProgram {
 public:
  // Records per block when a program runs over columns a block at a time.
  static constexpr int64_t kBlockRecords = 1024;
  // Records between two reports of RunColumns' progress.
  static constexpr int64_t kProgressRecords = 64 * kBlockRecords;
  using RunProgress = std::function<void(int64_t records_done)>;

  CMathProgram();
  // Not copied or moved: the machine that runs Execute() refers to the program's code.
  CMathProgram(const CMathProgram&) = delete;
  CMathProgram& operator=(const CMathProgram&) = delete;

  // Replaces the statements by those of the text and forgets every variable (the constants,
  // and what assignments did to them, stay).
  void Compile(std::string_view text);
  void Clear();

  // Sets the variable of exactly that name, adding it when there is none; returns 1.
  int SetVariable(std::string_view name, double value);
  // Runs every statement once, in order. Names assigned that are neither variables nor
  // constants live until the end of the run.
  void Execute();
  // The variable of exactly that name, or null.
  const CMathToken* FindVariable(std::string_view name) const;
  // The value of the variable of exactly that name (added as 0 when there is none), for
  // callers that set and read it once per run without looking the name up again. Stays
  // valid until Compile or Clear.
  double* BindVariable(std::string_view name);

  // Runs the program once per record over the columns: the same as, for every record,
  // setting a variable for each column the program names from that record's value, running
  // Execute() and copying the variables back into the columns. Programs that assign a
  // constant or a variable without a column carry values from one record to the next and
  // run record by record; all others run a block of records per instruction. `progress`, when
  // given, hears the number of records done every kProgressRecords records and at the end.
  void RunColumns(MathColumnSource& columns, const RunProgress& progress = {});
  // Whether RunColumns would evaluate whole blocks of records at a time with these columns.
  bool RunsInBlocks(MathColumnSource& columns) const;

  const std::vector<std::unique_ptr<CMathToken>>& constants() const { return constants_; }
  const std::vector<std::unique_ptr<CMathToken>>& variables() const { return variables_; }
  const std::vector<std::unique_ptr<CMathExp>>& statements() const { return statements_; }
  const MathCode& code() const { return code_; }

 private:
  CMathToken* FindNamedValue(std::string_view name) const;
  std::vector<MathNameBinding> Bind(MathColumnSource* columns) const;

  std::vector<std::unique_ptr<CMathToken>> constants_;
  std::vector<std::unique_ptr<CMathToken>> variables_;
  std::unordered_map<std::string, CMathToken*> variable_index_;
  std::vector<std::unique_ptr<CMathExp>> statements_;
  MathCode code_;
  std::unique_ptr<MathMachine> machine_;  // for Execute; rebuilt when the variables change
};

}  // namespace tavlin
