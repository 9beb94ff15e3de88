/*
 * Moves edited preferences into the running program's settings and supplies the choice lists they
 * are picked from. The commit goes field by field from one settings block to another, so whatever
 * it does not name keeps its live value. The time format list is rebuilt from the time library on
 * each call, and the index lookup searches that same list, so an index fits the list as shown.
 */
#include "app/settings/preferences.h"

#include "core/time/time_lib.h"

namespace tavlin {

// A new setting on the sheet needs its own line here, or its edit is dropped; barState and
// placementStored, for instance, stay as `live` has them.
void CommitPreferences(const ApplicationSettings& edited, ApplicationSettings& live) {
  const COptions& from = edited.options;
  COptions& to = live.options;
  // Save
  to.DeleteOriginal = from.DeleteOriginal;
  to.SaveRelPaths = from.SaveRelPaths;
  to.SavePosition = from.SavePosition;
  // General
  to.DefaultFFType = from.DefaultFFType;
  to.DefaultGutterWidth = from.DefaultGutterWidth;
  to.DefaultDisplayGutter = from.DefaultDisplayGutter;
  to.DefaultAltGutter = from.DefaultAltGutter;
  to.DefaultEvenPage = from.DefaultEvenPage;
  to.DefaultYLabelMargin = from.DefaultYLabelMargin;
  to.DefaultXLabelMargin = from.DefaultXLabelMargin;
  to.DefaultPanelThickness = from.DefaultPanelThickness;
  to.DefaultProportional = from.DefaultProportional;
  // ASCII Data
  to.FieldDelim = from.FieldDelim;
  to.HeaderLines = from.HeaderLines;
  to.MaxErrors = from.MaxErrors;
  to.MaxWarnings = from.MaxWarnings;
  to.OmitBadRecords = from.OmitBadRecords;
  to.TimeFormatStyle = from.TimeFormatStyle;
  to.FlagValues = from.FlagValues;
  // Units (the epoch name is shown only), Prompt, Update, Themis
  to.GapUnits = from.GapUnits;
  to.MarkerTitle = from.MarkerTitle;
  to.UpdateOnLoad = from.UpdateOnLoad;
  live.updateServer = edited.updateServer;
  to.ThemisRemoteDir = from.ThemisRemoteDir;
  to.ThemisLocalDir = from.ThemisLocalDir;
}

std::vector<std::string> TimeFormatChoices() {
  std::vector<std::string> choices;
  for (std::string_view example : TimeFormatExamples) {
    // The first empty example ends the list, so any text after it would not be offered.
    if (example.empty()) break;
    choices.emplace_back(example);
  }
  return choices;
}

int TimeFormatChoiceIndex(std::string_view style) {
  const std::vector<std::string> choices = TimeFormatChoices();
  for (size_t index = 0; index < choices.size(); ++index) {
    if (choices[index] == style) return static_cast<int>(index);
  }
  // Index 0 therefore means either a match with the first entry or no match.
  return 0;
}

const std::vector<std::string>& GapUnitChoices() {
  static const std::vector<std::string> choices = {"seconds", "minutes", "hours", "days", "<none>"};
  return choices;
}

const std::vector<std::string>& EpochChoices() {
  static const std::vector<std::string> choices = {"CTime", "Unix", "J2000"};
  return choices;
}

}  // namespace tavlin
