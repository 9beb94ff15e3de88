/*
 * Evaluates a tokenized statement by rewriting its token list until one token is left or a pass no
 * longer shortens it. ReferenceEvaluate drives the passes; ReducePass carries out at most one
 * calculation at its own level, copies the remaining tokens, and hands the inside of a group back
 * to ReferenceEvaluate. Names are read and stored through a ReferenceLookup that groups and
 * statements of a run share, so an assignment takes effect at once for whatever is reduced later.
 * ReferenceProgram owns the variables and constants and builds a new lookup for each run.
 * Variables have to be set after Compile, which clears them.
 */
#include "tests/data/calculator/math_reference.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "data/calculator/math_exp.h"

namespace tavlin::test {

namespace {

// Groups and functions do not count as operands: a sign or function before them has to wait for a
// later pass, when they have become numbers.
bool IsOperand(const CMathToken& token) {
  return token.kind == MathTokenKind::kName || token.kind == MathTokenKind::kNumber;
}

uint32_t LowBits(double value) {
  int64_t whole = INT64_MIN;  // what the processor's truncation gives for NaN and overflow
  // NaN fails both comparisons and keeps INT64_MIN, whose low 32 bits are 0. The upper bound is
  // exclusive because 2^63 does not fit an int64_t, and casting such a value is undefined. In
  // range, -1 gives 4294967295 and 6.9 gives 6.
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) whole = static_cast<int64_t>(value);
  return static_cast<uint32_t>(whole & 0xFFFFFFFF);
}

// ApplyOperator, written out from the operator table; the unary case takes no left operand.
double Apply(std::optional<double> left, char op, double right) {
  if (!left) return op == '+' ? right : op == '-' ? -right : 0;
  const double l = *left;
  if (op == '+') return l + right;
  if (op == '-') return l - right;
  if (op == '*') return l * right;
  if (op == '/') return l / right;
  if (op == '%') return std::fmod(l, right);
  if (op == '^') return right == 2 ? l * l : std::pow(l, right);
  if (op == '<') return l < right ? 1 : 0;
  if (op == '>') return l > right ? 1 : 0;
  if (op == '=') return right;
  if (op == '&') return static_cast<double>(LowBits(l) & LowBits(right));
  if (op == '|') return static_cast<double>(LowBits(l) | LowBits(right));
  // Any value other than 0 counts as true, NaN included.
  if (op == 'A') return (l != 0 && right != 0) ? 1 : 0;
  if (op == 'O') return (l != 0 || right != 0) ? 1 : 0;
  return 0;
}

void BecomeNumber(CMathToken& token, double value) {
  token.kind = MathTokenKind::kNumber;
  token.value = value;
}

// left and pending hold an operand and its operator until the next token decides their fate.
// Whatever they still hold at the end of the list is dropped, which is why "a b", "a +" and "+a"
// leave an empty list and evaluate to 0. Once copying is set, the rest passes through unchanged.
std::vector<CMathToken> ReducePass(const std::vector<CMathToken>& list, ReferenceLookup& lookup) {
  std::vector<CMathToken> out;
  std::optional<CMathToken> left;
  std::optional<CMathToken> pending;
  bool copying = false;
  auto emit_pending = [&] {
    if (left) out.push_back(*left);
    if (pending) out.push_back(*pending);
    left.reset();
    pending.reset();
  };
  for (size_t i = 0; i < list.size(); ++i) {
    CMathToken s;
    s.CopyFrom(list[i]);
    if (copying) {
      out.push_back(s);
      continue;
    }
    const bool has_next = i + 1 < list.size();
    // The sign takes the operand right after it, before any operator there is looked at, so -2^2
    // becomes -2 ^ 2 and then 4. Before a group or function the sign stays in the list: -(a+b)
    // becomes - 5, and the next pass makes it -5.
    auto negation = [&] {
      emit_pending();
      if (has_next && IsOperand(list[i + 1])) {
        BecomeNumber(s, Apply(std::nullopt, '-', lookup.TokenValue(list[i + 1])));
        out.push_back(s);
        ++i;
        copying = true;
      } else {
        out.push_back(s);
      }
    };
    // Only a name is stored back. Neither the operand nor the operators go to the output, so x++
    // alone leaves an empty list and has the value 0.
    auto increment = [&](double step) {
      if (left && left->kind == MathTokenKind::kName) {
        CMathToken changed;
        changed.CopyFrom(*left);
        changed.value = lookup.TokenValue(*left) + step;
        lookup.StoreVariable(changed);
      }
      left.reset();
      pending.reset();
      copying = true;
    };
    switch (s.kind) {
      case MathTokenKind::kOperator:
        if (!left && !pending && (s.op == '+' || s.op == '-')) {
          if (s.op == '-') negation();
        } else if (!pending) {
          pending = s;
        } else if (s.op == '+') {
          if (pending->op == '+') increment(1);
        } else if (s.op == '-') {
          if (pending->op == '-') {
            increment(-1);
          } else {
            negation();
          }
        } else if (s.op == '=') {
          // Writes "x =" and keeps x and the operator in hand, so x *= 2 + 3 goes on as x = x * 2
          // + 3: first x = 14 + 3, later x = 17. After other operators the '=' is dropped, so ==
          // assigns and <= compares like <.
          const char o = pending->op;
          if (o == '*' || o == '+' || o == '-' || o == '/') {
            if (left) out.push_back(*left);
            out.push_back(CMathToken(MathTokenKind::kOperator, '=', "", 0));
            // the copy of L stays L, and O stays O
          }
        }
        break;
      case MathTokenKind::kName:
      case MathTokenKind::kNumber:
        if (!left) {
          left = s;
        } else if (pending) {
          // The comparison is strict, so equal priorities group to the left: a-b-c computes a-b
          // first. For a+b*c, "a +" is written out, b and * are taken in hand, and the pass yields
          // a + 15.
          if (has_next && list[i + 1].kind == MathTokenKind::kOperator &&
              list[i + 1].Priority() > pending->Priority()) {
            out.push_back(*left);
            out.push_back(*pending);
            left = s;
            pending = list[i + 1];
            ++i;
          } else if (pending->op == '=') {
            CMathToken assigned = *left;
            assigned.value = lookup.TokenValue(s);
            // The kind must be tested before it is changed below. Since the result is a number, x
            // = y = 3 goes on as 11 = 3, which stores nothing.
            if (assigned.kind == MathTokenKind::kName) lookup.StoreVariable(assigned);
            assigned.kind = MathTokenKind::kNumber;
            out.push_back(assigned);
            left.reset();
            pending.reset();
            copying = true;
          } else {
            CMathToken result = *pending;
            BecomeNumber(result, Apply(lookup.TokenValue(*left), pending->op, lookup.TokenValue(s)));
            out.push_back(result);
            left.reset();
            pending.reset();
            copying = true;
          }
        }
        break;
      case MathTokenKind::kGroupStart: {
        emit_pending();
        std::vector<CMathToken> group;
        int depth = 1;
        size_t j = i + 1;
        for (; j < list.size(); ++j) {
          if (list[j].kind == MathTokenKind::kGroupStart) ++depth;
          if (list[j].kind == MathTokenKind::kGroupEnd && --depth == 0) break;
          group.push_back(list[j]);
        }
        // Without a matching end the tokens from the group start on are lost; "(a+b" gives an
        // empty list and so 0.
        if (j == list.size()) return out;
        CMathToken end = list[j];
        BecomeNumber(end, ReferenceEvaluate(group, lookup));
        out.push_back(end);
        i = j;
        copying = true;
        break;
      }
      case MathTokenKind::kFunction:
        // Returns before emit_pending, so an operand and operator in front of a function with no
        // argument vanish too.
        if (!has_next) return out;
        emit_pending();
        if (IsOperand(list[i + 1])) {
          BecomeNumber(s, s.function(lookup.TokenValue(list[i + 1])));
          ++i;
          copying = true;
        }
        out.push_back(s);
        break;
      default: break;  // a stray ')' and block tokens are dropped
    }
  }
  return out;
}

}  // namespace

