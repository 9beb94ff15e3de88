// The compiled form against the literal reduction passes of math_reference.cpp, on random
// programs and values: statement values, variables and constants after several runs, and
// whole columns run a block at a time or record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/calculator/math_exp.h"
#include "data/calculator/math_program.h"
#include "tests/data/calculator/math_reference.h"

namespace tavlin {
namespace {

// Names a program may use: variables (the first six), constants, and names it may make.
const std::vector<std::string> kVariables = {"a", "b", "c", "x", "'B total'", "2:Bx"};
const std::vector<std::string> kOtherNames = {"PI", "e", "t", "u", "y"};
// Each entry starts with a digit, which is what makes the tokenizer take it as a number. Negative
// values arise from a minus operator instead.
const std::vector<std::string> kNumbers = {"0", "1", "2", "3", "0.5", "10", "1e-3", "2.5E+2", "7"};
const std::vector<std::string> kOperators = {"+", "-", "*", "/", "%", "^", "<", ">", "=", "&", "|", "&&", "||"};
// The parentheses are listed twice to be drawn more often, 4 times in 19, which makes balanced
// pairs likelier in random token runs.
const std::vector<std::string> kSoupExtras = {"(",  ")",  "(",    ")",   "++",  "--",   "+=",    "-=",   "*=", "/=",
                                              "==", "<=", "sqrt", "sin", "log", "fabs", "floor", "SQRT", ";"};
const std::vector<std::string> kFunctions = {"sqrt",  "sin",  "cos",   "exp",  "log",
                                             "log10", "fabs", "floor", "ceil", "atan"};

// Without quotes, for SetVariable.
std::string Unquoted(const std::string& name) { return name[0] == '\'' ? name.substr(1, name.size() - 2) : name; }

// Writes random statements, programs and values from one seeded engine. Every draw advances that
// engine, so adding or reordering a single call changes all the text and values that follow it,
// and with them what a given seed covers.
class ProgramGenerator {
 public:
  explicit ProgramGenerator(uint64_t seed) : random_(seed) {}

  std::string Program() {
    std::string text;
    const int statements = Between(1, 4);
    // Separates statements with ';' but puts none before the first, giving text such as "a =
    // 1;x++".
    for (int i = 0; i < statements; ++i) text += (i ? ";" : "") + Statement();
    return text;
  }

  std::string Statement() {
    // Of seven equally likely outcomes, three fall to the default, so plain assignments dominate;
    // soup, compound assignment, increment and bare expression get one each.
    switch (Between(0, 6)) {
      case 0: return Soup();
      case 1: return Name() + " " + Pick({"+=", "-=", "*=", "/="}) + " " + Expression(2);
      case 2: return Name() + Pick({"++", "--"});
      case 3: return Expression(3);
      default: return Name() + " = " + Expression(3);
    }
  }

  double Value() {
    static const double kSpecial[] = {
        0, 1, -1, 2, 0.5, -2.5, 3, 1e10, -1e-3, std::numeric_limits<double>::quiet_NaN(), INFINITY, 1e300};
    // One value in three is an ordinary number around zero. The rest come from the table, whose
    // entries reach the edges of double arithmetic: dividing by 0, NaN, infinity, and 1e300, whose
    // square overflows.
    if (Between(0, 2) == 0) return std::normal_distribution<double>(0, 10)(random_);
    return kSpecial[Between(0, std::size(kSpecial) - 1)];
  }

  // Both ends are included, so an index into a list has to use size - 1 as its upper end, and the
  // list must not be empty.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string Pick(const std::vector<std::string>& choices) { return choices[Between(0, choices.size() - 1)]; }
  // Mostly a few names, so that a statement often reads a name it also assigns.
  std::string Name() {
    // Half the draws come from three names, a third from kVariables and a sixth from kOtherNames.
    const int choice = Between(0, 5);
    return choice < 3 ? Pick({"a", "x", "t"}) : choice < 5 ? Pick(kVariables) : Pick(kOtherNames);
  }
  std::string Operand() { return Between(0, 2) ? Name() : Pick(kNumbers); }

