#pragma once
// The commands that act on a whole document: adding and replacing its data files, saving it
// with its data, and its themes. What they ask of the user (file dialogs, the small
// questions) goes through a DocumentCommandPort, so every command runs headless.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/tavlin_data.h"
#include "plot/tavlin_options.h"

namespace tavlin {

class CTavlinDoc;

// The working list of the open-data dialog. It starts with the document's data sets (not
// owned) and records what it made and what it took out, so that OK hands the edit over and
// Cancel leaves the document as it was.
class OpenDataSession {
 public:
  explicit OpenDataSession(const CTavlinDataset& data);
  OpenDataSession(const OpenDataSession&) = delete;
  OpenDataSession& operator=(const OpenDataSession&) = delete;

  const std::vector<CTavlinData*>& Items() const { return items_; }
  // The list entry: "%d) " and "<Internal Data>" or the file name shortened to 40 characters.
  static std::string EntryText(const CTavlinData& data);
  // A new link numbered one above the highest number in the list.
  CTavlinData* AddDataFile(std::string_view path);
  // A new link at the position, with the old link's number, file type and ASCII options
  // (and, for ASCII files, its fields).
  CTavlinData* ReplaceDataFile(size_t position, std::string_view path);
  void Remove(size_t position);
  // Dropped files replace the entries from the position on; the rest are added.
  void DropFiles(size_t position, const std::vector<std::string>& paths);

  // OK: the document deletes the links taken out and takes the list and the new links over.
  void Commit(CTavlinDataset& data);

 private:
  int NextDataNumber() const;
  CTavlinData* MakeData();

  std::vector<CTavlinData*> items_;
  std::vector<std::unique_ptr<CTavlinData>> created_;
  std::vector<CTavlinData*> removed_;
};

// What the document commands ask of the user. The application shows dialogs; tests script it.
class DocumentCommandPort {
 public:
  virtual ~DocumentCommandPort() = default;
  // The open-data dialog over the session: false on Cancel.
  virtual bool EditDataSets(OpenDataSession& session) = 0;
  // The rescale question: the two check boxes as they count after the dialog closed.
  virtual void AskRescale(bool& rescaleX, bool& rescaleY) = 0;
  // The save-data question, preset with the portion (0 the fields used, 1 all): false on Cancel.
  virtual bool AskSavePortion(int& portion) = 0;
  // The theme file dialogs, opened on the initial name: false when cancelled.
  virtual bool ChooseThemeToLoad(const std::string& initial, std::string& path) = 0;
  virtual bool ChooseThemeToSave(const std::string& initial, std::string& path) = 0;
};

// Answers from queues; an empty queue cancels (and leaves both rescale boxes clear).
class ScriptedCommandPort : public DocumentCommandPort {
 public:
  using SessionScript = std::function<bool(OpenDataSession&)>;
  bool EditDataSets(OpenDataSession& session) override;
  void AskRescale(bool& rescaleX, bool& rescaleY) override;
  bool AskSavePortion(int& portion) override;
  bool ChooseThemeToLoad(const std::string& initial, std::string& path) override;
  bool ChooseThemeToSave(const std::string& initial, std::string& path) override;

  std::deque<SessionScript> sessions;
  std::deque<std::pair<bool, bool>> rescales;
  std::deque<int> portions;            // -1 cancels
  std::deque<std::string> themePaths;  // "" cancels
  std::vector<int> presetPortions;     // what the save-data question opened with
  std::vector<std::string> themeInitialNames;
};

enum class PanelRule { Keep, White, Black };

struct ThemeColors {
  COLORREF text;
  COLORREF background;
  PanelRule panels;
};

// The built-in themes of the Set Theme menu.
constexpr ThemeColors kBlackOnWhiteTheme{0x000000, 0xFFFFFF, PanelRule::White};
constexpr ThemeColors kWhiteOnBlackTheme{0xFFFFFF, 0x000000, PanelRule::Black};
constexpr ThemeColors kBlackOnGrayTheme{0x000000, 0xDEDFDF, PanelRule::White};

// File > Open Data File...: false when the dialog was cancelled.
bool OpenDataFile(CTavlinDoc& doc, DocumentCommandPort& port);
// File > Save with data...: false when nothing was saved.
bool SaveWithData(CTavlinDoc& doc, DocumentCommandPort& port);
void SetTheme(CTavlinDoc& doc, const ThemeColors& theme);
bool LoadTheme(CTavlinDoc& doc, DocumentCommandPort& port);
bool SaveTheme(CTavlinDoc& doc, DocumentCommandPort& port);
// The two steps of the theme commands behind the file dialogs.
bool LoadThemeFile(CTavlinDoc& doc, const std::string& path);
bool SaveThemeFile(CTavlinDoc& doc, const std::string& path);

}  // namespace tavlin