double ReferenceLookup::TokenValue(const CMathToken& token) const {
  if (token.kind == MathTokenKind::kNumber) return token.value;
  if (token.kind != MathTokenKind::kName) return 0;
  // The first match wins, so the order of Append decides which of two entries with the same name
  // is seen.
  for (const CMathToken* entry : entries_) {
    if (entry->text == token.text) return entry->value;
  }
  return 0;
}

void ReferenceLookup::StoreVariable(const CMathToken& token) {
  for (CMathToken* entry : entries_) {
    if (entry->text == token.text) {
      entry->value = token.value;
      return;
    }
  }
  // entries_ holds plain pointers; the separately allocated token stays at its address when
  // appended_ grows.
  appended_.push_back(std::make_unique<CMathToken>(MathTokenKind::kName, 0, token.text, token.value));
  entries_.push_back(appended_.back().get());
}

double ReferenceEvaluate(const std::vector<CMathToken>& tokens, ReferenceLookup& lookup) {
  std::vector<CMathToken> working;
  for (const CMathToken& token : tokens) {
    CMathToken copy;
    copy.CopyFrom(token);
    working.push_back(copy);
  }
  while (working.size() > 1) {
    std::vector<CMathToken> reduced = ReducePass(working, lookup);
    // Taken before the move empties reduced. Two minus tokens with no operand, for example, come
    // out as they went in, and without this check the loop would never end.
    const bool unchanged = reduced.size() == working.size();
    working = std::move(reduced);
    if (unchanged || working.size() == 1) break;
  }
  if (working.empty()) return 0;
  const CMathToken& first = working.front();
  return first.kind == MathTokenKind::kName ? lookup.TokenValue(first) : first.value;
}

