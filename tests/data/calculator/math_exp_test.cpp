// How statement text becomes tokens.
#include "data/calculator/math_exp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tavlin {
namespace {

// "name:a op:+ num:2 ( ) fn:sqrt" for a token list.
std::string Describe(const std::vector<CMathToken>& tokens) {
  // The text form lets a whole token list be compared as one string, and a failure then prints
  // both lists in readable form.
  std::string text;
  for (const CMathToken& token : tokens) {
    if (!text.empty()) text += ' ';
    switch (token.kind) {
      // The operator is a single character. The pairs && and || have no such character and show as
      // A and O.
      case MathTokenKind::kOperator: text += std::string("op:") + token.op; break;
      case MathTokenKind::kName: text += "name:" + token.text; break;
      case MathTokenKind::kNumber: {
        // With 17 significant digits a double is written without loss, which is why 1e-5 shows as
        // 1.0000000000000001e-05. The longest result takes 28 characters and the terminator, so 32
        // are enough.
        char number[32];
        std::snprintf(number, sizeof number, "num:%.17g", token.value);
        text += number;
        break;
      }
      case MathTokenKind::kGroupStart: text += "("; break;
      case MathTokenKind::kGroupEnd: text += ")"; break;
      case MathTokenKind::kFunction: text += "fn:" + token.text; break;
      // No expected list contains a question mark, so a token of some other kind fails the
      // comparison.
      default: text += "?"; break;
    }
  }
  return text;
}

struct TokenCase {
  const char* text;
  const char* tokens;
};

class MathTokenizeTest : public testing::TestWithParam<TokenCase> {};

TEST_P(MathTokenizeTest, Tokens) {
  CMathExp statement;
  // The return value is 1 even for empty or blank text, which yields no tokens.
  EXPECT_EQ(statement.Tokenize(GetParam().text), 1);
  EXPECT_EQ(Describe(statement.tokens()), GetParam().tokens) << GetParam().text;
  EXPECT_EQ(statement.text(), GetParam().text);
}

// A sign after e belongs to the number only if what precedes it is numeric and a digit follows.
// Thus 1e-5 is one token, 1e-x splits into 1, minus and x, and 2xe-5 into 2, minus and 5. In a&&&b
// the first two characters pair up and the third stands alone. An opening quote at the start makes
// the token a name, so 'log' is a name, but lo'g' is still the function log.
INSTANTIATE_TEST_SUITE_P(
    Cases, MathTokenizeTest,
    testing::Values(TokenCase{"Bmag = sqrt(Bx^2)", "name:Bmag op:= fn:sqrt ( name:Bx op:^ num:2 )"},
                    TokenCase{"a\tb\r\nc", "name:a name:b name:c"},
                    // two-character operators: only && and ||, blanks between the pair allowed
                    TokenCase{"a&&b", "name:a op:A name:b"}, TokenCase{"a & & b", "name:a op:A name:b"},
                    TokenCase{"a&&&b", "name:a op:A op:& name:b"},
                    TokenCase{"a||b|c", "name:a op:O name:b op:| name:c"}, TokenCase{"a<=b", "name:a op:< op:= name:b"},
                    TokenCase{"x+=1", "name:x op:+ op:= num:1"}, TokenCase{"%*/>", "op:% op:* op:/ op:>"},
                    // numbers: a leading digit and no ':'; the leading numeric part counts
                    TokenCase{"1.5e3", "num:1500"}, TokenCase{"1e-5", "num:1.0000000000000001e-05"},
                    TokenCase{"2.5E+3", "num:2500"}, TokenCase{"1e+5x", "num:100000"},
                    TokenCase{"1e-x", "num:1 op:- name:x"}, TokenCase{"2xe-5", "num:2 op:- num:5"},
                    TokenCase{"1e5-3", "num:100000 op:- num:3"}, TokenCase{"1.e-2", "num:0.01"},
                    TokenCase{"0x10", "num:0"}, TokenCase{".5", "name:.5"}, TokenCase{"2:Bx", "name:2:Bx"},
                    TokenCase{"x_1,y", "name:x_1,y"},
                    // functions by name without regard to case
                    TokenCase{"SQRT Log10", "fn:SQRT fn:Log10"}, TokenCase{"sqrt2", "name:sqrt2"},
                    // quotes: everything up to the closing quote, marked as a name when it starts the text
                    TokenCase{"'B total'*2", "name:B total op:* num:2"}, TokenCase{"'10keV'", "name:10keV"},
                    TokenCase{"'log'", "name:log"}, TokenCase{"lo'g'", "fn:log"},
                    TokenCase{"'a+b'c d", "name:a+bc name:d"}, TokenCase{"'1e'-5", "name:1e op:- num:5"},
                    TokenCase{"'open end", "name:open end"}, TokenCase{"'' x", "name:x"},
                    TokenCase{"\xC2\xB5T", "name:\xC2\xB5T"}, TokenCase{"", ""}, TokenCase{"  ", ""}));

// The 15 built-ins in their order, each through a statement; values from Python's math module.
TEST(MathFunctions, TableOrderAndValues) {
  struct Case {
    const char* name;
    const char* argument;
    double value;
  };
  // The row order is part of the test, since entry i is compared with entry i of the function
  // table.
  const Case cases[] = {
      {"sqrt", "0.5", 0.7071067811865476},
      {"sin", "0.5", 0.479425538604203},
      {"cos", "0.5", 0.8775825618903728},
      {"tan", "0.5", 0.5463024898437905},
      {"asin", "0.5", 0.5235987755982989},
      {"acos", "0.5", 1.0471975511965979},
      {"atan", "0.5", 0.4636476090008061},
      {"fabs", "-0.5", 0.5},
      {"ceil", "0.5", 1.0},
      {"floor", "0.5", 0.0},
      {"cosh", "0.5", 1.1276259652063807},
      {"sinh", "0.5", 0.5210953054937474},
      {"exp", "0.5", 1.6487212707001282},
      {"log", "0.5", -0.6931471805599453},
      {"log10", "0.5", -0.3010299956639812},
  };
  // Must come first and be fatal, because the loop indexes the function table by the size of
  // cases.
  ASSERT_EQ(MathFunctions().size(), std::size(cases));
  // Stays empty, as the arguments are all literals.
  MathValueTable values;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(MathFunctions()[i].name, cases[i].name);
    EXPECT_EQ(MathFunctions()[i].arguments, 1);
    CMathExp statement;
    statement.Tokenize(std::string(cases[i].name) + "(" + cases[i].argument + ")");
    // Allows a difference of four units in the last place, since math libraries may round
    // differently.
    EXPECT_DOUBLE_EQ(statement.Evaluate(values), cases[i].value) << cases[i].name;
  }
  // 14 is the zero-based place of log10, the last of the 15, found without regard to case. The
  // whole name must match: logx is not taken for log and gives -1.
  EXPECT_EQ(FindMathFunction("LoG10"), 14);
  EXPECT_EQ(FindMathFunction("logx"), -1);
}

}  // namespace
}  // namespace tavlin
