#pragma once
// Every message box of the program goes through this interface: the GUI shows a
// QMessageBox, tests answer from a script and check the exact text asked.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) = 0;

  // The common shapes of a message box.
  void Inform(std::string_view text) { Ask(text, PromptButtons::Ok, PromptIcon::Information); }
  void Warn(std::string_view text) { Ask(text, PromptButtons::Ok, PromptIcon::Warning); }
  void Error(std::string_view text) { Ask(text, PromptButtons::Ok, PromptIcon::Error); }
  bool AskYesNo(std::string_view text) {
    return Ask(text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
  }
  bool AskOkCancel(std::string_view text) {
    return Ask(text, PromptButtons::OkCancel, PromptIcon::Question) == PromptAnswer::Ok;
  }
};

// Answers from a queue and records every prompt. When the queue is empty it answers
// the first button of the box (OK or Yes), which is what a user pressing Enter does.
class ScriptedPrompter : public Prompter {
 public:
  struct Asked {
    std::string text;
    PromptButtons buttons;
    PromptIcon icon;
  };

  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override;

  void QueueAnswer(PromptAnswer answer) { answers_.push_back(answer); }
  const std::vector<Asked>& asked() const { return asked_; }
  std::vector<std::string> texts() const;
  size_t unusedAnswers() const { return answers_.size(); }
  void Clear() {
    asked_.clear();
    answers_.clear();
  }

 private:
  std::deque<PromptAnswer> answers_;
  std::vector<Asked> asked_;
};

// Answers every prompt with the first button and shows nothing (batch use).
class SilentPrompter : public Prompter {
 public:
  PromptAnswer Ask(std::string_view, PromptButtons buttons, PromptIcon) override;
};

PromptAnswer FirstButtonOf(PromptButtons buttons);

}  // namespace tavlin
