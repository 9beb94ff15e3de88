#pragma once
// The marker wizard: scans a field for stretches of records where a condition holds (and,
// optionally, a second field's condition too) and sets a marker over each stretch that
// lasts longer than a minimum span. See docs/marker-wizard.md.
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class CTavlinDoc;
class CTavlinField;
class CTavlinPanel;
class Progress;

// The wizard's relation texts, in the order of their codes 0..4.
inline constexpr const char* kMarkerRelations[] = {">", ">=", "<", "<=", "~"};
// The code of a relation text; -1 for none.
int MarkerRelationCode(std::string_view text);
// Whether two consecutive values satisfy the relation with the level: neither is the
// undefined value, and one of them lies on the relation's side (">", ">=", "<", "<="), or
// the pair crosses the level ("~").
bool PairSatisfies(double a, double b, int relation, double level);

struct MarkerCondition {
  const CTavlinField* field = nullptr;
  int relation = 0;
  double level = 0;
};

struct MarkerRun {
  double start = 0, end = 0;
};

// The runs of records where the condition (and the second, when given) holds, as X values
// from the run's first record to the record where it stopped. Only the records that the
// X field and every condition field all hold are scanned.
std::vector<MarkerRun> ScanMarkerRuns(const CTavlinField& x, const MarkerCondition& condition,
                                      const MarkerCondition* second, Progress& progress);

// What the wizard dialog hands over.
struct MarkerWizardRequest {
  std::string xField;
  std::string yField;
  std::string relation = ">";
  double level = 0;
  bool useSecond = false;
  std::string secondField;
  std::string secondRelation;
  double secondLevel = 0;
  double minimumSpan = 0;
  std::string label;
  std::string regionColor = "light gray";
  std::string lineColor = "black";
  int lineStyle = 0;
  bool allPanels = true;
};

// Runs the scan under the progress window and adds a marker for every run longer than the
// minimum span, to every panel (the first copy labelled) or to the current panel. The
// number of runs that made markers.
int RunMarkerWizard(CTavlinDoc& doc, CTavlinPanel* current, const MarkerWizardRequest& request, Progress& progress);

}  // namespace tavlin
