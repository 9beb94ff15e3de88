// Saving a document with its data and the document's themes.
#include "app/document/doc_commands.h"

#include "app/document/tavlin_doc.h"
#include "app/view/view_export.h"
#include "data/archive.h"

namespace tavlin {

// --- Scripted answers ---

bool ScriptedCommandPort::EditDataSets(OpenDataSession& session) {
  if (sessions.empty()) return false;
  // The script is moved out before its entry is popped, as popping destroys the entry, and it runs
  // with the queue already on the next answer.
  const SessionScript script = std::move(sessions.front());
  sessions.pop_front();
  return script(session);
}

void ScriptedCommandPort::AskRescale(bool& rescaleX, bool& rescaleY) {
  // An empty queue leaves both flags as the caller set them.
  if (rescales.empty()) return;
  rescaleX = rescales.front().first;
  rescaleY = rescales.front().second;
  rescales.pop_front();
}

bool ScriptedCommandPort::AskSavePortion(int& portion) {
  // The preset is recorded before the queue is looked at, so cancelled questions show up in the
  // list as well. Called with 0 while the queue holds 1, it records 0 and returns true with
  // portion set to 1.
  presetPortions.push_back(portion);
  if (portions.empty()) return false;
  const int answer = portions.front();
  portions.pop_front();
  if (answer < 0) return false;
  portion = answer;
  return true;
}

namespace {

// An empty entry is used up and clears the path, while an empty queue leaves the path alone; both
// return false. Load and save draw from the same queue, so answers are taken in the order of the
// calls.
bool TakeThemePath(std::deque<std::string>& paths, std::string& path) {
  if (paths.empty()) return false;
  path = std::move(paths.front());
  paths.pop_front();
  return !path.empty();
}

}  // namespace

bool ScriptedCommandPort::ChooseThemeToLoad(const std::string& initial, std::string& path) {
  themeInitialNames.push_back(initial);
  return TakeThemePath(themePaths, path);
}

bool ScriptedCommandPort::ChooseThemeToSave(const std::string& initial, std::string& path) {
  themeInitialNames.push_back(initial);
  return TakeThemePath(themePaths, path);
}

// --- Save with data ---

bool SaveWithData(CTavlinDoc& doc, DocumentCommandPort& port) {
  COptions& options = doc.Services().Options();
  int portion = options.DataSave;
  // Cancelling returns before the options or the document are touched.
  if (!port.AskSavePortion(portion)) return false;
  options.DataSave = portion;
  doc.InternalData = 1;
  const CStringListUnique used = doc.GetUsedFieldNames();
  for (const auto& data : doc.Data.Data) {
    std::string number = std::to_string(data->DataNumber);
    // Single digits are padded to two: data set 3 becomes "Dataset03" and 12 becomes "Dataset12".
    if (number.size() < 2) number.insert(0, 1, '0');
    data->FileName = "Dataset" + number;
    for (const auto& field : data->Fields) {
      // The mark is only set here, not cleared: with portion 0, a field that is not in use keeps
      // the mark it had.
      if (portion == 1 || used.Contains(field->Name)) field->IsInternal = 1;
    }
  }
  return doc.DoSaveAs();
}

// --- Themes ---

void SetTheme(CTavlinDoc& doc, const ThemeColors& theme) {
  doc.Page.Options.Background = theme.background;
  doc.Page.Options.TextColor = theme.text;
  for (const auto& panel : doc.Page.Panels) {
    for (int axis = 0; axis < 3; ++axis) panel->Axis(axis).AnnotateColor = theme.text;
    panel->FrameColor = theme.text;
    panel->LabelColor = theme.text;
    // Just pure black or pure white is swapped, so a panel in another colour keeps it. A theme
    // carries one rule, so the second test cannot turn back what the first changed.
    if (theme.panels == PanelRule::White && panel->Background == 0x000000) panel->Background = 0xFFFFFF;
    if (theme.panels == PanelRule::Black && panel->Background == 0xFFFFFF) panel->Background = 0x000000;
  }
  for (const auto& variable : doc.Page.Variables) variable->Color = theme.text;
  doc.SetModifiedFlag();
  doc.Host().UpdateAllViews();
}

namespace {

void ReportThemeFileError(CTavlinDoc& doc, const std::string& path) {
  doc.Prompts().Warn("Unable to opne file: " + path);
}

// The folder of the path (up to its last separator) followed by "*.thm".
std::string ThemePattern(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "*.thm";
}

}  // namespace

bool LoadThemeFile(CTavlinDoc& doc, const std::string& path) {
  std::string error;
  std::unique_ptr<CArchive> archive = CArchive::OpenForLoading(path, doc.Services(), &error);
  if (!archive) {
    ReportThemeFileError(doc, path);
    return false;
  }
  // The theme is read into a temporary document on the same host, and its style is then copied
  // over, so reading does not write into the user's document directly.
  CTavlinDoc theme(doc.Host());
  theme.SerializeTheme(*archive);
  doc.CopyStyleFrom(&theme);
  doc.SetModifiedFlag();
  doc.Host().UpdateAllViews();
  return true;
}

bool SaveThemeFile(CTavlinDoc& doc, const std::string& path) {
  std::string text;
  // The whole theme is stored in memory first, so the file is written in one step from finished
  // text.
  CArchive archive = CArchive::ForStoring(text, doc.Services());
  doc.SerializeTheme(archive);
  std::string error;
  if (!WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()), &error)) {
    ReportThemeFileError(doc, path);
    return false;
  }
  return true;
}

bool LoadTheme(CTavlinDoc& doc, DocumentCommandPort& port) {
  std::string path;
  if (!port.ChooseThemeToLoad(doc.Services().Options().ThemePath, path)) return false;
  return LoadThemeFile(doc, path);
}

bool SaveTheme(CTavlinDoc& doc, DocumentCommandPort& port) {
  COptions& options = doc.Services().Options();
  std::string path;
  if (!port.ChooseThemeToSave(options.ThemePath, path)) return false;
  // The pattern is remembered before the write, so the next theme dialog opens on the chosen
  // folder even if this save fails. LoadTheme reads the setting but does not change it.
  options.ThemePath = ThemePattern(path);
  return SaveThemeFile(doc, path);
}

}  // namespace tavlin
