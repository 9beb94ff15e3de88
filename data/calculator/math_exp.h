#pragma once
// One statement of a calculator program: its text, its tokens, and its value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/calculator/math_code.h"
#include "data/calculator/math_token.h"
#include "data/calculator/math_values.h"

namespace tavlin {

class CMathExp {
 public:
  // Replaces the statement by the tokens of the text; returns 1.
  int Tokenize(std::string_view text);
  void Clear();

  // The statement's value, reading and assigning named values through `values`. A name that
  // `values` does not hold reads 0 until the statement assigns it; such assignments are kept
  // only while the statement runs.
  double Evaluate(MathValueSource& values);

  const std::string& text() const { return text_; }
  const std::vector<CMathToken>& tokens() const { return tokens_; }

 private:
  // Classifies gathered text as a name, function or number token and appends it.
  void AddToken(std::string_view text, bool quoted);

  std::string text_;
  std::vector<CMathToken> tokens_;
  std::optional<MathCode> code_;  // compiled on the first Evaluate
};

}  // namespace tavlin
