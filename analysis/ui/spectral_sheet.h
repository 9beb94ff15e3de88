#pragma once
// "Spectral Analysis": the "Dynamic Sprectra" page (picked traces, points, shift, outputs,
// kept frequencies, clip) and the "Waves" page (the time and component fields and the wave
// outputs with their field names). OK refuses reversed frequencies and missing wave fields.
#include <QDialog>
#include <string>
#include <vector>

#include "app/commands/spectral_command.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace tavlin {

class Prompter;
class TracePickTree;

// What the command hands the sheet besides the panels.
struct SpectralSheetSetup {
  SpectralRequest request;              // initial values (settings already loaded)
  std::vector<std::string> fieldNames;  // every field of the document
  bool hasMarker = false;
  int64_t points = 0;  // records in the range, for the note
  std::string from, to;
};

class CSpectralSheet : public QDialog {
  Q_OBJECT
 public:
  CSpectralSheet(const std::vector<CTavlinPanel*>& panels, const SpectralSheetSetup& setup, Prompter& prompter,
                 QWidget* parent = nullptr);

  // The values as the pages hold them, with the picked traces.
  SpectralRequest Request() const;
  void accept() override;

  QTabWidget* Pages() const { return pages_; }
  TracePickTree* Tree() const { return tree_; }
  QSpinBox* Points() const { return points_; }
  QSpinBox* Shift() const { return shift_; }
  QCheckBox* MarkerOnly() const { return markerOnly_; }
  QCheckBox* Output(int index) const { return outputs_[index]; }  // Power, Amplitude, Phase, Power Density
  QCheckBox* KeepFrequencies() const { return keep_; }
  QDoubleSpinBox* Low() const { return low_; }
  QDoubleSpinBox* High() const { return high_; }
  QComboBox* Component(int index) const { return components_[index]; }  // Time, X, Y, Z
  QCheckBox* Wave(int index) const { return waves_[index]; }            // % Polarization, Coherence, Ellipticity
  QLineEdit* WaveName(int index) const { return waveNames_[index]; }

 private:
  QWidget* DynamicPage(const SpectralSheetSetup& setup);
  QWidget* WavePage(const SpectralSheetSetup& setup);

  Prompter& prompter_;
  SpectralRequest initial_;
  QTabWidget* pages_;
  TracePickTree* tree_;
  QSpinBox* points_;
  QSpinBox* shift_;
  QSpinBox* average_;
  QCheckBox* includeSource_;
  QCheckBox* markerOnly_;
  QCheckBox* outputs_[4];
  QCheckBox* keep_;
  QDoubleSpinBox* low_;
  QDoubleSpinBox* high_;
  QCheckBox* positive_;
  QCheckBox* clip_;
  QComboBox* components_[4];
  QCheckBox* waves_[3];
  QLineEdit* waveNames_[3];
};

}  // namespace tavlin
