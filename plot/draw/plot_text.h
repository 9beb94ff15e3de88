#pragma once
// Small text helpers of the plot model.
#include <string>
#include <string_view>

#include "core/strutil/strutil.h"
#include "platform/device_context.h"

namespace tavlin {

// The text with its ASCII letters in lower case.
std::string LowerCaseAscii(std::string_view text);

// Units as the markup draws them: the positioning commands that data files write in
// units ("s!E-1!Ncm!E-2!N": "!E"/"!U" up, "!D"/"!I" down, "!N" back, "!!" an
// exclamation mark) become the markup's raise, lower and return codes, so that
// exponents are shown raised rather than as command letters.
std::string UnitsMarkup(std::string_view units);

// A name with its units in brackets ("V[km/s]"), as Y titles and colour-bar titles show
// it; the name alone when there are no units.
std::string NameWithUnits(std::string_view name, std::string_view units);

// The marked-up text when it measures no more than `length` along its lines in the
// selected font; otherwise its longest head, cut between characters (never inside a
// markup code), followed by "...", that does; "..." alone when no head does.
std::string ElideRichText(DeviceContext& dc, std::string_view text, int length);

}  // namespace tavlin
