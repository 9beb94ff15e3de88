#pragma once
// The sets of view commands, each registered by the dialogs that carry it out. The
// application calls every one once, after the frame and the document host exist.
#include "app/view/ui/view_command_registry.h"

class QWidget;

namespace tavlin {

struct ApplicationSettings;
class Prompter;
class ProfileStore;
class QtDocumentHost;

// Lives as long as the application: commands may keep a reference to it.
struct CommandContext {
  QWidget* owner;                 // the main frame: the parent of the dialogs
  ApplicationSettings& settings;  // the program's settings, written at exit
  ProfileStore& store;            // the application's profile, for sections of its own
  QtDocumentHost& host;           // opens new document windows (ShowDocument)
  Prompter& prompter;
};

void RegisterViewCommands(ViewCommandRegistry& registry, CommandContext& context);      // tracking, layout
void RegisterMarkerCommands(ViewCommandRegistry& registry, CommandContext& context);    // markers
void RegisterSubsetCommands(ViewCommandRegistry& registry, CommandContext& context);    // subsets
void RegisterAnalysisCommands(ViewCommandRegistry& registry, CommandContext& context);  // analyses
void RegisterSheetCommands(ViewCommandRegistry& registry, CommandContext& context);     // trace, panel sheets
void RegisterPageCommands(ViewCommandRegistry& registry, CommandContext& context);      // page, lock, nudge
void RegisterDataFlowCommands(ViewCommandRegistry& registry, CommandContext& context);  // data flow
void RegisterDataCommands(ViewCommandRegistry& registry, CommandContext& context);      // data sets, fields

// Every set, in the order of the menus.
inline void RegisterAllViewCommands(ViewCommandRegistry& registry, CommandContext& context) {
  RegisterViewCommands(registry, context);
  RegisterSheetCommands(registry, context);
  RegisterPageCommands(registry, context);
  RegisterMarkerCommands(registry, context);
  RegisterSubsetCommands(registry, context);
  RegisterDataCommands(registry, context);
  RegisterAnalysisCommands(registry, context);
  RegisterDataFlowCommands(registry, context);
}

}  // namespace tavlin
