#pragma once
// What the data code needs of the application around it: the message boxes, the
// settings block, a way to open a progress window, the main frame's data-file line and
// what follows a load's records as they are written (the drawing's summaries). Tests and
// batch tools leave the defaults (silent prompts, default settings, no window, nothing).
#include <functional>
#include <memory>
#include <string>

#include "data/import_dialogs.h"
#include "data/load_follower.h"
#include "data/options.h"
#include "platform/progress.h"
#include "platform/prompts.h"

namespace tavlin {

class DataServices {
 public:
  using ProgressFactory = std::function<std::unique_ptr<Progress>()>;
  using DataFileTextSink = std::function<void(const std::string&)>;

  DataServices();
  DataServices(Prompter& prompter, COptions& options);

  Prompter& Prompts() const { return *prompter_; }
  COptions& Options() const { return *options_; }
  // A new progress window (without a parent: it disables the main window while it is up).
  std::unique_ptr<Progress> MakeProgress() const;
  // The dialogs that column discovery of text and PDS files shows.
  ImportDialogs& Dialogs() const { return *dialogs_; }
  void SetImportDialogs(ImportDialogs& dialogs) { dialogs_ = &dialogs; }
  // Shows the name of the data file just loaded in the main frame, when there is one.
  void SetDataFileText(const std::string& text) const;

  void SetProgressFactory(ProgressFactory factory) { progressFactory_ = std::move(factory); }
  // Messages go to `prompter` instead (a copy of the services that gathers those of a read).
  void SetPrompter(Prompter& prompter) { prompter_ = &prompter; }
  void SetDataFileTextSink(DataFileTextSink sink) { dataFileText_ = std::move(sink); }
  void SetLoadFollowerFactory(LoadFollowerFactory factory) { loadFollowers_ = std::move(factory); }
  // What follows a full load's fresh buffers; null when nothing does.
  std::unique_ptr<LoadFollower> FollowLoad(std::vector<LoadedBuffer> buffers) const {
    return loadFollowers_ ? loadFollowers_(std::move(buffers)) : nullptr;
  }

 private:
  std::shared_ptr<SilentPrompter> silent_;
  std::shared_ptr<COptions> defaultOptions_;
  Prompter* prompter_;
  COptions* options_;
  std::shared_ptr<ImportDialogs> defaultDialogs_;
  ImportDialogs* dialogs_;
  ProgressFactory progressFactory_;
  DataFileTextSink dataFileText_;
  LoadFollowerFactory loadFollowers_;
};

}  // namespace tavlin
