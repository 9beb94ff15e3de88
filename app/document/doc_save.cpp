// Saving a document: the questions before writing, and the write, which replaces the file
// only when complete and only while no one else replaced it since the user last saw it.
// See docs/document.md.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/document/doc_paths.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

std::string ChangedOnDiskQuestion(const std::string& path) {
  return "The file " + path +
         " has been changed on disk since it was opened or last saved.\nDo you want to replace it?";
}

}  // namespace

bool CTavlinDoc::OnSaveDocument(const std::string& path) { return SaveDocument(path, nullptr).has_value(); }

std::optional<std::string> CTavlinDoc::SaveDocument(const std::string& path, const DiskStamp* seen) {
  const bool internalFields =
      std::any_of(Data.Data.begin(), Data.Data.end(), [](const auto& data) { return data->HasInternalFields(); });
  if (InternalData == 0 && internalFields &&
      !Prompts().AskYesNo("Some data in the document is interally defined.\nSaving the document without saving the "
                          "data with it\ncould make the document invalid.\n\nContinue?")) {
    return std::nullopt;
  }
  std::string target = path;
  if (!IsDocumentExtension(path) &&
      Prompts().AskYesNo("The file does not have the standard Tavlin extension of \"TVL\".\nWould you like to save it "
                         "with the standard extension?")) {
    target = HasFileExtension(path) ? WithTavlinExtension(path) : path + ".tvl";
  }
  if (IsReadOnlyFile(target) &&
      !Prompts().AskYesNo("The file " + target + " is read-only.\nDo you want to replace it anyway?")) {
    return std::nullopt;
  }
  // The file the user agreed to replace: what the caller looked at; for the document's own
  // file what it last read or wrote; else what is there now.
  const DiskStamp replaced = seen && target == path ? *seen : IsOwnFile(target) ? readStamp_ : StampOf(target);
  std::string bytes;
  {
    CArchive ar = CArchive::ForStoring(bytes, Services());
    const std::string saved = pathName_;
    pathName_ = target;  // relative data paths are written from the new folder
    Serialize(ar);
    pathName_ = saved;
  }
  if (!WriteFileSafely(target, bytes, replaced)) return std::nullopt;
  SetModifiedFlag(false);
  return target;
}

bool CTavlinDoc::DoSave() {
  if (Untitled) return DoSaveAs();
  // A document read from an older ".cda" is saved as ".tvl" under the same name when the
  // user says Yes; No saves it back into the ".cda" file, and the next Save asks again.
  bool deleteOld = false;
  const bool fromCda =
      EqualIgnoringCase(FileExtension(readFrom_), "cda") && WithTavlinExtension(readFrom_) == pathName_;
  const bool converted = fromCda && host_->ConvertCda(deleteOld);
  const std::string target = fromCda && !converted ? readFrom_ : pathName_;
  std::error_code error;
  if (pathFromDataFile_ && fs::exists(target, error) &&
      !Prompts().AskYesNo("The file " + target + " already exists.\nDo you want to replace it?")) {
    return false;
  }
  // Another program, or another instance of this one, may have saved it meanwhile; and may
  // do so while this save runs, which the write looks for again.
  const DiskStamp onDisk = StampOf(target);
  if (IsOwnFile(target) && ChangedSince(readStamp_, onDisk) && !Prompts().AskYesNo(ChangedOnDiskQuestion(target))) {
    return false;
  }
  const std::optional<std::string> written = SaveDocument(target, &onDisk);
  if (!written) return false;
  // A name without the standard extension that the user agreed to give it: the document
  // is the file written from now on, or every later Save would ask again.
  if (*written != target) SetPathName(*written);
  pathFromDataFile_ = false;
  NameAfterFile();
  ShowPathsInFrame();
  // The old document goes only now that the new one is complete.
  if (converted && deleteOld) fs::remove(readFrom_, error);
  readFrom_ = *written;
  Untitled = 0;
  return true;
}

