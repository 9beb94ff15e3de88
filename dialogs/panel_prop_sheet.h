#pragma once
// The panel property sheet: the traces of a panel (order, clipping, adding, editing and
// deleting), its layout on the page (fixed sizes, relative height, grid place, overlay,
// title, colours) and its grid lines, one panel of the page at a time.
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/sheets/panel_sheet_model.h"
#include "dialogs/panel_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tavlin {

class CTavlinDoc;
class CTavlinField;
class CTavlinTrace;
class ColorCombo;
class PanelGridPage;
class PanelLayoutPage;

// What the sheet needs besides the panels.
struct PanelSheetServices {
  std::vector<CTavlinField*> fields;  // for the trace sheet's field drop-downs
  int pixelsPerInch = 96;             // of the view that laid the panels out
  // Runs after every Apply (also the trace sheet's): the views show the change.
  std::function<void()> applied;
};

class PanelPropSheet : public PanelSheet {
  Q_OBJECT
 public:
  PanelPropSheet(std::vector<CTavlinPanel*> panels, CTavlinPanel* current, PanelSheetServices services,
                 QWidget* parent = nullptr, Prompter* prompter = nullptr);
  ~PanelPropSheet() override;

  const PanelSheetServices& services() const { return services_; }
  // What "Set All Panels" gives every panel, from whichever page it is pressed on: the
  // grid and the layout (not the grid place), and the current panel's trace styles.
  void StoreSharedInto(CTavlinPanel& panel);
  // A trace deleted on the Trace page: it lives until the sheet closes, whatever the end.
  void KeepDeleted(std::unique_ptr<CTavlinTrace> trace);
  // The page's panel list as the sheet leaves it (overlays move panels in it).
  const std::vector<CTavlinPanel*>& resultOrder() const { return panels(); }

 private:
  void ApplyOverlayChoice();

  PanelSheetServices services_;
  PanelLayoutPage* layout_ = nullptr;
  PanelGridPage* grid_ = nullptr;
  std::vector<std::unique_ptr<CTavlinTrace>> deleted_;
};

// The Trace, Layout and Grid pages give "Set All Panels" what the sheet shares.
class PanelPropPage : public PanelPage {
 public:
  PanelPropPage(const QString& title, PanelPropSheet& sheet) : PanelPage(title, sheet), propSheet_(&sheet) {}
  void StoreIntoEveryPanel(CTavlinPanel& panel) override { propSheet_->StoreSharedInto(panel); }

 protected:
  PanelPropSheet& propSheet() const { return *propSheet_; }

 private:
  PanelPropSheet* propSheet_;
};

class PanelTracePage : public PanelPropPage {
  Q_OBJECT
 public:
  explicit PanelTracePage(PanelPropSheet& sheet);

  QListWidget* traceList() const { return list_; }
  QCheckBox* clipTopCheck() const { return clipTop_; }
  QCheckBox* clipBottomCheck() const { return clipBottom_; }
  QLabel* description() const { return description_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* setSameButton() const { return setSame_; }
  QPushButton* upButton() const { return up_; }
  QPushButton* downButton() const { return down_; }
  // Opens the trace sheet; a test replaces it.
  std::function<bool(CTavlinTrace&)> editTrace;

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  void ListTraces(const CTavlinPanel& panel, const CTavlinTrace* selected);
  CTavlinTrace* TraceAt(int row) const;
  void ShowDescription();
  void AddTrace();
  void EditTrace();
  void DeleteTrace();
  void MoveTrace(int step, const char* refusal);
  void SetSame();
  bool RunTraceSheetOn(CTavlinTrace& trace);

  QCheckBox* clipTop_;
  QCheckBox* clipBottom_;
  QListWidget* list_;
  QLabel* description_;
  QPushButton *add_, *edit_, *delete_, *setSame_, *up_, *down_;
};

class PanelLayoutPage : public PanelPropPage {
  Q_OBJECT
 public:
  explicit PanelLayoutPage(PanelPropSheet& sheet);

  QCheckBox* fixedCheck(LayoutLength row) const { return rows_[row].check; }
  QLineEdit* lengthEdit(LayoutLength row) const { return rows_[row].value; }
  QComboBox* unitCombo(LayoutLength row) const { return rows_[row].unit; }
  QLineEdit* relativeEdit() const { return relative_; }
  ColorCombo* backgroundCombo() const { return background_; }
  ColorCombo* frameCombo() const { return frame_; }
  QComboBox* overlayCombo() const { return overlay_; }
  CSpinField* placeField(int index) const { return place_[static_cast<size_t>(index)]; }  // row, column, spans
  QLineEdit* titleEdit() const { return title_; }

  // The panel chosen in "Overlay on panel:"; null for none.
  CTavlinPanel* chosenOverlay() const;
  // Stores the layout without the grid place.
  bool StoreLayout(CTavlinPanel& panel, bool withGridPlace);

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override { StoreLayout(panel, true); }

 private:
  struct LengthRow {
    QCheckBox* check = nullptr;
    QLineEdit* value = nullptr;
    QComboBox* unit = nullptr;
  };
  bool ReadFields(PanelLayoutFields& fields);
  void RefreshEnables();
  void ListOverlays();

  std::array<LengthRow, 4> rows_{};
  QLineEdit* relative_;
  ColorCombo* background_;
  ColorCombo* frame_;
  QComboBox* overlay_;
  std::array<CSpinField*, 4> place_{};
  QLineEdit* title_;
};

class PanelGridPage : public PanelPropPage {
  Q_OBJECT
 public:
  explicit PanelGridPage(PanelPropSheet& sheet);

  struct SetControls {
    QComboBox* color = nullptr;
    QComboBox* style = nullptr;
    CSpinField* thickness = nullptr;
    QCheckBox* vertical = nullptr;
    QCheckBox* horizontal = nullptr;
  };
  const SetControls& majorSet() const { return major_; }
  // Commits the grid into any panel ("Set All Panels").
  void StoreIntoPanel(CTavlinPanel& panel) { StorePage(panel); }
  const SetControls& minorSet() const { return minor_; }
  CSpinField* outlineField() const { return outline_; }

 protected:
  void LoadPage(const CTavlinPanel& panel) override;
  bool CheckPage() override;
  void StorePage(CTavlinPanel& panel) override;

 private:
  QWidget* BuildSet(const QString& title, SetControls& set);
  bool ReadFields(PanelGridFields& fields);

  SetControls major_, minor_;
  CSpinField* outline_;
};

// Runs the sheet over the panels (in page order) on the given panel (the first when null).
// On OK the list takes the sheet's order (overlays move panels); otherwise every panel is
// put back as it was. Returns whether OK closed the sheet.
bool RunPanelSheet(std::vector<std::unique_ptr<CTavlinPanel>>& panels, CTavlinPanel* current,
                   PanelSheetServices services, QWidget* parent, Prompter* prompter = nullptr);
// The same over a document's page: OK marks the document modified; after every Apply and
// when the sheet closes the document updates its panels and relayout redraws the view.
bool RunPanelSheet(CTavlinDoc& document, CTavlinPanel* current, QWidget* parent,
                   const std::function<void()>& relayout = {}, Prompter* prompter = nullptr);

}  // namespace tavlin
