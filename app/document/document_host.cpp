/*
 * Answers a document's questions from queues filled beforehand instead of from dialogs. Each
 * chooser takes the front entry of its own queue, so answers must be queued in the order the
 * document will ask. Some also record the request before answering, which keeps it even when the
 * answer cancels. The layout step runs a script over the session, by default one that builds the
 * panels from its fields.
 */
#include "app/document/document_host.h"

#include <algorithm>

#include "app/document/tavlin_doc.h"
#include "data/tavlin_data.h"
#include "plot/draw/field_summary.h"
#include "plot/tavlin_panel.h"

namespace tavlin {
namespace {

// On an empty queue out keeps its value, which lets callers preset the answer they fall back on.
template <typename T>
bool TakeFront(std::deque<T>& queue, T& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

}  // namespace

bool ScriptedLayoutPort::RunLayout(LayoutSession& session) {
  ++runs_;
  return script_ ? script_(session) : true;
}

// Fields of Type 0 get no panel, and only the first of them serves as X; without one, x stays
// null. Two other fields give IDs 0 and 1 in rows 1 and 2.
bool ScriptedLayoutPort::OnePanelPerField(LayoutSession& session) {
  const auto isTime = [](const CTavlinField* field) { return field->Type == 0; };
  const auto time = std::find_if(session.fields.begin(), session.fields.end(), isTime);
  const CTavlinField* x = time == session.fields.end() ? nullptr : *time;
  int row = 0;
  for (const CTavlinField* field : session.fields) {
    if (isTime(field)) continue;
    auto panel = std::make_unique<CTavlinPanel>();
    panel->SetDefaults(x != nullptr, COptions());
    panel->ID = row;
    panel->Row = ++row;
    panel->Column = 1;
    panel->AddTraceByFields(x, field, nullptr, nullptr);
    session.panels.push_back(std::move(panel));
  }
  return true;
}

HeadlessDocumentHost::HeadlessDocumentHost() : HeadlessDocumentHost(DataServices()) {}

HeadlessDocumentHost::HeadlessDocumentHost(DataServices services) : services_(std::move(services)) {
  services_.SetLoadFollowerFactory(SummariesWhileLoading);
}

bool HeadlessDocumentHost::ChooseDataFiles(std::vector<std::string>& paths) {
  return TakeFront(dataFileChoices, paths);
}

bool HeadlessDocumentHost::ChooseFolder(const std::string&, const std::string&, std::string& chosen) {
  // Cleared first, so that an empty queue cannot leave the caller's old text looking like a
  // choice.
  chosen.clear();
  TakeFront(folderAnswers, chosen);
  return !chosen.empty();
}

bool HeadlessDocumentHost::ConfirmFileList(std::vector<std::string>&) {
  bool answer = true;
  TakeFront(fileListAnswers, answer);
  return answer;
}

bool HeadlessDocumentHost::ChooseDataFile(const DataFileRequest& request, std::string& path) {
  dataFileRequests.push_back(request);
  return TakeFront(dataFileAnswers, path) && !path.empty();
}

bool HeadlessDocumentHost::AssignFields(const std::vector<std::string>& missing, const std::vector<std::string>&,
                                        std::vector<std::string>& entries) {
  assignRequests.push_back(missing);
  return TakeFront(assignments, entries);
}

bool HeadlessDocumentHost::ConvertCda(bool& deleteOld) {
  // Starts as No, so an empty queue declines and deleteOld stays untouched.
  int answer = -1;
  if (!TakeFront(cdaAnswers, answer) || answer < 0) return false;
  deleteOld = answer == 1;
  return true;
}

void HeadlessDocumentHost::ShowTitle(const CTavlinDoc& document) { shownTitle = document.GetTitle(); }

bool HeadlessDocumentHost::ChooseSavePath(const std::string& proposed, std::string& chosen) {
  proposedSaveNames.push_back(proposed);
  return TakeFront(savePaths, chosen) && !chosen.empty();
}

}  // namespace tavlin