bool CTavlinDoc::DoSaveAs() {
  std::string chosen;
  if (!host_->ChooseSavePath(WithoutExtension(pathName_), chosen)) return false;
  RestoreSavedDataLocations();
  // The document takes the name of the file written: with ".tvl" when the user agreed to
  // add it to a name without an extension.
  const std::optional<std::string> written = SaveDocument(chosen, nullptr);
  if (!written) return false;
  SetPathName(*written);
  NameAfterFile();
  readFrom_ = pathName_;
  pathFromDataFile_ = false;
  ShowPathsInFrame();
  Untitled = 0;
  return true;
}

void CTavlinDoc::NameAfterFile() {
  SetTitle(fs::path(pathName_).filename().string());
  host_->ShowTitle(*this);
}

bool CTavlinDoc::IsOwnFile(const std::string& path) const { return !pathFromDataFile_ && stampedPath_ == path; }

// Writes the bytes to a temporary file beside the target and renames it over the target
// only when all of it is on disk; on failure the old file stays as it was. A target that
// is a symbolic link stays one: the file it points to is replaced. From the last look at
// the file to the rename the save holds the file's lock, so that another instance saving
// the same file waits and then finds this one's file changed, instead of both renaming
// over each other; a file replaced meanwhile is asked about, with the lock let go.
bool CTavlinDoc::WriteFileSafely(const std::string& path, const std::string& bytes, DiskStamp replaced) {
  const fs::path target = ReplacedFile(path);
  for (;;) {
    ReplaceLock lock;
    if (!TakeSaveLock(lock, target, path)) return false;
    const ReplaceResult result = ReplaceFileIfUnchanged(target, bytes, replaced);
    if (result.outcome == ReplaceResult::Outcome::Replaced) {
      stampedPath_ = path;
      readStamp_ = result.found;
      return true;
    }
    if (result.outcome == ReplaceResult::Outcome::Failed) {
      Prompts().Error("Unable to save the document " + path + ":\n" + result.reason);
      return false;
    }
    lock.Release();  // nobody waits while the question is open
    if (!Prompts().AskYesNo(ReplaceChangedFileQuestion(path, replaced))) return false;
    replaced = result.found;
  }
}

// Waits for another instance's save of the file under a progress window with Cancel, up
// to kReplaceLockWait; false (with a message when the wait ran out) when it did not end.
bool CTavlinDoc::TakeSaveLock(ReplaceLock& lock, const fs::path& target, const std::string& path) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_ptr<Progress> progress;
  bool cancelled = false;
  const ReplaceLock::State state = lock.Take(target, [&] {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (!progress) {
      progress = Services().MakeProgress();
      progress->SetStatus("Waiting for another save of " + target.filename().string() + " to finish...");
      progress->SetRange(0, static_cast<int>(kReplaceLockWait.count()));
    }
    progress->SetPos(static_cast<int>(std::min(waited, kReplaceLockWait).count()));
    cancelled = progress->CheckCancel();
    return !cancelled && waited < kReplaceLockWait;
  });
  progress.reset();
  if (state != ReplaceLock::State::Busy) return true;
  if (!cancelled) {
    Prompts().Warn("The file " + path +
                   " is being saved by another instance of Tavlin.\nThis document was not saved; save it again "
                   "when that save has finished.");
  }
  return false;
}

// The question when the file changed under a save: the usual one for the document's own
// file; for a file that was not there when the user chose it, the usual one of a file that
// exists; else one that says when it changed.
std::string CTavlinDoc::ReplaceChangedFileQuestion(const std::string& path, const DiskStamp& replaced) const {
  if (IsOwnFile(path)) return ChangedOnDiskQuestion(path);
  if (!replaced.exists) return "The file " + path + " already exists.\nDo you want to replace it?";
  return "The file " + path +
         " has been changed on disk while this document was being saved.\nDo you want to "
         "replace it?";
}

}  // namespace tavlin
