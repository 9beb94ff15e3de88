/*
 * Keeps a page's panels, variables and options, and moves them to and from an archive as nested
 * tag blocks or, for loading only, as the older binary record. Tag reading and writing share
 * Serialize, which takes its direction from the archive and hands the theme flag down to each
 * nested form. The binary loader has to take its fields in stored order, with the version deciding
 * which are present. Panels read in either format pass through AppendReadPanel, so they are
 * numbered alike. Neither reader empties the page first: what is read is appended, so a caller
 * wanting just the document's content resets the page beforehand.
 */
#include "plot/tavlin_page.h"

#include <algorithm>

#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {

// The values are positions in the token list of ReadBlock ("Page" 0, "/Page" 1, "Panel" 2), so a
// reordered list needs the same change here.
enum PageTag { kPanelTag = 2, kVariableTag, kOptionsTag };

// Pairs each item of `to` with one of `from`, starting again at the first of `from` when it
// runs out.
template <class Item, class Apply>
void ApplyCyclically(std::vector<std::unique_ptr<Item>>& to, const std::vector<std::unique_ptr<Item>>& from,
                     Apply apply) {
  // An empty source leaves the targets as they are and keeps the modulo below from dividing by
  // zero.
  if (from.empty()) return;
  // With five targets and two sources, targets 0 to 4 take sources 0, 1, 0, 1, 0.
  for (size_t i = 0; i < to.size(); ++i) apply(*to[i], *from[i % from.size()]);
}

}  // namespace

// The static lives until the program ends, so a page built without settings can keep a pointer to
// it.
const COptions& CTavlinPage::DefaultSettings() {
  static const COptions settings;
  return settings;
}

CTavlinPage::CTavlinPage(const COptions& settings) : settings_(&settings) { Reset(); }

void CTavlinPage::Reset() {
  Panels.clear();
  Variables.clear();
  PageRect = Rect();
  LastMarkerName.clear();
  // SetDefaults comes first so that the settings' values below have the last word.
  Options.SetDefaults();
  Options.GutterWidth = settings_->DefaultGutterWidth;
  Options.DisplayGutter = settings_->DefaultDisplayGutter;
  Options.AltGutter = settings_->DefaultAltGutter;
  Options.EvenPage = settings_->DefaultEvenPage;
  Options.Proportional = settings_->DefaultProportional;
  Options.VarUnits = settings_->GapUnits;
  Options.DataFileName.clear();
}

// The page owns the panel. The returned pointer survives later additions, since a growing vector
// moves the owners and not the panels. A panel passed in keeps its own ID, row and column.
CTavlinPanel* CTavlinPage::AddPanel(std::unique_ptr<CTavlinPanel> panel) {
  if (!panel) {
    panel = std::make_unique<CTavlinPanel>(*settings_);
    // IDs 1 and 4, rows 1 and 2, columns 1 and 2 give the new panel ID 5, row 3, column 2; an
    // empty page gives 1, 1, 1.
    int id = 0, row = 0, column = 1;
    for (const auto& p : Panels) {
      id = std::max(id, p->ID);
      row = std::max(row, p->Row);
      column = std::max(column, p->Column);
    }
    panel->ID = id + 1;
    panel->Row = row + 1;
    panel->Column = column;
  }
  Panels.push_back(std::move(panel));
  return Panels.back().get();
}

CTavlinPanel* CTavlinPage::GetPanelAt(int index) const {
  return index >= 0 && static_cast<size_t>(index) < Panels.size() ? Panels[static_cast<size_t>(index)].get() : nullptr;
}

int CTavlinPage::IndexOfPanel(const CTavlinPanel* panel) const {
  const auto found = std::find_if(Panels.begin(), Panels.end(), [&](const auto& p) { return p.get() == panel; });
  return found == Panels.end() ? -1 : static_cast<int>(found - Panels.begin());
}

CTavlinPanel* CTavlinPage::FindPanelById(int id) const {
  const auto found = std::find_if(Panels.begin(), Panels.end(), [&](const auto& p) { return p->ID == id; });
  return found == Panels.end() ? nullptr : found->get();
}

// The result is 1 for every call, neither an index nor a count.
int CTavlinPage::AddVariableCopy(const CTavlinVariable* from) {
  Variables.push_back(std::make_unique<CTavlinVariable>());
  Variables.back()->CopyVariable(from);
  return 1;
}

void CTavlinPage::CopyVariablesAndOptions(const CTavlinPage* from) {
  // Copying a page onto itself has to stop here, because the clear below would empty the list
  // about to be read.
  if (!from || from == this) return;
  Variables.clear();
  for (const auto& variable : from->Variables) AddVariableCopy(variable.get());
  Options.CopyOptions(&from->Options);
}

void CTavlinPage::CopyStyle(const CTavlinPage* from) {
  if (!from) return;
  Options.CopyStyle(&from->Options);
  ApplyCyclically(Panels, from->Panels, [](CTavlinPanel& to, const CTavlinPanel& f) { to.CopyStyle(&f); });
  ApplyCyclically(Variables, from->Variables, [](CTavlinVariable& to, const CTavlinVariable& f) { to.CopyColor(&f); });
}

