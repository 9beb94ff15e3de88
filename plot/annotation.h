#pragma once
// Annotation styles: the 49 codes that say how an axis value is written as a label, their
// keywords, and the placement words of marker titles.
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompts.h"

namespace tavlin {

constexpr int kAnnotationStyleCount = 49;
constexpr int kAnnotationStyleInteger = 14;  // "d"

// Whether the code writes a date or time of day (0..13, 35..43, 45..48).
bool IsTimeAnnotationStyle(int style);
// The keyword of a code; a code without one shows "Annotation style not recognized" and
// gives "".
std::string AnnotationStyleKeyword(int style, Prompter& prompter);
// The code of the keyword that starts the text (up to its first blank); an unknown one
// shows "Annotation format not recognized: " with the text and gives 14.
int ParseAnnotationStyle(std::string_view text, Prompter& prompter);
// The items of the style lists of the dialogs, time styles or number styles.
const std::vector<std::string>& AnnotationStyleComboItems(bool timeStyles);
// The label of a value: a time (seconds since 1966) for time styles, else a number;
// "N/A" for a number code without a format. signSpace gives positive numbers a blank.
std::string FormatAnnotation(double value, int style, bool signSpace = false);
// Height fraction 0..1 of a marker title's placement word ("TOP" ... "BOTTOM").
double MarkerTitlePlacement(std::string_view word);

}  // namespace tavlin