  // Each recursive call lowers the depth by one and depth 0 yields a single operand, so the text
  // is bounded: depth 3 has at most 8 operands. The binary form, 4 cases in 12, adds no
  // parentheses, which leaves the grouping to operator precedence.
  std::string Expression(int depth) {
    if (depth <= 0) return Operand();
    switch (Between(0, 11)) {
      case 0:
      case 1: return "(" + Expression(depth - 1) + ")";
      case 2: return Pick(kFunctions) + "(" + Expression(depth - 1) + ")";
      case 3: return Pick(kFunctions) + " " + Operand();
      case 4: return "-" + Expression(depth - 1);
      // Assignments also occur inside expressions, so the order in which operands are read and
      // written affects the result.
      case 5: return "(" + Name() + " = " + Expression(depth - 1) + ")";
      case 6: return Name() + " = " + Expression(depth - 1);
      case 7: return Operand();
      default: return Expression(depth - 1) + " " + Pick(kOperators) + " " + Expression(depth - 1);
    }
  }

  // Tokens in any order, sometimes run together.
  std::string Soup() {
    std::string text;
    const int tokens = Between(1, 14);
    for (int i = 0; i < tokens; ++i) {
      const int kind = Between(0, 9);
      text += kind < 3 ? Name() : kind < 5 ? Pick(kNumbers) : kind < 8 ? Pick(kOperators) : Pick(kSoupExtras);
      // One token in five gets no blank after it, so neighbours can merge: "a" followed by "1"
      // reads as the name a1, and "&" followed by "&" as one operator.
      if (Between(0, 4)) text += " ";
    }
    return text;
  }

