#pragma once
// Message boxes in a fuzz run: a user sees every one, so a damaged input may bring a few
// but never a flood. The prompter answers as the silent one does, counts the boxes of one
// step (discovery, a load, a reload) and stops the run, as a crash, at one too many.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/prompts.h"

namespace tavlin::fuzz {

class CountingPrompter : public Prompter {
 public:
  // The most boxes of one step: a reader's bad-record warnings up to their limit (5), the
  // two limit messages and one more.
  static constexpr int kMostBoxes = 8;

  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon) override {
    if (++boxes_ > kMostBoxes) {
      std::fprintf(stderr, "more than %d message boxes in one step; the last: %s\n", kMostBoxes,
                   std::string(text).c_str());
      std::abort();
    }
    return silent_.Ask(text, buttons, icon);
  }
  void NextStep() { boxes_ = 0; }

 private:
  SilentPrompter silent_;
  int boxes_ = 0;
};

}  // namespace tavlin::fuzz
