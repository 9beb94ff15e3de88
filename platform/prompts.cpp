#include "platform/prompts.h"

namespace tavlin {

PromptAnswer FirstButtonOf(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
    case PromptButtons::RetryCancel: return PromptAnswer::Retry;
    default: return PromptAnswer::Ok;
  }
}

PromptAnswer ScriptedPrompter::Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) {
  asked_.push_back(Asked{std::string(text), buttons, icon});
  if (answers_.empty()) return FirstButtonOf(buttons);
  PromptAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> ScriptedPrompter::texts() const {
  std::vector<std::string> result;
  result.reserve(asked_.size());
  for (const auto& prompt : asked_) result.push_back(prompt.text);
  return result;
}

PromptAnswer SilentPrompter::Ask(std::string_view, PromptButtons buttons, PromptIcon) { return FirstButtonOf(buttons); }

}  // namespace tavlin
