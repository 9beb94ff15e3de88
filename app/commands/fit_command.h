#pragma once
// The fit command: for every picked trace of the chosen panels, a smooth model of its Y
// field (running average, polynomial, tapered line or Gaussian smoothing) as a new field of
// the same data set, optionally with the perturbation (data minus model), and a trace of it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/fourier_command.h"

namespace tavlin {

enum class FitMethod { RunningAverage = 0, Polynomial = 1, Taper = 2, Gaussian = 3 };

struct FitRequest {
  FitMethod method = FitMethod::RunningAverage;
  bool movingWindow = true;
  int window = 60;
  int degree = 3;  // the polynomial's degree; the Gaussian's sigma
  bool addToPanel = true;
  bool showParameters = false;
  bool perturbation = false;
  bool saveCoefficients = false;
};

// The label of the method's fields ("Avg", "Poly", "Taper", "Gaussian").
const char* FitFieldLabel(FitMethod method);

// The file the coefficients of a moving-window polynomial go to: nothing when the user
// cancels the save dialog.
using CoefficientsFileChooser = std::function<std::optional<std::string>()>;

// Fits the picked traces of the panels (the traces added on the way are not visited). A
// refused model, or new fields that memory cannot hold, is shown and ends that panel.
// Cancel (in the polynomial fit, and between traces) takes back everything this call added,
// gives the panels the traces it replaced and returns Cancelled.
CommandOutcome FitTraces(CTavlinDoc& doc, const std::vector<CTavlinPanel*>& panels, const FitRequest& request,
                         const CoefficientsFileChooser& chooseFile, Progress& progress);

}  // namespace tavlin
