// Saving a document: the questions before writing and the write through a temporary file.
// See docs/document.md.
#include <algorithm>
#include <filesystem>

#include "app/document/doc_paths.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace fs = std::filesystem;

bool CTavlinDoc::OnSaveDocument(const std::string& path) {
  const bool internalFields =
      std::any_of(Data.Data.begin(), Data.Data.end(), [](const auto& data) { return data->HasInternalFields(); });
  if (InternalData == 0 && internalFields &&
      !Prompts().AskYesNo("Some data in the document is interally defined.\nSaving the document without saving the "
                          "data with it\ncould make the document invalid.\n\nContinue?")) {
    return false;
  }
  std::string target = path;
  if (!IsDocumentExtension(path) &&
      Prompts().AskYesNo("The file does not have the standard Tavlin extension of \"TVL\".\nWould you like to save it "
                         "with the standard extension?")) {
    target = HasFileExtension(path) ? WithTavlinExtension(path) : path + ".tvl";
  }
  if (IsReadOnlyFile(target) &&
      !Prompts().AskYesNo("The file " + target + " is read-only.\nDo you want to replace it anyway?")) {
    return false;
  }
  std::string bytes;
  {
    CArchive ar = CArchive::ForStoring(bytes, Services());
    const std::string saved = pathName_;
    pathName_ = target;  // relative data paths are written from the new folder
    Serialize(ar);
    pathName_ = saved;
  }
  if (!WriteFileSafely(target, bytes)) return false;
  readStamp_ = StampOf(target);
  SetModifiedFlag(false);
  return true;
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
  // Another program, or another instance of this one, may have saved it meanwhile.
  const DiskStamp onDisk = StampOf(target);
  if (!pathFromDataFile_ && readFrom_ == target && onDisk.exists && onDisk != readStamp_ &&
      !Prompts().AskYesNo("The file " + target +
                          " has been changed on disk since it was opened or last saved.\nDo you want to replace it?")) {
    return false;
  }
  if (!OnSaveDocument(target)) return false;
  pathFromDataFile_ = false;
  ShowPathsInFrame();
  // The old document goes only now that the new one is complete.
  if (converted && deleteOld) fs::remove(readFrom_, error);
  readFrom_ = target;
  Untitled = 0;
  return true;
}

bool CTavlinDoc::DoSaveAs() {
  std::string chosen;
  if (!host_->ChooseSavePath(WithoutExtension(pathName_), chosen)) return false;
  RestoreSavedDataLocations();
  if (!OnSaveDocument(chosen)) return false;
  SetPathName(chosen);
  readFrom_ = pathName_;
  pathFromDataFile_ = false;
  ShowPathsInFrame();
  Untitled = 0;
  return true;
}

// Writes the bytes to a temporary file beside the target and renames it over the target
// only when all of it is on disk; on failure the old file stays as it was. A target that
// is a symbolic link stays one: the file it points to is replaced.
bool CTavlinDoc::WriteFileSafely(const std::string& path, const std::string& bytes) {
  std::string reason;
  if (ReplaceFileContents(path, bytes, reason)) return true;
  Prompts().Error("Unable to save the document " + path + ":\n" + reason);
  return false;
}

}  // namespace tavlin
