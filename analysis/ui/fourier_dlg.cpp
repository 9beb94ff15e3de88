/*
 * Builds the FFT options dialog, with a small painted preview of the chosen window, and gathers
 * the settings into a FourierRequest. The output boxes live in outputs_ in the order of
 * kOutputLabels; Output finds one by its text, while FollowComponents and Request use fixed
 * positions. Toggling an output runs FollowComponents, which keeps the real and imaginary parts
 * apart from the other outputs. The window's button id is both the value put in the request and
 * the one the preview passes to WindowWeight, so clicking a window only has to trigger a repaint.
 */
#include "analysis/ui/fourier_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/spectra.h"
#include "analysis/ui/dialog_parts.h"
#include "analysis/ui/trace_pick_tree.h"

namespace tavlin {

namespace {

// The positions matter: FollowComponents treats entries 0 and 1 as the components, and Request
// maps each index to one option, so a reordered or inserted label needs changes in both.
constexpr const char* kOutputLabels[] = {"Real component.", "Imaginary component.", "Amplitude",        "Phase",
                                         "Power",           "Power Density",        "Amplitude Density"};
// The index becomes the button id and is passed to WindowWeight, so the order has to match the
// kinds it takes. The preview also relies on 0 being the rectangle.
constexpr const char* kWindowLabels[] = {"Rectangular", "Bartlett", "Blackman", "Hamming", "Hanning"};
constexpr int kPreviewPoints = 200;

// The "Graph" preview: the window's weights across the width, 2.5 to the full height; the
// rectangle a straight line at mid height.
class WindowPreview : public QWidget {
 public:
  // Only a reference to the group is kept, so the group has to exist whenever this widget paints.
  WindowPreview(const QButtonGroup& windows, QWidget* parent) : QWidget(parent), windows_(windows) {
    setMinimumSize(120, 60);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // drawRect puts its right and bottom lines one pixel beyond the given size, so the rectangle
    // is shrunk by one to keep them inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const double w = width(), h = height();
    QPolygonF curve;
    for (int i = 0; i < kPreviewPoints; ++i) {
      const double weight = WindowWeight(windows_.checkedId(), kPreviewPoints, i);
      // Point 0 lands on x = 0 and point 199 on x = w - 1. With h = 60, a weight of 1 gives y = 60
      // - 24 = 36 and a weight of 0 gives y = 60, the bottom.
      curve << QPointF(i * (w - 1) / (kPreviewPoints - 1), windows_.checkedId() == 0 ? h / 2 : h - weight * h / 2.5);
    }
    painter.drawPolyline(curve);
  }

