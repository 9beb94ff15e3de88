#pragma once
// A progress window for code that makes its own (through a factory) while the test keeps
// the recorder: every call goes on to a HeadlessProgress the test owns.
#include <string_view>

#include "platform/progress.h"

namespace tavlin::test {

class ForwardingProgress : public Progress {
 public:
  explicit ForwardingProgress(HeadlessProgress& target) : target_(target) {}
  void SetStatus(std::string_view text) override { target_.SetStatus(text); }
  void SetTitle(std::string_view text) override { target_.SetTitle(text); }
  void SetRange(int lower, int upper) override { target_.SetRange(lower, upper); }
  void SetStep(int step) override { target_.SetStep(step); }
  int SetPos(int position) override { return target_.SetPos(position); }
  int StepIt() override { return target_.StepIt(); }
  bool CheckCancel() override { return target_.CheckCancel(); }
  void KeepResponsive() override { target_.KeepResponsive(); }

 private:
  HeadlessProgress& target_;
};

}  // namespace tavlin::test
