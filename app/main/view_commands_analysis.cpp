// The Analysis menu and the analyses of the view's context menu: each command runs its
// dialog over the view's current panel and marker; results that are new documents open in
// windows of their own.
#include "analysis/ui/analysis_commands.h"
#include "app/commands/slice_command.h"
#include "app/commands/trace_commands.h"
#include "app/document/tavlin_doc.h"
#include "app/main/view_command_sets.h"
#include "app/ui/qt_document_host.h"
#include "app/view/ui/tavlin_view.h"
#include "plot/tavlin_panel.h"

namespace tavlin {

namespace {

using Run = std::function<void(CTavlinDoc&, CTavlinView&)>;

// fromUtf8 copies the text, so callers may pass c_str() of strings that die right after the call.
// An empty path stands for no entry in that menu, and one state covers both entries.
ViewCommand Command(const char* menuPath, const char* popupPath, CommandState popupState, Run run) {
  ViewCommand command;
  command.menuPath = QString::fromUtf8(menuPath);
  command.popupPath = QString::fromUtf8(popupPath);
  command.state = popupState;
  command.run = std::move(run);
  return command;
}

// The same command in the menu bar (enabled as the Analysis menu always is) and, when a
// popup path is given, in the context menu with the popup's own state.
void AddMenuAndPopup(ViewCommandRegistry& registry, const char* menuPath, const char* popupPath,
                     CommandState popupState, const Run& run) {
  // With the same state in both places one command can carry both paths. Subtract Average also
  // comes this way, with an empty popup path.
  if (popupState == CommandState::Always) {
    registry.Add(Command(menuPath, popupPath, CommandState::Always, run));
    return;
  }
  // A command has a single state, so differing states take two commands. Hodogram, for example, is
  // registered once for the menu bar as Always and once for the context menu as HighlightedPanel.
  // The menu entry can therefore start run with no panel or marker highlighted.
  registry.Add(Command(menuPath, "", CommandState::Always, run));
  if (*popupPath != '\0') registry.Add(Command("", popupPath, popupState, run));
}

// Looked up when a command runs, not when it is registered, because the current panel changes as
// the user works.
CTavlinPanel* CurrentPanel(CTavlinView& view) { return view.Mouse().CurrentPanel(); }
const CTavlinMarker* Marker(CTavlinView& view) { return view.Mouse().HighlightedMarker(); }

void RegisterFilterAndFit(ViewCommandRegistry& registry, CommandContext& context) {
  struct Item {
    const char* menu;
    const char* popup;
    FilterMethod method;
  };
  for (const Item& item :
       {Item{"&Boxcar", "&Boxcar", FilterMethod::Boxcar}, Item{"&Gaussian", "&Gaussian", FilterMethod::Gaussian},
        Item{"&Despike (Median Filter)", "&Despike (Median Filter)", FilterMethod::Despike}}) {
    // The menu bar path starts with the Analysis menu and the context menu path does not: Boxcar
    // is "&Analysis/F&ilter.../&Boxcar" in the first and "F&ilter.../&Boxcar" in the second.
    const std::string menu = std::string("&Analysis/F&ilter.../") + item.menu;
    const std::string popup = std::string("F&ilter.../") + item.popup;
    // A copy for the lambda to hold by value: the command runs long after the loop and its item
    // are gone. The context may be held by reference because it lives as long as the application.
    const FilterMethod method = item.method;
    registry.Add(Command(menu.c_str(), popup.c_str(), CommandState::Always,
                         [&context, method](CTavlinDoc& doc, CTavlinView& view) {
                           RunFilterCommand(doc, CurrentPanel(view), method, context.owner);
                           // The page is laid out whatever the command did, since its outcome is
                           // not looked at here.
                           view.LayoutPage();
                         }));
  }
  // Listed, never carried out: shown disabled.
  for (const char* item : {"R&esample", "Remove &Flagged Data"}) {
    const std::string menu = std::string("&Analysis/F&ilter.../") + item;
    const std::string popup = std::string("F&ilter.../") + item;
    registry.Add(Command(menu.c_str(), popup.c_str(), CommandState::Always, nullptr));
  }
  struct FitItem {
    const char* menu;
    const char* popup;
    FitMethod method;
  };
  // These paths are written out whole because the two menus word the entries differently, with
  // "Average..." in the menu bar and "Average" in the context menu.
  for (const FitItem& item : {FitItem{"&Analysis/Fit/Average...", "Fit.../Average", FitMethod::RunningAverage},
                              FitItem{"&Analysis/Fit/Polynomial...", "Fit.../Polynomial", FitMethod::Polynomial},
                              FitItem{"&Analysis/Fit/Taper...", "Fit.../Taper", FitMethod::Taper}}) {
    const FitMethod method = item.method;
    registry.Add(
        Command(item.menu, item.popup, CommandState::Always, [&context, method](CTavlinDoc& doc, CTavlinView& view) {
          RunFitCommand(doc, CurrentPanel(view), method, context.owner);
          view.LayoutPage();
        }));
  }
}

// The four commands work on the document. Calculate and Apply need a highlighted panel in the
// context menu, Unapply and View do not. View is the only one that does not lay out the page
// afterwards.
void RegisterMinimumVariance(ViewCommandRegistry& registry, CommandContext& context) {
  AddMenuAndPopup(registry, "&Analysis/Minimum &Variance/&Calculate...", "Minimum &Variance/&Calculate",
                  CommandState::HighlightedPanel, [&context](CTavlinDoc& doc, CTavlinView& view) {
                    // Takes both the option panel and the current panel from the mouse controller;
                    // they are separate lookups and need not be the same panel.
                    RunMinVarCalculate(doc, view.Mouse().OptionPanel(), CurrentPanel(view), Marker(view),
                                       context.owner);
                    view.LayoutPage();
                  });
  AddMenuAndPopup(registry, "&Analysis/Minimum &Variance/&Apply", "Minimum &Variance/&Apply",
                  CommandState::HighlightedPanel, [&context](CTavlinDoc& doc, CTavlinView& view) {
                    RunMinVarApply(doc, context.owner);
                    view.LayoutPage();
                  });
  AddMenuAndPopup(registry, "&Analysis/Minimum &Variance/&Unapply ", "Minimum &Variance/&Unapply ",
                  CommandState::Always, [](CTavlinDoc& doc, CTavlinView& view) {
                    RunMinVarUnapply(doc);
                    view.LayoutPage();
                  });
  AddMenuAndPopup(registry, "&Analysis/Minimum &Variance/&View", "Minimum &Variance/&View", CommandState::Always,
                  [&context](CTavlinDoc& doc, CTavlinView&) { RunMinVarView(doc, context.owner); });
}

void RegisterSlices(ViewCommandRegistry& registry, CommandContext& context) {
  for (const auto& [name, direction] :
       {std::pair{"&Horizontal", SliceDirection::Horizontal}, std::pair{"&Vertical", SliceDirection::Vertical}}) {
    const std::string menu = std::string("&Edit/S&lice/") + name;
    const std::string popup = std::string("S&lice/") + name;
    // A plain copy is needed because C++17 does not let a lambda capture a structured binding such
    // as direction.
    const SliceDirection cut = direction;
    // Registered directly and not through AddMenuAndPopup, so the SpectraTrace state applies to
    // the Edit menu entry as well as to the context menu.
    ViewCommand command = Command(menu.c_str(), popup.c_str(), CommandState::SpectraTrace,
                                  [&context, cut](CTavlinDoc& doc, CTavlinView& view) {
                                    const MouseController& mouse = view.Mouse();
                                    const CTavlinPanel* panel = mouse.LastTrackedPanel();
                                    // With no panel tracked yet there is no point to cut at.
                                    // Leaving here also means that no document number is used up.
                                    if (panel == nullptr) return;
                                    double x = 0, y = 0;
                                    // Turns the last tracked device point into data coordinates of
                                    // that panel, which place the cut.
                                    panel->DeviceToData(mouse.LastTrackedPoint(), x, y);
                                    // The range stays at -1, -1 in tracking mode 2, or if the
                                    // panel is not on the page. Otherwise both ends become the
                                    // index of the tracked panel: for the third panel the loop
                                    // stops matching after i = 2 and the range is 2, 2.
                                    int first = -1, last = -1;
                                    if (view.TrackingMode != 2) {
                                      for (size_t i = 0; i < doc.Page.Panels.size(); ++i) {
                                        if (doc.Page.Panels[i].get() == panel) first = last = static_cast<int>(i);
                                      }
                                    }
                                    // The new document is filled before it is shown, and
                                    // ShowDocument then takes over its ownership.
                                    auto result = std::make_unique<CTavlinDoc>(context.host);
                                    FillSliceDocument(doc, first, last, x, y, cut, *result);
                                    // The number comes from the host's counter, so a value of 5
                                    // gives the title "Document5".
                                    result->SetTitle("Document" + std::to_string(context.host.TakeDocumentNumber()));
                                    context.host.ShowDocument(std::move(result));
                                  });
    registry.Add(std::move(command));
  }
}

}  // namespace

void RegisterAnalysisCommands(ViewCommandRegistry& registry, CommandContext& context) {
  // Each command that makes a new document holds a copy of this callback. The copy refers to the
  // context, not to this function's locals, so it stays valid after registration.
  const auto show = [&context](std::unique_ptr<CTavlinDoc> result) { context.host.ShowDocument(std::move(result)); };
  // Fourier, spectral and hodogram results go to show, so these commands do not lay out the page
  // they started from.
  AddMenuAndPopup(registry, "&Analysis/&Fourier Transform...", "&Fourier Transform...", CommandState::Always,
                  [&context, show](CTavlinDoc& doc, CTavlinView& view) {
                    RunFourierCommand(doc, CurrentPanel(view), Marker(view), show, context.owner);
                  });
  AddMenuAndPopup(registry, "&Analysis/Spectral Analysis...", "Spectral Analysis...", CommandState::HighlightedPanel,
                  [&context, show](CTavlinDoc& doc, CTavlinView& view) {
                    RunSpectralCommand(doc, CurrentPanel(view), Marker(view), show, context.owner);
                  });
  AddMenuAndPopup(registry, "&Analysis/&Hodogram...", "&Hodogram", CommandState::HighlightedPanel,
                  [&context, show](CTavlinDoc& doc, CTavlinView& view) {
                    RunHodogramCommand(doc, CurrentPanel(view), Marker(view), show, context.owner);
                  });
  // Works on the traces directly and opens no dialog here, so it needs no owner window; the same
  // goes for Derivative below.
  AddMenuAndPopup(registry, "&Analysis/Subtract &Average", "", CommandState::Always,
                  [](CTavlinDoc& doc, CTavlinView& view) {
                    SubtractAverages(doc, CurrentPanel(view));
                    view.LayoutPage();
                  });
  AddMenuAndPopup(registry, "&Analysis/&Derivative", "", CommandState::Always, [](CTavlinDoc& doc, CTavlinView& view) {
    DifferentiateTraces(doc, CurrentPanel(view));
    view.LayoutPage();
  });
  RegisterFilterAndFit(registry, context);
  RegisterMinimumVariance(registry, context);
  // Statistics are only reported, so no new layout follows.
  AddMenuAndPopup(
      registry, "&Analysis/Data &Statistics...", "Data &Statistics", CommandState::HighlightedPanel,
      [&context](CTavlinDoc& doc, CTavlinView& view) { RunStatisticsCommand(doc, CurrentPanel(view), context.owner); });
  // In the context menu this needs a highlighted marker, not just a panel; the menu bar entry is
  // open without one.
  AddMenuAndPopup(registry, "&Analysis/Correlation...", "Correlation...", CommandState::HighlightedMarker,
                  [&context](CTavlinDoc& doc, CTavlinView& view) {
                    RunCorrelationCommand(doc, CurrentPanel(view), Marker(view), context.owner);
                    view.LayoutPage();
                  });
  RegisterSlices(registry, context);
}

}  // namespace tavlin