void CTavlinPage::SelectAllTraces(bool selected) {
  for (const auto& panel : Panels) {
    for (const auto& trace : panel->Traces) trace->Selected = selected ? 1 : 0;
  }
}

// ------------------------------------------------------------------ tag blocks

int CTavlinPage::SerializeTags(CArchive& ar, double version) { return Serialize(ar, version, false); }

int CTavlinPage::SerializeTheme(CArchive& ar, double version) { return Serialize(ar, version, true); }

int CTavlinPage::Serialize(CArchive& ar, double version, bool theme) {
  if (ar.IsLoading()) {
    ReadBlock(ar, version, theme);
    return static_cast<int>(Panels.size());
  }
  const CMarkup markup("Page");
  ar.WriteString(markup.FormatStartTag());
  // Writing uses the current format version whatever the caller passed; the version parameter
  // matters for loading.
  SerializeForm(Options, ar, kTagFormatVersion, theme);
  for (const auto& panel : Panels) SerializeForm(*panel, ar, kTagFormatVersion, theme);
  for (const auto& variable : Variables) SerializeForm(*variable, ar, kTagFormatVersion, theme);
  ar.WriteString(markup.FormatEndTag());
  return static_cast<int>(Panels.size());
}

// A panel read without an ID is numbered by its position.
CTavlinPanel* CTavlinPage::AppendReadPanel(std::unique_ptr<CTavlinPanel> panel) {
  // The panel is not in the list yet, so with two panels present it gets ID 2.
  if (panel->ID == -1) panel->ID = static_cast<int>(Panels.size());
  return AddPanel(std::move(panel));
}

void CTavlinPage::ReadBlock(CArchive& ar, double version, bool theme) {
  static const CTokenList tags = MakeTokenList({"Page", "/Page", "Panel", "Variable", "Options"});
  // A page block has no attributes of its own, hence the empty key list and the attribute callback
  // that returns false.
  static const CTokenList noKeys;
  const auto onNested = [&](int tag) {
    if (tag == kPanelTag) {
      auto panel = std::make_unique<CTavlinPanel>(*settings_);
      SerializeForm(*panel, ar, version, theme);
      // Appended after its block is read, because the numbering looks at the ID the block may have
      // set.
      AppendReadPanel(std::move(panel));
    } else if (tag == kVariableTag) {
      Variables.push_back(std::make_unique<CTavlinVariable>());
      SerializeForm(*Variables.back(), ar, version, theme);
    } else {
      SerializeForm(Options, ar, version, theme);
    }
    return true;
  };
  CMarkup("Page").ReadBlock(
      ar, tags, noKeys, [](int, std::string_view) { return false; }, onNested);
}

// ------------------------------------------------------------------ older binary form

int CTavlinPage::SerializePage(CArchive& ar, double v) {
  LegacyReader in(ar);
  int panels = 0;
  if (!in.Int(panels)) return -1;
  // Below 2.95 the count is still taken from the archive and returned, but no panel records follow
  // it here.
  if (v >= 2.95) {
    for (int i = 0; i < panels; ++i) {
      auto panel = std::make_unique<CTavlinPanel>(*settings_);
      if (!panel->SerializePanel(ar, v)) return -1;
      AppendReadPanel(std::move(panel));
    }
  }
  // Reading this outside its version range would shift every later field.
  if (v >= 2.12 && v < 3.0) in.Int(Options.GraphCols);
  int variables = 0;
  if (!in.Int(variables)) return -1;
  if (v >= 2.93) {
    for (int i = 0; i < variables; ++i) {
      auto variable = std::make_unique<CTavlinVariable>();
      if (!variable->SerializeLegacy(ar, v)) return -1;
      Variables.push_back(std::move(variable));
    }
  } else if (!ReadFixedVariableTable(ar, v)) {
    return -1;
  }
  return Options.SerializeOptions(ar, v) ? panels : -1;
}

// Early documents held a fixed table of variable slots, column by column; only the slots
// with a field are kept.
bool CTavlinPage::ReadFixedVariableTable(CArchive& ar, double v) {
  const size_t slots = v >= 2.1 ? 16 : 9;
  std::vector<std::unique_ptr<CTavlinVariable>> table(slots);
  for (auto& variable : table) variable = std::make_unique<CTavlinVariable>();
  LegacyReader in(ar);
  // All fields come first, then all names, then all symbols; reading slot by slot would mix the
  // columns.
  for (auto& variable : table) in.Text(variable->Field);
  for (auto& variable : table) in.Text(variable->Name);
  for (auto& variable : table) in.Int(variable->Symbol);
  if (v >= 2.88) {
    for (auto& variable : table) in.Int(variable->IncludeUnits);
  }
  // Tested once for all columns, before anything reaches Variables, so a short table adds no
  // variables.
  if (!in) return false;
  for (auto& variable : table) {
    if (!variable->Field.empty()) Variables.push_back(std::move(variable));
  }
  return true;
}

}  // namespace tavlin
