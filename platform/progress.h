#pragma once
// The engine side of the progress window that long operations report to: a status
// line, a bar with a range and position, and a cancel check that keeps the GUI alive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void SetStatus(std::string_view text) = 0;
  // The window's caption ("Downloading file 2 of 5"); windowless progress ignores it.
  virtual void SetTitle(std::string_view) {}
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetStep(int step) = 0;
  virtual int SetPos(int position) = 0;  // returns the previous position
  virtual int StepIt() = 0;              // returns the previous position
  // True once per press of Cancel; the flag is cleared by reading it.
  virtual bool CheckCancel() = 0;
  // Keeps the window painted and answering while the operation waits for work done on
  // other threads; a press of Cancel stays for the next CheckCancel.
  virtual void KeepResponsive() {}
};

// Percent text of a position: whole percent, 100 only at the upper bound itself,
// beyond it the percentage wraps modulo 100. An empty range has no percentage (0).
int ProgressPercent(int position, int lower, int upper);

// Shows nothing, never cancels.
class NullProgress : public Progress {
 public:
  void SetStatus(std::string_view) override {}
  void SetRange(int, int) override {}
  void SetStep(int) override {}
  int SetPos(int position) override;
  int StepIt() override;
  bool CheckCancel() override { return false; }

 private:
  int position_ = 0;
};

// Records what it is told; reports Cancel at the N-th cancel check (1-based), for tests.
class HeadlessProgress : public Progress {
 public:
  void SetStatus(std::string_view text) override { statuses_.emplace_back(text); }
  void SetTitle(std::string_view text) override { titles_.emplace_back(text); }
  void SetRange(int lower, int upper) override {
    lower_ = lower;
    upper_ = upper;
  }
  void SetStep(int step) override { step_ = step; }
  int SetPos(int position) override;
  int StepIt() override;
  bool CheckCancel() override;

  void CancelAtCheck(int64_t check) { cancelAt_ = check; }
  const std::vector<std::string>& statuses() const { return statuses_; }
  const std::vector<std::string>& titles() const { return titles_; }
  int position() const { return position_; }
  int lower() const { return lower_; }
  int upper() const { return upper_; }
  int64_t checks() const { return checks_; }

 private:
  std::vector<std::string> statuses_;
  std::vector<std::string> titles_;
  int lower_ = 0, upper_ = 100, step_ = 1, position_ = 0;
  int64_t checks_ = 0;
  int64_t cancelAt_ = -1;
};

}  // namespace tavlin
