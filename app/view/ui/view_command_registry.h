#pragma once
// The commands of a document window that act on its view, collected in one table so that
// the menu bar and the view's context menu show the same command with the same state. The
// dialogs register their commands (app/main/view_commands_*.cpp); the frame makes the menu
// items from the table and asks the view, each time a menu opens, which are enabled.
#include <QKeySequence>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace tavlin {

class CTavlinDoc;
class CTavlinView;

// When a command is enabled, decided from the view's mouse state.
enum class CommandState {
  Always,
  HighlightedMarker,  // a marker was right-clicked or dragged over
  HighlightedPanel,   // a panel was right-clicked
  CurrentPanel,       // a panel was clicked
  SpectraTrace,       // a spectra trace to slice (any panel when tracking all panels)
};

struct ViewCommand {
  // Menu-bar place: "&Analysis/&Fourier Transform...", '/' between submenus; the top
  // level is one of the frame's menus or a new one placed before "&Window". Empty: not
  // in the menu bar.
  QString menuPath;
  // Place in the view's context menu, in the same form. Empty: not there.
  QString popupPath;
  CommandState state = CommandState::Always;
  std::function<bool(CTavlinDoc&, CTavlinView&)> enabled;  // a further condition
  std::function<bool(CTavlinDoc&, CTavlinView&)> checked;  // a check mark, when set
  QKeySequence key;
  std::function<void(CTavlinDoc&, CTavlinView&)> run;
};

// What a click in the view asks for beyond the menus; each is set by the dialogs that
// answer it, and a click does nothing while its hook is empty.
struct ViewHooks {
  std::function<void(CTavlinDoc&, CTavlinView&)> pageOptions;
  std::function<void(CTavlinDoc&, CTavlinView&)> variableOptions;
  // The marker dialog for a panel's marker (index in the page and in the panel's list;
  // marker -1 when the click was on no marker).
  std::function<void(CTavlinDoc&, CTavlinView&, int panel, int marker)> markerDialog;
  // A drag over the panels first..last (indices in the page) between two times.
  std::function<void(CTavlinDoc&, CTavlinView&, int firstPanel, int lastPanel, double t0, double t1)> subset;
  // The label of a marker drawn with the mouse (the page's default title on entry); false
  // adds no marker.
  std::function<bool(CTavlinDoc&, CTavlinView&, std::string& label)> markerTitle;
  // A click on a panel's colour bar.
  std::function<void(CTavlinDoc&, CTavlinView&, int panel)> colorBar;
};

class ViewCommandRegistry {
 public:
  void Add(ViewCommand command) { commands_.push_back(std::move(command)); }
  const std::vector<ViewCommand>& Commands() const { return commands_; }
  ViewHooks& Hooks() { return hooks_; }
  const ViewHooks& Hooks() const { return hooks_; }

  static bool IsEnabled(const ViewCommand& command, CTavlinDoc& doc, CTavlinView& view);
  static bool IsChecked(const ViewCommand& command, CTavlinDoc& doc, CTavlinView& view);

 private:
  std::vector<ViewCommand> commands_;
  ViewHooks hooks_;
};

}  // namespace tavlin
