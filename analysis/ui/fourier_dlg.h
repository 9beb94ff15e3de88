#pragma once
// "FFT Options": the picked traces, the number of points, the sampling step, the outputs,
// the window (with a preview of its shape) and the running-average width of the Fourier
// transform command.
#include <QDialog>
#include <vector>

#include "app/commands/fourier_command.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;

namespace tavlin {

class Prompter;
class TracePickTree;

class CFourierDlg : public QDialog {
  Q_OBJECT
 public:
  // points: the records of the range (below 1 counts as 1), the initial value and the top of
  // its spin range.
  CFourierDlg(const std::vector<CTavlinPanel*>& panels, int64_t points, Prompter& prompter, QWidget* parent = nullptr);

  // What the dialog holds: traces, points, step and outputs (the range is the caller's).
  FourierRequest Request() const;

  TracePickTree* Tree() const { return tree_; }
  QSpinBox* Points() const { return points_; }
  QCheckBox* UseEvery() const { return useEvery_; }
  QSpinBox* Step() const { return step_; }
  QCheckBox* Output(const char* label) const;
  QButtonGroup* Windows() const { return windows_; }
  QSpinBox* RunningAverage() const { return average_; }
  QCheckBox* KeepPhasePositive() const { return positive_; }
  QCheckBox* SeparatePanels() const { return separate_; }

 private:
  void FollowComponents();

  TracePickTree* tree_;
  QSpinBox* points_;
  QCheckBox* useEvery_;
  QSpinBox* step_;
  std::vector<QCheckBox*> outputs_;  // Real, Imaginary, Amplitude, Phase, Power, Power Density, Amplitude Density
  QCheckBox* positive_;
  QCheckBox* separate_;
  QButtonGroup* windows_;
  QSpinBox* average_;
  QWidget* preview_;
};

}  // namespace tavlin
