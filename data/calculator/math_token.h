#pragma once
// One token of a calculator statement, which is also the shape of a named value (a
// variable or a constant), and the arithmetic of the language's operators.
#include <cmath>
#include <cstdint>
#include <string>

#include "data/calculator/math_function.h"

namespace tavlin {

enum class MathTokenKind : int {
  kOperator = 0,
  kName = 1,
  kNumber = 2,
  kGroupStart = 3,  // '('
  kGroupEnd = 4,    // ')'
  kFunction = 5,
  kBlockStart = 6,  // kinds 6 to 8 are never produced by the tokenizer; evaluation drops them
  kBlockEnd = 7,
  kReserved = 8,
};

// Operator characters beyond the written ones: '&&' and '||'.
constexpr char kMathAnd = 'A';
constexpr char kMathOr = 'O';

class CMathToken {
 public:
  CMathToken() = default;
  CMathToken(MathTokenKind kind, char op, std::string text, double value)
      : kind(kind), op(op), text(std::move(text)), value(value) {}

  // Binding strength of an operator; 0 for every other token. Equal strengths group to the left.
  int Priority() const;
  // Takes kind, operator, text, value and function of the other token.
  void CopyFrom(const CMathToken& other) { *this = other; }

  bool IsOperator() const { return kind == MathTokenKind::kOperator; }
  bool IsName() const { return kind == MathTokenKind::kName; }
  bool IsOperand() const { return kind == MathTokenKind::kName || kind == MathTokenKind::kNumber; }

  MathTokenKind kind = MathTokenKind::kOperator;
  char op = 0;                             // operator tokens only
  std::string text;                        // names, named values and functions
  double value = 0;                        // numbers, named values, results of reductions
  MathFunctionPointer function = nullptr;  // function tokens only
};

// Binding strength of an operator character: 6 for % & ^ |, 5 for * /, 4 for + -, 3 for < >,
// 2 for && ||, 1 for =, 0 for anything else.
int MathOperatorPriority(char op);

// The value of a sign without a left operand: '+' keeps, '-' negates, anything else is 0.
inline double ApplySign(char op, double right) { return op == '+' ? right : op == '-' ? -right : 0; }

namespace math_detail {
// Low 32 bits of the value truncated toward zero to 64 bits.
inline uint32_t Low32Bits(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  const int64_t whole = value >= -kLimit && value < kLimit ? static_cast<int64_t>(value) : INT64_MIN;
  return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}
}  // namespace math_detail

// The value of 'left op right' in double precision. '^' is pow, except that an exponent of
// exactly 2 squares (left * left, the correctly rounded square, which pow may miss by one unit
// in the last place when the square lies halfway between two doubles). '&' and '|' combine the
// low 32 bits of both values truncated to 64-bit integers (a value outside that range, or NaN,
// counts as the integer 0x8000000000000000, as the processor's conversion gives) and read the
// result as unsigned. Comparisons and the logical operators yield 1 or 0; NaN compares false
// and counts as true. An unknown operator yields 0.
// Inline, so that the loops of the compiled form over whole blocks of records fold the operator.
inline double ApplyOperator(double left, char op, double right) {
  switch (op) {
    case '+': return left + right;
    case '-': return left - right;
    case '*': return left * right;
    case '/': return left / right;
    case '%': return std::fmod(left, right);
    case '^': return right == 2 ? left * left : std::pow(left, right);
    case '<': return left < right ? 1 : 0;
    case '>': return left > right ? 1 : 0;
    case '=': return right;
    case '&': return math_detail::Low32Bits(left) & math_detail::Low32Bits(right);
    case '|': return math_detail::Low32Bits(left) | math_detail::Low32Bits(right);
    case kMathAnd: return left != 0 && right != 0 ? 1 : 0;
    case kMathOr: return left != 0 || right != 0 ? 1 : 0;
    default: return 0;
  }
}

}  // namespace tavlin
