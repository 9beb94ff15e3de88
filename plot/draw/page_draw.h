#pragma once
// What the view does around the drawing of a page.
#include "platform/prompts.h"

namespace tavlin {

class CTavlinPage;

// Asks, once per trace, whether the highlight areas or marks that the last drawing held
// back at the limit of 100 should be drawn. True when the page must be drawn again.
// Never called from inside drawing.
bool AskHighlightLimits(CTavlinPage& page, Prompter& prompter);

}  // namespace tavlin
