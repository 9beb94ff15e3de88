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

// Gathers the messages of one read, so that a damaged file does not bring a box per bad
// line: the first few messages (boxes with OK alone) go through as they come, the rest are
// only counted, and Finish (or the end of the gatherer) shows one summary such as
// "... and 9,997 more lines could not be read." Questions always go through.
class GatheringPrompter : public Prompter {
 public:
  static constexpr size_t kShownMessages = 3;

  // `more` ends the summary: "lines could not be read" gives the text above.
  explicit GatheringPrompter(Prompter& target, std::string more = "lines could not be read",
                             size_t shown = kShownMessages);
  ~GatheringPrompter() override;
  GatheringPrompter(const GatheringPrompter&) = delete;
  GatheringPrompter& operator=(const GatheringPrompter&) = delete;

  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override;
  // Shows the summary of the messages held back, once.
  void Finish();
  size_t held_back() const { return held_back_; }

 private:
  Prompter& target_;
  std::string more_;
  size_t shown_limit_;
  size_t shown_ = 0;
  size_t held_back_ = 0;
  PromptIcon held_icon_ = PromptIcon::Warning;
  std::string held_text_;
};

// A count with a comma between groups of three digits ("9,997").
std::string CountWithSeparators(size_t count);

}  // namespace tavlin
