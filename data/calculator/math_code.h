#pragma once
// The compiled form of calculator statements: a straight-line list of instructions over
// literals, named values and registers.
//
// What a statement means depends only on the kinds, operators and names of its tokens, never
// on the values, so the reduction passes are run once at compile time over symbolic tokens.
// Every reduction that would compute a value emits an instruction instead, in the order the
// passes perform them; replaying the instructions for a record then reads and writes every
// named value exactly when the passes would (see docs/calculator.md).
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/calculator/math_token.h"

namespace tavlin {

struct MathOperand {
  enum class Source : uint8_t { kLiteral, kName, kRegister };
  Source source = Source::kLiteral;
  int32_t index = 0;  // into the literals, the names or the registers
  bool operator==(const MathOperand&) const = default;
};

enum class MathOpcode : uint8_t {
  kBinary,  // register target = ApplyOperator(left, op, right)
  kNegate,  // register target = -right
  kCall,    // register target = MathFunctions()[function](right)
  kCopy,    // register target = right (a named value as it is at this point)
  kStore,   // name target = right
};

struct MathInstruction {
  MathOpcode opcode = MathOpcode::kCopy;
  char op = 0;
  int8_t function = -1;
  int32_t target = 0;
  MathOperand left;
  MathOperand right;
};

struct MathStatementCode {
  size_t first = 0;  // instruction range [first, end)
  size_t end = 0;
  MathOperand result;  // the statement's value, read after its last instruction
  bool too_complex = false;
};

class MathCode {
 public:
  // Groups nested deeper than this, or statements whose reduction would visit more tokens
  // than the work limit, are not run and yield 0: they cannot come from a person, and would
  // otherwise exhaust the stack or run for hours.
  static constexpr int kMaxGroupDepth = 1000;
  static constexpr int64_t kWorkLimit = 10'000'000;

  MathCode() { InternLiteral(0); }  // literal 0 is always at index 0

  // Compiles one statement from its tokens and appends it. Names are shared by all statements.
  void AppendStatement(std::span<const CMathToken> tokens);

  const std::vector<MathInstruction>& instructions() const { return instructions_; }
  const std::vector<MathStatementCode>& statements() const { return statements_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<double>& literals() const { return literals_; }
  int register_count() const { return register_count_; }
  // Whether some instruction stores into the name.
  bool IsStored(int name) const;

  int InternName(const std::string& name);
  int InternLiteral(double value);

 private:
  friend class MathStatementCompiler;
  void FinishStatement(size_t first, MathOperand result, int virtual_registers);

  std::vector<MathInstruction> instructions_;
  std::vector<MathStatementCode> statements_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> name_index_;
  std::vector<double> literals_;
  std::unordered_map<uint64_t, int> literal_index_;
  int register_count_ = 0;
};

}  // namespace tavlin