 private:
  const QButtonGroup& windows_;
};

}  // namespace

// The record count is clamped before it is narrowed to int: 0 gives a spin range of 1 to 1, and
// 5000000000 gives 2147483647 instead of a wrapped value.
CFourierDlg::CFourierDlg(const std::vector<CTavlinPanel*>& panels, int64_t points, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      tree_(new TracePickTree),
      points_(NewSpin(1, static_cast<int>(std::clamp<int64_t>(points, 1, 0x7fffffff)),
                      static_cast<int>(std::clamp<int64_t>(points, 1, 0x7fffffff)))),
      useEvery_(new QCheckBox("Use every")),
      step_(NewSpin(1, 10000, 1)),
      positive_(new QCheckBox("Keep phase between 0 and 360")),
      separate_(new QCheckBox("Place each trace in a seperate panel.")),
      windows_(new QButtonGroup(this)),
      average_(NewSpin(1, 32767, 1)) {
  setWindowTitle("FFT Options");
  tree_->Fill(panels, prompter);
  // useEvery_ starts unchecked and so sends no toggled signal that would disable the step; from
  // here on the connection keeps the two in line.
  step_->setEnabled(false);
  connect(useEvery_, &QCheckBox::toggled, step_, &QSpinBox::setEnabled);

  auto* outputs = new QGroupBox("Output");
  auto* outputLayout = new QVBoxLayout(outputs);
  for (const char* label : kOutputLabels) {
    outputs_.push_back(new QCheckBox(label));
    outputLayout->addWidget(outputs_.back());
    connect(outputs_.back(), &QCheckBox::toggled, this, [this] { FollowComponents(); });
  }
  // The defaults wait until the loop has made all the boxes: setChecked runs FollowComponents at
  // once, and that reads outputs_[0] and outputs_[1].
  Output("Amplitude")->setChecked(true);
  Output("Phase")->setChecked(true);
  outputLayout->addWidget(positive_);
  outputLayout->addWidget(new QLabel("Note: You can not output real and imaginary components with other components."));

  auto* windowBox = new QGroupBox("Window");
  auto* windowLayout = new QVBoxLayout(windowBox);
  for (int kind = 0; kind < 5; ++kind) {
    auto* button = new QRadioButton(kWindowLabels[kind]);
    windows_->addButton(button, kind);
    windowLayout->addWidget(button);
  }
  windows_->button(0)->setChecked(true);
  preview_ = new WindowPreview(*windows_, windowBox);
  windowLayout->addWidget(preview_);
  // QWidget::update is overloaded; qOverload<> picks the form without arguments, and the clicked
  // id is dropped because paintEvent asks the group itself.
  connect(windows_, &QButtonGroup::idClicked, preview_, qOverload<>(&QWidget::update));

  auto* numbers = new QGridLayout;
  numbers->addWidget(new QLabel("Points in FFT:"), 0, 0);
  numbers->addWidget(points_, 0, 1);
  numbers->addWidget(useEvery_, 1, 0);
  numbers->addWidget(step_, 1, 1);
  numbers->addWidget(new QLabel("point"), 1, 2);
  numbers->addWidget(new QLabel("Running Average:"), 2, 0);
  numbers->addWidget(average_, 2, 1);
  numbers->addWidget(new QLabel("point"), 2, 2);

  auto* right = new QVBoxLayout;
  right->addLayout(numbers);
  right->addWidget(outputs);
  right->addWidget(windowBox);
  LayOutPickDialog(*this, tree_, separate_, right);
}

// The label has to match in full, including its full stop: "Phase" finds a box, but "Real
// component" gives nullptr.
QCheckBox* CFourierDlg::Output(const char* label) const {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    if (std::string_view(kOutputLabels[i]) == label) return outputs_[i];
  }
  return nullptr;
}

// Real or imaginary exclude the five other outputs.
void CFourierDlg::FollowComponents() {
  const bool components = outputs_[0]->isChecked() || outputs_[1]->isChecked();
  for (size_t i = 2; i < outputs_.size(); ++i) {
    // Unchecking a box emits toggled and re-enters this method. The inner call sees the same
    // components value, and a box that is already clear emits nothing, so the nesting ends.
    // Cleared boxes are enabled again later but do not get their marks back.
    if (components) outputs_[i]->setChecked(false);
    outputs_[i]->setEnabled(!components);
  }
}

FourierRequest CFourierDlg::Request() const {
  FourierRequest request;
  request.traces = tree_->PickedTraces();
  request.pointsInFft = points_->value();
  request.separatePanels = separate_->isChecked();
  FourierOptions& o = request.options;
  o.real = outputs_[0]->isChecked();
  o.imaginary = outputs_[1]->isChecked();
  o.amplitude = outputs_[2]->isChecked();
  o.phase = outputs_[3]->isChecked();
  o.power = outputs_[4]->isChecked();
  o.powerDensity = outputs_[5]->isChecked();
  o.amplitudeDensity = outputs_[6]->isChecked();
  o.keepPhasePositive = positive_->isChecked();
  o.window = windows_->checkedId();
  o.runningAverage = average_->value();
  // A step of 5 left in the disabled spin box still gives 1 here.
  o.step = useEvery_->isChecked() ? step_->value() : 1;
  return request;
}

}  // namespace tavlin
