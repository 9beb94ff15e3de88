#pragma once
// What the preferences sheet edits and what its OK commits: the copy it works on is the
// whole settings block; OK copies back the settings the sheet shows, all but the epoch
// name, which has no place to go.
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/app_settings.h"

namespace tavlin {

// The gutter width's range, and the label margins'.
inline constexpr int kMaxGutterWidth = 500;
inline constexpr int kMaxLabelMargin = 2048;
inline constexpr int kMaxSpinThickness = 2048;
inline constexpr int kMaxAsciiCount = 32767;

// Copies the settings the sheet edits from `edited` into `live`.
void CommitPreferences(const ApplicationSettings& edited, ApplicationSettings& live);

// The "Default Time Format" list: the time library's example texts in its order.
std::vector<std::string> TimeFormatChoices();
// The entry whose text equals the style exactly; the first entry when none does.
int TimeFormatChoiceIndex(std::string_view style);

// The fixed choices of the "Units" page.
const std::vector<std::string>& GapUnitChoices();
const std::vector<std::string>& EpochChoices();

}  // namespace tavlin
