/*
 * Ranks operators for grouping: '%', '&', '^' and '|' bind tighter than '*', so 2*7%4 groups as
 * 2*(7%4) = 6, not (2*7)%4 = 2.
 */
#include "data/calculator/math_token.h"

namespace tavlin {

int CMathToken::Priority() const { return kind == MathTokenKind::kOperator ? MathOperatorPriority(op) : 0; }

int MathOperatorPriority(char op) {
  switch (op) {
    case '%':
    case '&':
    case '^':
    case '|': return 6;
    case '*':
    case '/': return 5;
    case '+':
    case '-': return 4;
    case '<':
    case '>': return 3;
    case kMathAnd:
    case kMathOr: return 2;
    case '=': return 1;
    default: return 0;
  }
}

}  // namespace tavlin
