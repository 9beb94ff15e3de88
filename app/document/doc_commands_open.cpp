// File > Open Data File...: the open-data dialog's working list and what the document does
// with it after OK (discover columns, look up the page's fields, load, rescale).
#include <algorithm>

#include "app/document/doc_commands.h"
#include "app/document/tavlin_doc.h"
#include "plot/time_units.h"

namespace tavlin {

// --- The dialog's working list ---

OpenDataSession::OpenDataSession(const CTavlinDataset& data) {
  // These are plain pointers: the document still owns the links, and the session only reorders and
  // drops entries in its own list until Commit.
  for (const auto& item : data.Data) items_.push_back(item.get());
}

std::string OpenDataSession::EntryText(const CTavlinData& data) {
  std::string text = std::to_string(data.DataNumber) + ") ";
  text += data.HasInternalFields() ? std::string("<Internal Data>") : CompactPathText(data.FileName, 40);
  return text;
}

// One above the highest number in the list, so gaps stay open: 1, 2 and 5 give 6, and an empty
// list gives 1.
int OpenDataSession::NextDataNumber() const {
  int highest = 0;
  for (const CTavlinData* item : items_) highest = std::max(highest, item->DataNumber);
  return highest + 1;
}

// The session owns new links through created_ until Commit, even those later taken off the list.
// The returned pointer stays valid while created_ grows, because each link is a separate heap
// object.
CTavlinData* OpenDataSession::MakeData() {
  created_.push_back(std::make_unique<CTavlinData>());
  return created_.back().get();
}

CTavlinData* OpenDataSession::AddDataFile(std::string_view path) {
  CTavlinData* data = MakeData();
  // Numbered before it joins items_, so the highest number is sought among the other links only.
  data->DataNumber = NextDataNumber();
  items_.push_back(data);
  data->SetDataPath(path);
  return data;
}

// The new link takes the old one's place, number and file type; a position past the end changes
// nothing and gives null. The old link stays alive with its owner until Commit, which is why its
// options and fields can still be read here.
CTavlinData* OpenDataSession::ReplaceDataFile(size_t position, std::string_view path) {
  if (position >= items_.size()) return nullptr;
  CTavlinData* old = items_[position];
  removed_.push_back(old);
  CTavlinData* data = MakeData();
  data->CopyAsciiOptions(*old);
  items_[position] = data;
  data->SetDataPath(path);
  // Keeping the number means AnyReplaced does not count this link as gone; OpenDataFile notices
  // the new file through its column names being read.
  data->DataNumber = old->DataNumber;
  data->FileType = old->FileType;
  // An ASCII link also inherits the column descriptions, as new field objects that belong to the
  // new link.
  if (data->FileType == kFileTypeAscii) {
    for (const auto& field : old->Fields) {
      auto copy = std::make_unique<CTavlinField>();
      copy->CopyAttributes(field.get());
      data->AppendField(std::move(copy));
    }
  }
  return data;
}

// Takes the link off the list without destroying it; that happens in Commit, when no entry claims
// it.
void OpenDataSession::Remove(size_t position) {
  if (position >= items_.size()) return;
  removed_.push_back(items_[position]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
}

void OpenDataSession::DropFiles(size_t position, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (position < items_.size()) {
      ReplaceDataFile(position++, path);
    } else {
      AddDataFile(path);
    }
  }
}

// Gathers the links of both owners, the document and the session, in one pool, then rebuilds the
// document's list in the order of items_. Links that nobody claimed are destroyed with the pool on
// return.
void OpenDataSession::Commit(CTavlinDataset& data) {
  std::vector<std::unique_ptr<CTavlinData>> owned;
  for (auto& item : data.Data) owned.push_back(std::move(item));
  for (auto& item : created_) owned.push_back(std::move(item));
  created_.clear();
  data.Data.clear();
  // Each link of the new list moves into the document; whatever is left (taken out) goes.
  for (CTavlinData* item : items_) {
    const auto found = std::find_if(owned.begin(), owned.end(), [&](const auto& own) { return own.get() == item; });
    if (found != owned.end()) data.Data.push_back(std::move(*found));
  }
  // Some of these pointers lead to links about to be destroyed, so both lists are emptied and the
  // session holds nothing after Commit.
  removed_.clear();
  items_.clear();
}

// --- The command ---

namespace {

bool NeedsReading(const CTavlinData& data) { return data.NeedsLoad != 0 && !data.HasInternalFields(); }

// Compares data numbers, not files: true when a number in the document no longer occurs in the
// edited list.
bool AnyReplaced(const CTavlinDataset& before, const std::vector<CTavlinData*>& after) {
  for (const auto& data : before.Data) {
    const int number = data->DataNumber;
    if (std::none_of(after.begin(), after.end(), [&](const CTavlinData* item) { return item->DataNumber == number; })) {
      return true;
    }
  }
  return false;
}

// Column discovery of every link that needs it; `read` tells whether at least one was
// read. False when the user stopped a read, which ends the command there.
bool ReadNewColumnNames(CTavlinDoc& doc, bool& read) {
  read = false;
  for (const auto& data : doc.Data.Data) {
    if (!NeedsReading(*data)) continue;
    if (data->ReadColumnNames(doc.Services(), false) == 1) {
      read = true;
    } else if (data->StoppedByUser) {
      return false;
    } else {
      // A file that fails only brings a warning, and the loop goes on to the next link.
      doc.Prompts().Warn("Unable to get column names from file:\n\t" + data->GetFileName());
    }
  }
  return true;
}

bool AskReassign(CTavlinDoc& doc, const std::vector<std::string>& missing) {
  std::string text = "Unable to find columns: ";
  for (const std::string& name : missing) text += name + ", ";
  text += "in Flatfile ";
  if (!doc.Data.Data.empty()) text += doc.Data.Data.back()->GetFileName();
  text += ".\n Flatfile not opened. Reassign data column names?";
  // The columns are reassigned only after a yes, and the result is true only if that succeeds as
  // well.
  return doc.Prompts().AskYesNo(text) && doc.ReassignColumns();
}

void LoadPendingData(CTavlinDoc& doc) {
  const size_t count = doc.Data.Data.size();
  for (size_t i = 0; i < count; ++i) {
    CTavlinData& data = *doc.Data.Data[i];
    if (!NeedsReading(data)) continue;
    // Counts positions among all links, skipped ones included: if only the third of three needs
    // reading, the text is "Reading file 3 of 3...".
    const std::string status = "Reading file " + std::to_string(i + 1) + " of " + std::to_string(count) + "...";
    if (data.LoadData(doc.Services(), status, -1, -1) != 1 && !data.StoppedByUser) {
      doc.Prompts().Warn("Unable to read data file:\n\t" + data.GetFileName());
    }
  }
}

// Record windows that the new data no longer hold come back inside it; the axes the user
// chose follow the data.
void FitPanelsToNewData(CTavlinDoc& doc, bool rescaleX, bool rescaleY) {
  for (const auto& panel : doc.Page.Panels) {
    for (const auto& trace : panel->Traces) {
      const CTavlinField* x = doc.Data.FindField(trace->DataNameX);
      if (!x) continue;
      const int64_t records = x->DataPoints;
      // With 500 records, a window starting at 700 goes back to 0; rescaling then sets its end to
      // 1000, and the last check cuts that to 499. A field without records ends up with the window
      // 0 to 0.
      if (trace->FirstPoint > records - 1) trace->FirstPoint = 0;
      if (rescaleX) trace->LastPoint = trace->FirstPoint + 1000;
      if (trace->LastPoint > records - 1) trace->LastPoint = static_cast<int>(std::max<int64_t>(records - 1, 0));
    }
    if (rescaleX) doc.RecomputeAxisFromData(*panel, 0);
    if (rescaleY) doc.RecomputeAxisFromData(*panel, 1);
  }
}

// Ends the state begun by SetViewReady(false) in OpenDataFile. Each way out after that call must
// pass through here, or the view would stay marked as not ready.
void FinishDrawing(CTavlinDoc& doc) {
  doc.SetViewReady(true);
  doc.Host().UpdateAllViews();
}

}  // namespace

// False only when the dialog is not accepted, and then nothing is committed. After Commit the
// result is true even if a read is stopped or the reassignment declined; the changed list of links
// stays.
bool OpenDataFile(CTavlinDoc& doc, DocumentCommandPort& port) {
  OpenDataSession session(doc.Data);
  if (!port.EditDataSets(session)) return false;
  // Must come before Commit, which rewrites the document's list and empties the session's.
  const bool replaced = AnyReplaced(doc.Data, session.Items());
  session.Commit(doc.Data);
  doc.SetModifiedFlag();
  doc.SetViewReady(false);

  bool read = false;
  if (!ReadNewColumnNames(doc, read)) {
    FinishDrawing(doc);
    return true;
  }
  if (replaced || read) {
    const std::vector<std::string> missing = doc.MissingColumns();
    if (!missing.empty() && !AskReassign(doc, missing)) {
      FinishDrawing(doc);
      return true;
    }
  }
  // The order matters: data first, then the document's own fields, then the stored programs, so
  // that each step finds the results of the earlier ones.
  LoadPendingData(doc);
  doc.RecreateDocumentFields();
  for (const auto& item : doc.ProgramItems) doc.RunProgram(item->Program);

  bool rescaleX = false, rescaleY = false;
  port.AskRescale(rescaleX, rescaleY);
  FitPanelsToNewData(doc, rescaleX, rescaleY);
  doc.UpdateAllPanels();
  FinishDrawing(doc);
  return true;
}

}  // namespace tavlin
