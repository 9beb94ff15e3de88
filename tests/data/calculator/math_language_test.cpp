// The language's meaning, case by case: priorities, signs, assignments, groups, functions,
// names and numbers, and what happens to tokens that fit no rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/calculator/math_exp.h"
#include "data/calculator/math_program.h"

namespace tavlin {
namespace {

// The named values every statement case starts from.
MathValueTable StartingValues() {
  MathValueTable values;
  // Naming the pair type in the first element lets the others be bare braces. 'B total' holds a
  // blank, and 10keV and 2:Bx begin with digits; the cases below quote the first two but write
  // 2:Bx bare.
  for (const auto& [name, value] : {std::pair<const char*, double>{"a", 2},
                                    {"b", 3},
                                    {"c", 5},
                                    {"x", 7},
                                    {"y", 11},
                                    {"B total", 4},
                                    {"10keV", 6},
                                    {"log", 8},
                                    {"2:Bx", 9}}) {
    values.Set(name, value);
  }
  return values;
}

// With changed left null, the statement must leave a, b, c, x and y as they started.
struct StatementCase {
  const char* text;
  double value;                   // of the statement
  const char* changed = nullptr;  // a named value the statement sets ...
  double changed_value = 0;       // ... to this
};

class MathStatementTest : public testing::TestWithParam<StatementCase> {};

TEST_P(MathStatementTest, ValueAndEffect) {
  const StatementCase& c = GetParam();
  MathValueTable values = StartingValues();
  CMathExp statement;
  statement.Tokenize(c.text);
  EXPECT_EQ(statement.Evaluate(values), c.value);
  const MathValueTable untouched = StartingValues();
  for (const char* name : {"a", "b", "c", "x", "y"}) {
    // The comparison goes through std::string because == on two const char* would compare
    // addresses. The null test comes first, since a std::string must not be built from a null
    // pointer.
    const double expected = c.changed && std::string(c.changed) == name ? c.changed_value : untouched.Get(name);
    EXPECT_EQ(values.Get(name), expected) << name;
  }
}

// Each row gives the text, the exact value and, if one is expected, the changed variable. In "x =
// y = 3" the left assignment runs first: x takes y's 11, then 11 = 3 yields 3 and stores nothing,
// so y keeps 11. "x *= 2 + 3" is x = x * 2 + 3, hence 17 and not 35. "-2^2" negates before the
// power and gives 4. "1e-x" is 1 - 7, while the quoted '1e' is a name without a value, so 0 - 5.
// "x++" changes x but has the value 0.
INSTANTIATE_TEST_SUITE_P(EdgeCases, MathStatementTest,
                         testing::Values(
                             // priorities; every binary operator groups to the left, '|' binds tighter than '*'
                             StatementCase{"a+b*c", 17}, StatementCase{"a*b+c", 11}, StatementCase{"a-b-c", -6},
                             StatementCase{"2^3^2", 64}, StatementCase{"2*3^2", 18}, StatementCase{"2*1|2", 6},
                             // bitwise and logical operators
                             StatementCase{"6 & 3", 2}, StatementCase{"6 && 3", 1}, StatementCase{"6 & & 3", 1},
                             StatementCase{"0 || 0", 0}, StatementCase{"x&c&b", 1},
                             StatementCase{"-1 | 0", 4294967295.0}, StatementCase{"a < b", 1},
                             StatementCase{"b > c", 0},
                             // assignments
                             StatementCase{"x = y = 3", 3, "x", 11}, StatementCase{"3 = x", 7},
                             StatementCase{"x == 2", 2, "x", 2}, StatementCase{"b <= b", 0},
                             // numbers and names
                             StatementCase{"1e-5", 0.00001}, StatementCase{"2.5E+3", 2500},
                             StatementCase{"1.5e3", 1500}, StatementCase{".5", 0}, StatementCase{"2:Bx", 9},
                             StatementCase{"2x", 2}, StatementCase{"1e-x", -6}, StatementCase{"'1e'-5", -5},
                             // functions
                             StatementCase{"sqrt(4)", 2}, StatementCase{"sqrt 4", 2}, StatementCase{"SQRT(4)", 2},
                             StatementCase{"2*sqrt(4)", 4}, StatementCase{"sqrt", 0}, StatementCase{"fabs -3", 3},
                             // quoted names
                             StatementCase{"'B total' * 2", 8}, StatementCase{"'10keV'", 6}, StatementCase{"'log'", 8},
                             // signs
                             StatementCase{"x = -a + b", 1, "x", 1}, StatementCase{"-a*b", -6},
                             StatementCase{"-(a+b)", -5}, StatementCase{"a*-b+c", -1}, StatementCase{"-2^2", 4},
                             StatementCase{"+a", 0},  // the sign is dropped, then the lone a is left pending
                             // compound assignments and increments
                             StatementCase{"x += 2", 9, "x", 9}, StatementCase{"x *= 2 + 3", 17, "x", 17},
                             StatementCase{"x -= 1", 6, "x", 6}, StatementCase{"x /= 2", 3.5, "x", 3.5},
                             StatementCase{"x++", 0, "x", 8}, StatementCase{"x--", 0, "x", 6},
                             // tokens that fit no rule
                             StatementCase{"a b", 0}, StatementCase{"a +", 0}, StatementCase{"(a+b", 0},
                             StatementCase{"a+b)", 0}, StatementCase{"", 0}));

// The exponent is weighed together with the digits before it: 1e-320 alone is still a tiny double,
// but 0.0001e-320 is 1e-324, less than half the smallest positive double, and rounds to 0.
TEST(MathStatement, NumbersBeyondTheDoubleRange) {
  MathValueTable values;
  CMathExp statement;
  statement.Tokenize("1e999");
  EXPECT_EQ(statement.Evaluate(values), INFINITY);
  statement.Tokenize("123456e-999");
  EXPECT_EQ(statement.Evaluate(values), 0);
  statement.Tokenize("0.0001e-320");
  EXPECT_EQ(statement.Evaluate(values), 0);
}

// The group runs first and sets t to 4, so the second t reads 4 and the sum is 8. The table passed
// in must not gain a t, and a second Evaluate without a new Tokenize must give the same result.
TEST(MathStatement, AssignmentToAnUnknownNameLastsOnlyForTheStatement) {
  MathValueTable values;
  CMathExp statement;
  statement.Tokenize("(t = 4) + t");
  EXPECT_EQ(statement.Evaluate(values), 8);
  EXPECT_FALSE(values.Has("t"));
  EXPECT_EQ(statement.Evaluate(values), 8);  // compiled once, run again
}

struct ProgramCase {
  const char* text;
  const char* name;  // a variable set to 4 before each run, read after it
  double after_first_run;
  double after_second_run;
};

class MathProgramCaseTest : public testing::TestWithParam<ProgramCase> {};

// Variables are set after Compile, which discards them, and again before each run. A difference
// between the two runs can therefore come only from what the program itself keeps, such as a
// changed constant.
TEST_P(MathProgramCaseTest, Runs) {
  const ProgramCase& c = GetParam();
  CMathProgram program;
  program.Compile(c.text);
  for (double expected : {c.after_first_run, c.after_second_run}) {
    program.SetVariable("Bx", 4);
    // No case expects -1, so a By or Bz that its statement failed to store cannot pass by chance.
    program.SetVariable("By", -1);
    program.SetVariable("Bz", -1);
    program.Execute();
    // ASSERT stops the test here, before the next line would dereference a null pointer.
    ASSERT_NE(program.FindVariable(c.name), nullptr);
    EXPECT_EQ(program.FindVariable(c.name)->value, expected) << c.text;
  }
}

// In "By = t; t = Bx*2" the name t has no value yet when By reads it, and the second run has
// forgotten it again, so By is 0 both times. In "e = e + 1; By = e" the constant keeps its new
// value, so the second run adds 1 to 3.718... "Bx++; By = Bx" gives 5 twice only because the test
// puts Bx back to 4.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MathProgramCaseTest,
    testing::Values(
        // a value made by an assignment is seen by the statements after it, in this run only
        ProgramCase{"t = Bx*2; By = t", "By", 8, 8}, ProgramCase{"By = t; t = Bx*2", "By", 0, 0},
        ProgramCase{"Bz = t; t = Bx*2; Bz = Bz + t", "Bz", 8, 8},
        // an assignment to a constant lasts for the program's life
        ProgramCase{"By = PI; PI = Bx", "By", 3.141592653589793, 4},
        ProgramCase{"e = e + 1; By = e", "By", 3.718281828459045, 4.718281828459045},
        // variables keep their values between runs
        ProgramCase{"Bx++; By = Bx", "By", 5, 5}, ProgramCase{"By = Bx; Bx = 0", "Bx", 0, 0},
        // constants; E is a name like any other
        ProgramCase{"By = PI * e", "By", 3.141592653589793 * 2.718281828459045, 3.141592653589793 * 2.718281828459045},
        ProgramCase{"By = E", "By", 0, 0},
        // empty statements
        ProgramCase{"By = 1;;Bz = 2;", "Bz", 2, 2}, ProgramCase{";", "Bx", 4, 4}, ProgramCase{"", "Bx", 4, 4}));

// A semicolon ends a statement, and what follows it counts only if some text is left: "a=1;" is
// one statement, ";a" is an empty one and a, and " ; " is two because a blank remains after the
// semicolon.
TEST(MathProgram, SplitsStatementsAtEverySemicolon) {
  CMathProgram program;
  for (const auto& [text, count] :
       {std::pair<const char*, size_t>{"", 0}, {";", 1}, {"a=1;;b=2", 3}, {"a=1;", 1}, {";a", 2}, {" ; ", 2}}) {
    program.Compile(text);
    EXPECT_EQ(program.statements().size(), count) << text;
  }
}

// No variable named PI exists here, so PI = 3 changes the constant itself, and the second Compile
// must keep that 3 while dropping x.
TEST(MathProgram, ConstantsSurviveCompileAndVariablesDoNot) {
  CMathProgram program;
  ASSERT_EQ(program.constants().size(), 2u);
  EXPECT_EQ(program.constants()[0]->text, "PI");
  EXPECT_EQ(program.constants()[1]->text, "e");
  program.Compile("PI = 3");
  program.SetVariable("x", 1);
  program.Execute();
  program.Compile("x = PI");
  EXPECT_EQ(program.FindVariable("x"), nullptr);
  program.SetVariable("x", 0);
  program.Execute();
  EXPECT_EQ(program.FindVariable("x")->value, 3);
  EXPECT_EQ(program.constants()[0]->value, 3);
}

TEST(MathProgram, VariableHidesConstantAndNamesAreCaseSensitive) {
  CMathProgram program;
  program.Compile("y = PI; z = pi; w = SQRT(4); x = 'sqrt' + 1");
  // The targets must exist as variables before the run; a name made only by an assignment is gone
  // when the run ends, and FindVariable would have nothing to return.
  for (const char* name : {"PI", "y", "z", "w", "x"}) program.SetVariable(name, 0);
  program.SetVariable("PI", 10);
  program.SetVariable("sqrt", 5);
  program.Execute();
  // y reads the variable PI, not the constant. Lower-case pi is an unknown name and gives 0, yet
  // SQRT still finds the function; quotes turn sqrt into the variable, so x is 5 + 1.
  EXPECT_EQ(program.FindVariable("y")->value, 10);
  EXPECT_EQ(program.FindVariable("z")->value, 0);
  EXPECT_EQ(program.FindVariable("w")->value, 2);
  EXPECT_EQ(program.FindVariable("x")->value, 6);
  EXPECT_EQ(program.constants()[0]->value, 3.141592653589793);
}

// While t is no variable, each run computes 0 + 1. After SetVariable, two runs take t from 10 to
// 11 to 12 without another Compile, so a binding made by the earlier runs must not be reused.
TEST(MathProgram, NameThatBecomesAVariableBetweenRunsIsBoundAgain) {
  CMathProgram program;
  program.Compile("t = t + 1; y = t");
  program.SetVariable("y", 0);
  program.Execute();
  program.Execute();
  EXPECT_EQ(program.FindVariable("y")->value, 1);  // t starts at 0 in every run
  program.SetVariable("t", 10);
  program.Execute();
  program.Execute();
  EXPECT_EQ(program.FindVariable("y")->value, 12);  // now a variable: it persists
}

TEST(MathProgram, ColumnRunReportsProgressAndLeavesTheLastRecordInTheVariables) {
  // Two full progress steps and 5 records more, so the last report has to come from the incomplete
  // step.
  const int64_t records = CMathProgram::kProgressRecords * 2 + 5;
  std::vector<double> bx(static_cast<size_t>(records)), bmag(static_cast<size_t>(records));
  for (size_t r = 0; r < bx.size(); ++r) bx[r] = static_cast<double>(r);
  MathColumnTable columns;
  columns.Add("Bx", bx);
  // The results are read from bmag itself after the run, so the column table must write into this
  // vector rather than into a copy.
  columns.Add("Bmag", bmag);
  CMathProgram program;
  program.Compile("Bmag = Bx * 2");
  std::vector<int64_t> reports;
  program.RunColumns(columns, [&](int64_t done) { reports.push_back(done); });
  EXPECT_EQ(reports,
            (std::vector<int64_t>{CMathProgram::kProgressRecords, 2 * CMathProgram::kProgressRecords, records}));
  EXPECT_EQ(bmag[12345], 24690);
  EXPECT_EQ(bmag.back(), 2.0 * static_cast<double>(records - 1));
  EXPECT_EQ(program.FindVariable("Bmag")->value, bmag.back());
  EXPECT_EQ(program.FindVariable("Bx")->value, bx.back());
}

// Guards against statements no person writes: they yield 0 instead of overflowing the stack
// or reducing for hours.
TEST(MathStatement, PathologicalStatementsYieldZero) {
  // The assignment at the centre shows whether anything ran: x becomes 2 only if the innermost
  // group was evaluated.
  const auto nested = [](int depth) { return std::string(depth, '(') + "x=2" + std::string(depth, ')'); };
  MathValueTable values;
  values.Set("x", 1);
  CMathExp statement;
  statement.Tokenize(nested(MathCode::kMaxGroupDepth));
  EXPECT_EQ(statement.Evaluate(values), 2);
  // The statement before has set x to 2; without this reset the check that the refused statement
  // left x alone would fail.
  values.Set("x", 1);
  statement.Tokenize(nested(5000));
  EXPECT_EQ(statement.Evaluate(values), 0);
  EXPECT_EQ(values.Get("x"), 1);

  std::string signs;
  // By the rules written out in math_reference.cpp, a pass folds only the sign next to the
  // operand, so 1,000 signs need about 1,000 passes.
  for (int i = 0; i < 1000; ++i) signs += "- ";
  statement.Tokenize(signs + "x");
  EXPECT_EQ(statement.Evaluate(values), 1);  // an even number of signs
  // There are now 5,000 signs, still an even number, so a full evaluation would give 1; the 0
  // shows that the limit stopped it.
  for (int i = 0; i < 4000; ++i) signs += "- ";
  statement.Tokenize(signs + "x");
  EXPECT_EQ(statement.Evaluate(values), 0);

  // A long chain reduces a few tokens per pass and stays well within the limit.
  std::string sum = "x";
  for (int i = 0; i < 50'000; ++i) sum += "+1";
  statement.Tokenize(sum);
  // x is still 1 here, which with 50,000 ones makes 50,001.
  EXPECT_EQ(statement.Evaluate(values), 50'001);
}

}  // namespace
}  // namespace tavlin
