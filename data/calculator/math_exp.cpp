/*
 * Turns the text of one statement into tokens in a single left-to-right scan and works out its
 * value on request. The scan gathers characters until a blank, operator or bracket ends the run,
 * then classifies the gathered text as a name, function or number. Evaluation compiles the tokens
 * once, binds each name to the caller's storage or to a temporary, and runs the result for a
 * single record. Tokenizing again discards the compiled code, so the two cannot drift apart.
 */
#include "data/calculator/math_exp.h"

#include "core/strutil/strutil.h"
#include "data/calculator/math_machine.h"

namespace tavlin {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether gathered text is a number's mantissa followed by 'e' or 'E' ("1e", "2.5E"), so
// that a sign and digits after it are the number's exponent.
bool IsMantissaAwaitingExponent(std::string_view text) {
  // The leading digit keeps names that end in e out, so size-5 is still a subtraction.
  if (text.size() < 2 || (text.back() != 'e' && text.back() != 'E') || !IsDigit(text.front())) return false;
  const std::string_view mantissa = text.substr(0, text.size() - 1);
  size_t i = 0;
  while (i < mantissa.size() && IsDigit(mantissa[i])) ++i;
  if (i < mantissa.size() && mantissa[i] == '.') ++i;
  while (i < mantissa.size() && IsDigit(mantissa[i])) ++i;
  return i == mantissa.size();
}

}  // namespace

void CMathExp::Clear() {
  text_.clear();
  tokens_.clear();
  code_.reset();
}

int CMathExp::Tokenize(std::string_view text) {
  Clear();
  text_ = text;
  std::string gathered;
  bool gathered_quoted = false;
  bool quoting = false;
  auto finish = [&] {
    AddToken(gathered, gathered_quoted);
    gathered.clear();
    gathered_quoted = false;
  };
  auto append = [&](MathTokenKind kind, char op) { tokens_.emplace_back(kind, op, std::string(), 0.0); };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoting) {
      if (c == '\'') {
        quoting = false;
      } else {
        gathered += c;
      }
      continue;
    }
    switch (c) {
      case '\t':
      case '\n':
      case '\r':
      case ' ': finish(); break;
      case '+':
      case '-':
        // Requiring a digit after the sign leaves 1e-x as the text 1e, an operator and x.
        if (!gathered_quoted && IsMantissaAwaitingExponent(gathered) && i + 1 < text.size() && IsDigit(text[i + 1])) {
          gathered += c;  // 1e-5 is one number
          break;
        }
        [[fallthrough]];
      case '%':
      case '*':
      case '/':
      case '<':
      case '=':
      case '>':
      case '^':
        finish();
        append(MathTokenKind::kOperator, c);
        break;
      case '&':
      case '|':
        // A second & or | rewrites the operator token just added instead of adding another. The
        // merged code differs from the single character, so &&& gives the doubled operator
        // followed by a plain &.
        if (gathered.empty() && !tokens_.empty() && tokens_.back().IsOperator() && tokens_.back().op == c) {
          tokens_.back().op = c == '&' ? kMathAnd : kMathOr;
        } else {
          finish();
          append(MathTokenKind::kOperator, c);
        }
        break;
      case '\'':
        quoting = true;
        // Only a quote that opens the run marks it as quoted. Quoted text always becomes a name,
        // so 'sin' is not the function, and blanks and operators inside it are kept.
        if (gathered.empty()) gathered_quoted = true;
        break;
      case '(':
        finish();
        append(MathTokenKind::kGroupStart, 0);
        break;
      case ')':
        finish();
        append(MathTokenKind::kGroupEnd, 0);
        break;
      default: gathered += c;
    }
  }
  // The last run has no separator after it, so it is added here.
  finish();
  return 1;
}

void CMathExp::AddToken(std::string_view text, bool quoted) {
  if (text.empty()) return;
  if (quoted) {
    tokens_.emplace_back(MathTokenKind::kName, 0, std::string(text), 0.0);
    return;
  }
  if (const int function = FindMathFunction(text); function >= 0) {
    CMathToken token(MathTokenKind::kFunction, 0, std::string(text), 0.0);
    token.function = MathFunctions()[static_cast<size_t>(function)].function;
    tokens_.push_back(std::move(token));
    return;
  }
  // A colon keeps text such as 12:30 a name although it starts with a digit.
  if (text.find(':') == std::string_view::npos && IsDigit(text.front())) {
    tokens_.emplace_back(MathTokenKind::kNumber, 0, std::string(), parse_leading_double(text));
    return;
  }
  tokens_.emplace_back(MathTokenKind::kName, 0, std::string(text), 0.0);
}

double CMathExp::Evaluate(MathValueSource& values) {
  if (!code_) {
    code_.emplace();
    code_->AppendStatement(tokens_);
  }
  std::vector<MathNameBinding> bindings;
  for (const std::string& name : code_->names()) {
    double* value = values.FindValue(name);
    // Bindings are matched to names by position, so a name without storage still needs an entry;
    // the default one is a temporary.
    bindings.push_back(value ? MathNameBinding{MathNameBinding::Kind::kScalar, value} : MathNameBinding{});
  }
  MathMachine machine(*code_, bindings, 1);
  machine.Run(0, 1);
  return machine.LastResult();
}

}  // namespace tavlin