  std::mt19937_64 random_;
};

// Compares the bits, so 0.0 and -0.0 count as different although == calls them equal. Two NaNs
// match whatever their bits, which == would never allow.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

TEST(MathDifferential, StatementValuesAndEffects) {
  ProgramGenerator generator(1);
  for (int round = 0; round < 10000; ++round) {
    const std::string text = generator.Statement();
    MathValueTable values;
    // The lookup is given raw pointers to these tokens. Holding each through a unique_ptr keeps
    // its address fixed while the vector grows.
    std::vector<std::unique_ptr<CMathToken>> reference_values;
    test::ReferenceLookup lookup;
    for (const std::string& name : kVariables) {
      const double value = generator.Value();
      values.Set(Unquoted(name), value);
      reference_values.push_back(std::make_unique<CMathToken>(MathTokenKind::kName, 0, Unquoted(name), value));
      lookup.Append(reference_values.back().get());
    }
    CMathExp statement;
    statement.Tokenize(text);
    // Both sides evaluate the same token list, so a mismatch points to evaluation and not to
    // tokenizing. Each has its own store of values, which keeps the assignments of one from
    // reaching the other.
    const double expected = test::ReferenceEvaluate(statement.tokens(), lookup);
    ASSERT_TRUE(Same(statement.Evaluate(values), expected)) << text;
    // A statement may assign as well as yield a value, so the variables are compared afterwards
    // too.
    for (const auto& reference : reference_values) {
      ASSERT_TRUE(Same(values.Get(reference->text), reference->value)) << text << " / " << reference->text;
    }
  }
}

// Compares variables and constants of the two programs.
void ExpectSameState(const CMathProgram& program, const test::ReferenceProgram& reference, const std::string& text) {
  for (const std::string& name : kVariables) {
    const CMathToken* ours = program.FindVariable(Unquoted(name));
    const CMathToken* theirs = reference.FindVariable(Unquoted(name));
    // A name may be unknown to both programs, but not to just one of them.
    ASSERT_EQ(ours == nullptr, theirs == nullptr) << text;
    if (ours) {
      ASSERT_TRUE(Same(ours->value, theirs->value)) << text << " / " << name;
    }
  }
  for (const auto& constant : program.constants()) {
    ASSERT_TRUE(Same(constant->value, reference.FindConstant(constant->text)->value))
        << text << " / " << constant->text;
  }
}

TEST(MathDifferential, ProgramRunsKeepVariablesAndConstantsAlike) {
  ProgramGenerator generator(2);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = generator.Program();
    CMathProgram program;
    test::ReferenceProgram reference;
    // Unlike the statement test, each side compiles the text for itself here.
    program.Compile(text);
    reference.Compile(text);
    // Runs 0 and 2 set all six variables. Run 1 steps by two and sets only a, c and 'B total', so
    // b, x and 2:Bx keep what run 0 left, which shows whether results carry over alike.
    for (int run = 0; run < 3; ++run) {
      // The second run leaves some variables as the first run left them.
      for (size_t i = 0; i < kVariables.size(); i += run == 1 ? 2 : 1) {
        const double value = generator.Value();
        program.SetVariable(Unquoted(kVariables[i]), value);
        reference.SetVariable(Unquoted(kVariables[i]), value);
      }
      program.Execute();
      reference.Execute();
      ExpectSameState(program, reference, text);
      // A failed ASSERT in ExpectSameState returns from that helper only, so the loop has to be
      // left here.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(MathDifferential, ColumnRunsMatchRecordByRecordRuns) {
  ProgramGenerator generator(3);
  const int64_t records = CMathProgram::kBlockRecords + 37;  // a whole block and a part
  // Count how many of the 100 programs took each path. Which one a program takes depends on its
  // text, so a change to the generator or the seed shifts both counts.
  int in_blocks = 0;
  int by_record = 0;
  for (int round = 0; round < 100; ++round) {
    const std::string text = generator.Program();
    // Four columns, for the first four names in kVariables: a, b, c and x.
    std::vector<std::vector<double>> columns(4, std::vector<double>(static_cast<size_t>(records)));
    for (auto& column : columns) {
      for (double& value : column) value = generator.Value();
    }
    // The copy has to be taken before RunColumns, which writes its results back into columns.
    std::vector<std::vector<double>> expected = columns;

    CMathProgram program;
    program.Compile(text);
    program.SetVariable("y", 5);  // a variable without a column
    MathColumnTable table;
    for (size_t i = 0; i < columns.size(); ++i) table.Add(Unquoted(kVariables[i]), columns[i]);
    (program.RunsInBlocks(table) ? in_blocks : by_record)++;
    program.RunColumns(table);

    test::ReferenceProgram reference;
    reference.Compile(text);
    reference.SetVariable("y", 5);
    // The record-by-record meaning of a column run: load one record, execute, read the four values
    // back. The program object lives through the whole loop, so y and the constants pass from each
    // record to the next.
    for (size_t record = 0; record < static_cast<size_t>(records); ++record) {
      for (size_t i = 0; i < expected.size(); ++i) reference.SetVariable(Unquoted(kVariables[i]), expected[i][record]);
      reference.Execute();
      for (size_t i = 0; i < expected.size(); ++i) {
        expected[i][record] = reference.FindVariable(Unquoted(kVariables[i]))->value;
      }
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      for (size_t record = 0; record < static_cast<size_t>(records); ++record) {
        ASSERT_TRUE(Same(columns[i][record], expected[i][record])) << text << " / " << kVariables[i] << " @ " << record;
      }
    }
    // y has no column, so just its value after the last record can be compared.
    ASSERT_TRUE(Same(program.FindVariable("y")->value, reference.FindVariable("y")->value)) << text;
    for (const auto& constant : program.constants()) {
      ASSERT_TRUE(Same(constant->value, reference.FindConstant(constant->text)->value)) << text;
    }
  }
  // Both ways of running must have been exercised.
  EXPECT_GT(in_blocks, 20);
  EXPECT_GT(by_record, 10);
}

}  // namespace
}  // namespace tavlin
