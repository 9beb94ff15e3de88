#pragma once
// The correlation command: the part of a source field inside the current marker slid along
// other fields (or itself), the Pearson coefficient at each shift kept as a new field of the
// other field's data set, optionally plotted in a new panel.
#include <string>
#include <vector>

#include "app/commands/fourier_command.h"

namespace tavlin {

struct CorrelationRequest {
  std::string source;               // a Y data name of the current panel's traces
  std::vector<std::string> others;  // qualified field names
  std::string prefix = "cor-";
  int shift = 1;
  double upper = 0.9, lower = -0.9;
  bool addPanel = false;
};

// The Y data names of the panel's first four traces, offered as sources.
std::vector<std::string> CorrelationSources(const CTavlinPanel& panel);
// Every field of every data set, by qualified name, in order.
std::vector<std::string> CorrelationCandidates(const CTavlinDoc& doc);

// Failed (after a message) without a marker or a source trace; fields whose values are not
// there are passed over. Each field is correlated under the document's progress window;
// Cancel takes back what this call added and returns Cancelled.
CommandOutcome CorrelateFields(CTavlinDoc& doc, CTavlinPanel& currentPanel, const CTavlinMarker* marker,
                               const CorrelationRequest& request);

}  // namespace tavlin