ReferenceProgram::ReferenceProgram() {
  constants_.push_back(std::make_unique<CMathToken>(MathTokenKind::kNumber, 0, "PI", 3.141592653589793));
  constants_.push_back(std::make_unique<CMathToken>(MathTokenKind::kNumber, 0, "e", 2.718281828459045));
}

void ReferenceProgram::Compile(std::string_view text) {
  statements_.clear();
  variables_.clear();
  // Text that ends in a semicolon leaves nothing for another turn, so "a=1;" is one statement,
  // while ";a" is two.
  while (!text.empty()) {
    const size_t semicolon = text.find(';');
    CMathExp statement;
    statement.Tokenize(text.substr(0, semicolon));
    statements_.push_back(statement.tokens());
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  }
}

void ReferenceProgram::SetVariable(std::string_view name, double value) {
  for (auto& variable : variables_) {
    if (variable->text == name) {
      variable->value = value;
      return;
    }
  }
  variables_.push_back(std::make_unique<CMathToken>(MathTokenKind::kName, 0, std::string(name), value));
}

std::vector<double> ReferenceProgram::Execute() {
  // Names added by assignments die with this lookup, so they last for one run. Variables go in
  // before constants and therefore hide constants of the same name; both are passed as pointers,
  // so stores change the program's own tokens and persist.
  ReferenceLookup lookup;
  for (auto& variable : variables_) lookup.Append(variable.get());
  for (auto& constant : constants_) lookup.Append(constant.get());
  std::vector<double> results;
  for (const auto& statement : statements_) results.push_back(ReferenceEvaluate(statement, lookup));
  return results;
}

// Finds only names given through SetVariable. The pointer is good until the next Compile; setting
// the same name again changes the token in place.
const CMathToken* ReferenceProgram::FindVariable(std::string_view name) const {
  for (const auto& variable : variables_) {
    if (variable->text == name) return variable.get();
  }
  return nullptr;
}

const CMathToken* ReferenceProgram::FindConstant(std::string_view name) const {
  for (const auto& constant : constants_) {
    if (constant->text == name) return constant.get();
  }
  return nullptr;
}

}  // namespace tavlin::test
