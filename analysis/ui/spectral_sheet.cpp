/*
 * Builds the two-page spectral analysis dialog, one page for dynamic spectra and one for wave
 * parameters, and checks its input before closing. The constructor fills the trace tree and calls
 * DynamicPage and WavePage, which create the controls that Request reads later. Request starts
 * from a copy of the incoming request and overwrites what the controls cover, so other settings
 * pass through unchanged. On OK, accept runs two checks on that request; a failed one warns
 * through the prompter and keeps the dialog open with its entries intact.
 */
#include "analysis/ui/spectral_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/ui/dialog_parts.h"
#include "analysis/ui/trace_pick_tree.h"
#include "platform/prompts.h"
#include "platform/qt/dialog_buttons.h"

namespace tavlin {

namespace {

QDoubleSpinBox* FrequencySpin(double value) {
  auto* spin = new QDoubleSpinBox;
  spin->setRange(-32767, 32767);
  spin->setDecimals(4);
  spin->setValue(value);
  spin->setEnabled(false);
  return spin;
}

// The text when the list holds it exactly, else empty.
std::string Listed(const std::vector<std::string>& names, const std::string& text) {
  return std::find(names.begin(), names.end(), text) != names.end() ? text : std::string();
}

}  // namespace

CSpectralSheet::CSpectralSheet(const std::vector<CTavlinPanel*>& panels, const SpectralSheetSetup& setup,
                               Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), initial_(setup.request), pages_(new QTabWidget), tree_(new TracePickTree) {
  setWindowTitle("Spectral Analysis");
  tree_->Fill(panels, prompter);
  pages_->addTab(DynamicPage(setup), "Dynamic Sprectra");
  // accept selects this page by index 1, so it has to stay the second tab.
  pages_->addTab(WavePage(setup), "Waves");
  auto* buttons = OkCancelButtons(*this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
}

QWidget* CSpectralSheet::DynamicPage(const SpectralSheetSetup& setup) {
  const SpectralRequest& r = setup.request;
  // NewSpin clamps the incoming values, so a shift of 0 shows as 1 and 50000 points show as 32767;
  // Request then returns the clamped number.
  points_ = NewSpin(1, 32767, r.spectra.points);
  shift_ = NewSpin(1, 32767, r.spectra.shift);
  average_ = NewSpin(1, 32767, r.spectra.runningAverage);
  includeSource_ = new QCheckBox("Include trace of original data above spectragram.");
  includeSource_->setChecked(r.includeSource);
  markerOnly_ = new QCheckBox("Perform operation on selected marker only.");
  markerOnly_->setEnabled(setup.hasMarker);
  // The opening state comes from setup.hasMarker and not from the request's own markerOnly.
  // Without a marker the box is clear and disabled, so Request gives false.
  markerOnly_->setChecked(setup.hasMarker);
  auto* outputBox = new QGroupBox("Create panels for:");
  auto* outputLayout = new QVBoxLayout(outputBox);
  const char* labels[4] = {"Power", "Amplitude", "Phase", "Power Density"};
  // The order has to match the labels above and the indices 0 to 3 in Request.
  const bool on[4] = {r.spectra.power, r.spectra.amplitude, r.spectra.phase, r.spectra.powerDensity};
  for (int i = 0; i < 4; ++i) {
    outputs_[i] = new QCheckBox(labels[i]);
    outputs_[i]->setChecked(on[i]);
    outputLayout->addWidget(outputs_[i]);
  }
  keep_ = new QCheckBox("Keep frequencies between:");
  low_ = FrequencySpin(r.lowFrequency);
  high_ = FrequencySpin(r.highFrequency);
  connect(keep_, &QCheckBox::toggled, low_, &QWidget::setEnabled);
  connect(keep_, &QCheckBox::toggled, high_, &QWidget::setEnabled);
  // Checked only after both connections exist, so that a true value enables the two frequency
  // boxes. A false value changes nothing and sends no signal, which suits their disabled start.
  keep_->setChecked(r.keepFrequencies);
  positive_ = new QCheckBox("Keep phase between 0 and 360.");
  positive_->setChecked(r.spectra.keepPhasePositive);
  clip_ = new QCheckBox("Set range for all panels same as spectra.");
  clip_->setChecked(r.clip);

  auto* numbers = new QGridLayout;
  numbers->addWidget(new QLabel("# points per FFT:"), 0, 0);
  numbers->addWidget(points_, 0, 1);
  numbers->addWidget(new QLabel("Shift between FFT's:"), 1, 0);
  numbers->addWidget(shift_, 1, 1);
  numbers->addWidget(new QLabel("Running Average:"), 2, 0);
  numbers->addWidget(average_, 2, 1);
  auto* frequencies = new QHBoxLayout;
  frequencies->addWidget(low_);
  frequencies->addWidget(new QLabel("and"));
  frequencies->addWidget(high_);

  auto* right = new QVBoxLayout;
  right->addLayout(numbers);
  right->addWidget(includeSource_);
  right->addWidget(markerOnly_);
  right->addWidget(outputBox);
  right->addWidget(keep_);
  right->addLayout(frequencies);
  right->addWidget(positive_);
  right->addWidget(clip_);
  right->addWidget(new QLabel(QString::fromStdString(SpectralPointsNote(setup.points))));
  right->addStretch();
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Traces:"));
  left->addWidget(tree_);
  auto* page = new QWidget;
  auto* columns = new QHBoxLayout(page);
  columns->addLayout(left);
  columns->addLayout(right);
  return page;
}

QWidget* CSpectralSheet::WavePage(const SpectralSheetSetup& setup) {
  const SpectralRequest& r = setup.request;
  auto* page = new QWidget;
  auto* form = new QFormLayout;
  const char* labels[4] = {"Time:", "X:", "Y:", "Z:"};
  // Component names that the field list does not hold are blanked, while the time name is kept as
  // given. For example, an xName of "Bx" with only "By" and "Bz" listed leaves the X combo empty.
  const std::string texts[4] = {r.timeName, Listed(setup.fieldNames, r.xName), Listed(setup.fieldNames, r.yName),
                                Listed(setup.fieldNames, r.zName)};
  for (int i = 0; i < 4; ++i) {
    components_[i] = NamesCombo(setup.fieldNames, texts[i]);
    form->addRow(labels[i], components_[i]);
  }
  form->addRow("From:", new QLabel(QString::fromStdString(setup.from)));
  form->addRow("To:", new QLabel(QString::fromStdString(setup.to)));
  auto* outputs = new QGridLayout;
  const char* waveLabels[3] = {"% Polarization", "Coherence", "Ellipticity"};
  const std::string names[3] = {r.polarizationName, r.coherenceName, r.ellipticityName};
  const bool on[3] = {r.polarization, r.coherence, r.ellipticity};
  for (int i = 0; i < 3; ++i) {
    waves_[i] = new QCheckBox(waveLabels[i]);
    waveNames_[i] = new QLineEdit(QString::fromStdString(names[i]));
    connect(waves_[i], &QCheckBox::toggled, waveNames_[i], &QWidget::setEnabled);
    waves_[i]->setChecked(on[i]);
    // Needed for outputs that start off: setting an unchecked box to false emits no toggled
    // signal, and a new line edit is enabled.
    waveNames_[i]->setEnabled(on[i]);
    outputs->addWidget(waves_[i], i, 0);
    outputs->addWidget(waveNames_[i], i, 1);
  }
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addLayout(outputs);
  layout->addStretch();
  return page;
}

SpectralRequest CSpectralSheet::Request() const {
  // Starting from the copy keeps request members that have no control on either page.
  SpectralRequest r = initial_;
  r.traces = tree_->PickedTraces();
  r.spectra.points = points_->value();
  r.spectra.shift = shift_->value();
  r.spectra.runningAverage = average_->value();
  r.spectra.power = outputs_[0]->isChecked();
  r.spectra.amplitude = outputs_[1]->isChecked();
  r.spectra.phase = outputs_[2]->isChecked();
  r.spectra.powerDensity = outputs_[3]->isChecked();
  r.spectra.keepPhasePositive = positive_->isChecked();
  r.includeSource = includeSource_->isChecked();
  r.markerOnly = markerOnly_->isChecked();
  r.keepFrequencies = keep_->isChecked();
  // Both limits are read even when the keep box is off and they are disabled, so keepFrequencies
  // tells whether they count.
  r.lowFrequency = low_->value();
  r.highFrequency = high_->value();
  r.clip = clip_->isChecked();
  // The order follows the labels in WavePage: time, X, Y, Z. The two arrays for the wave outputs
  // below depend on that page's order in the same way.
  std::string* components[4] = {&r.timeName, &r.xName, &r.yName, &r.zName};
  for (int i = 0; i < 4; ++i) *components[i] = components_[i]->currentText().toStdString();
  bool* waves[3] = {&r.polarization, &r.coherence, &r.ellipticity};
  std::string* names[3] = {&r.polarizationName, &r.coherenceName, &r.ellipticityName};
  for (int i = 0; i < 3; ++i) {
    *waves[i] = waves_[i]->isChecked();
    *names[i] = waveNames_[i]->text().toStdString();
  }
  return r;
}

// Both checks use one snapshot of the controls. They return an empty string when there is nothing
// to report, and the frequencies come first, so a second problem is shown only after the first is
// corrected and OK is pressed again.
void CSpectralSheet::accept() {
  const SpectralRequest r = Request();
  // The keep flag is passed along with the limits, so the check can take into account whether they
  // are in use.
  const std::string reversed = CheckKeptFrequencies(r.keepFrequencies, r.lowFrequency, r.highFrequency);
  if (!reversed.empty()) {
    prompter_.Warn(reversed);
    return;
  }
  const std::string missing = MissingWaveFields(r);
  if (!missing.empty()) {
    prompter_.Warn(missing);
    // Brings the Waves page forward, since the fields named in the warning may be on a hidden tab.
    pages_->setCurrentIndex(1);
    return;
  }
  QDialog::accept();
}

}  // namespace tavlin
