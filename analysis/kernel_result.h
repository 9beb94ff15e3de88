#pragma once
// What a kernel that can refuse hands back: the new values, or none and the message that
// says why (empty when there is nothing to say).
#include <string>
#include <vector>

namespace tavlin {

struct KernelResult {
  std::vector<double> values;
  std::string message;

  bool Refused() const { return values.empty(); }
  static KernelResult Refusal(std::string text) { return {{}, std::move(text)}; }
};

// The message for a time column that cannot give a time step.
inline constexpr const char* kTimeStepMessage =
    "The data need at least two records with increasing times to find a time step.";

}  // namespace tavlin
