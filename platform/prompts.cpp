/*
 * Answers prompts without a user, from a script or with the first button, and thins out floods of
 * messages. GatheringPrompter passes prompts to its target until its limit is reached, then holds
 * back plain messages until Finish, which the destructor also calls; the target must therefore
 * outlive it.
 */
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

GatheringPrompter::GatheringPrompter(Prompter& target, std::string more, size_t shown)
    : target_(target), more_(std::move(more)), shown_limit_(shown) {}

GatheringPrompter::~GatheringPrompter() { Finish(); }

PromptAnswer GatheringPrompter::Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) {
  // Only boxes with OK alone use up the limit; a question needs a real answer, so it goes through
  // even after that.
  if (buttons != PromptButtons::Ok || shown_ < shown_limit_) {
    if (buttons == PromptButtons::Ok) ++shown_;
    return target_.Ask(text, buttons, icon);
  }
  ++held_back_;
  held_icon_ = icon;
  held_text_ = text;
  return PromptAnswer::Ok;
}

void GatheringPrompter::Finish() {
  if (held_back_ == 0) return;
  // A single message held back is shown itself: a summary would be no shorter.
  const std::string summary =
      held_back_ == 1 ? held_text_ : "... and " + CountWithSeparators(held_back_) + " more " + more_ + ".";
  // Cleared before asking, so a second Finish, such as the destructor's, shows nothing.
  held_back_ = 0;
  target_.Ask(summary, PromptButtons::Ok, held_icon_);
}

std::string CountWithSeparators(size_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so an insertion does not shift the places still to come: "1234567",
  // "1234,567", "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

PromptAnswer SilentPrompter::Ask(std::string_view, PromptButtons buttons, PromptIcon) { return FirstButtonOf(buttons); }

}  // namespace tavlin
