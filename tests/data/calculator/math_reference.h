#pragma once
// A literal implementation of the calculator's reduction passes, kept as the yardstick for
// the compiled form: every run copies the statement's tokens and reduces the copies pass by
// pass, reading and storing named values through an ordered lookup list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/calculator/math_token.h"

namespace tavlin::test {

class ReferenceLookup {
 public:
  void Append(CMathToken* value) { entries_.push_back(value); }
  // TokenValue: a name's value from the first entry of that name (0 when none), a number's value.
  double TokenValue(const CMathToken& token) const;
  // StoreVariable: the first entry of the token's name takes its value; a new one is appended.
  void StoreVariable(const CMathToken& token);

 private:
  std::vector<CMathToken*> entries_;
  std::vector<std::unique_ptr<CMathToken>> appended_;  // live until the lookup list dies
};

// EvaluateTokens over fresh copies of the tokens.
double ReferenceEvaluate(const std::vector<CMathToken>& tokens, ReferenceLookup& lookup);

class ReferenceProgram {
 public:
  ReferenceProgram();
  void Compile(std::string_view text);  // tokens come from CMathExp::Tokenize
  void SetVariable(std::string_view name, double value);
  // Runs every statement once; returns their values.
  std::vector<double> Execute();
  const CMathToken* FindVariable(std::string_view name) const;
  const CMathToken* FindConstant(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<CMathToken>> constants_;
  std::vector<std::unique_ptr<CMathToken>> variables_;
  std::vector<std::vector<CMathToken>> statements_;
};

}  // namespace tavlin::test
