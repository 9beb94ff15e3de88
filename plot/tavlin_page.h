#pragma once
// The whole plot layout of a document: its panels, its variable table and its options.
#include <memory>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/options.h"
#include "platform/device_context.h"
#include "plot/tavlin_options.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_variable.h"

namespace tavlin {

class CTavlinDataset;

class CTavlinPage {
 public:
  // The settings give the defaults of new panels and of Reset; they must outlive the page.
  explicit CTavlinPage(const COptions& settings = DefaultSettings());
  CTavlinPage(const CTavlinPage&) = delete;
  CTavlinPage& operator=(const CTavlinPage&) = delete;

  std::vector<std::unique_ptr<CTavlinPanel>> Panels;
  std::vector<std::unique_ptr<CTavlinVariable>> Variables;
  CTavlinOptions Options;
  Rect PageRect;               // the view's drawing rectangle, stored before each drawing
  std::string LastMarkerName;  // kept in the document block

  const COptions& Settings() const { return *settings_; }
  // Empties the page and sets the options to their defaults and the settings' layout values.
  void Reset();
  // Appends the panel; null appends a new one after the others (next ID, next row, last column).
  CTavlinPanel* AddPanel(std::unique_ptr<CTavlinPanel> panel = nullptr);
  CTavlinPanel* GetPanelAt(int index) const;
  int IndexOfPanel(const CTavlinPanel* panel) const;
  CTavlinPanel* FindPanelById(int id) const;
  int AddVariableCopy(const CTavlinVariable* from);
  void CopyVariablesAndOptions(const CTavlinPage* from);
  // Applies the other page's style; a shorter list of panels or variables repeats cyclically.
  void CopyStyle(const CTavlinPage* from);
  void SelectAllTraces(bool selected);
  // Draws the page in three passes over the panels (panel_draw.cpp); pageSize.cy is the
  // height of the drawn page in device units.
  void DrawPage(DeviceContext& dc, const CTavlinDataset& data, Size pageSize);

  // Return the number of panels in the page after reading.
  int SerializeTags(CArchive& ar, double version);
  int SerializeTheme(CArchive& ar, double version);
  // The page of the older binary documents: the panel count read, or -1 when the file
  // runs short.
  int SerializePage(CArchive& ar, double version);

  static const COptions& DefaultSettings();

 private:
  int Serialize(CArchive& ar, double version, bool theme);
  void ReadBlock(CArchive& ar, double version, bool theme);
  CTavlinPanel* AppendReadPanel(std::unique_ptr<CTavlinPanel> panel);
  bool ReadFixedVariableTable(CArchive& ar, double version);

  const COptions* settings_;
};

}  // namespace tavlin
