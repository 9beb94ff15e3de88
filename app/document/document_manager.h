#pragma once
// The one way documents come into being: the document template found by extension, the
// "Document%d" numbers of new windows, what a path opens as, and the recent-file list,
// which is shown as stored (the program itself never adds to it).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

class ProfileStore;
class Prompter;

// A kind of document window with the file types it opens.
struct CDocTemplate {
  std::string name;              // "Tavlin"
  std::string filterName;        // "Tavlin Files (*.tvl; *.ffh; *.des; *.lbl)"
  std::string filterExtensions;  // ".TVL;.DES;.FFH;.LBL"
};

// How a path opens: a document file is read; a data file (or a bare name that has one of
// the data extensions on disk) becomes a new document laid out from its data.
enum class OpenKind { Document, DataFile };
OpenKind OpenKindOfPath(std::string_view path);

// True when one ";"-separated piece of the list equals the extension, ignoring case.
bool ExtensionListHolds(std::string_view list, std::string_view extension);

// Where the frame makes windows: a new empty document or one opened from a path.
class DocumentWindows {
 public:
  virtual ~DocumentWindows() = default;
  virtual bool NewDocumentWindow(const CDocTemplate& docTemplate) = 0;
  virtual bool OpenDocumentWindow(const CDocTemplate& docTemplate, const std::string& path, OpenKind kind) = 0;
};

class DocumentManager {
 public:
  static constexpr int kRecentFileCount = 8;

  DocumentManager();  // registers the program's one template

  const std::vector<std::unique_ptr<CDocTemplate>>& templates() const { return templates_; }
  void AddTemplate(CDocTemplate docTemplate);
  // The first template whose extension list holds the extension (with its dot); null.
  const CDocTemplate* FindTemplateForExtension(std::string_view extension) const;

  // The next "Document%d" title; the counter starts at 1 and counts the whole run.
  std::string TakeDocumentTitle();
  int TakeDocumentNumber() { return nextDocumentNumber_++; }
  int nextDocumentNumber() const { return nextDocumentNumber_; }

  // File > New: the template of ".tvl" (the first one, after a message, when none).
  bool NewDocument(DocumentWindows& windows, Prompter& prompter) const;
  // Command line, drop, second start, recent list, File > Open.
  bool OpenDocumentFile(DocumentWindows& windows, const std::string& path) const;

  // "Recent File List"/"File1".."File8", as stored; written back unchanged at exit.
  void ReadRecentFiles(const ProfileStore& store);
  void WriteRecentFiles(ProfileStore& store) const;
  const std::vector<std::string>& recentFiles() const { return recentFiles_; }

 private:
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
  std::vector<std::string> recentFiles_;
  int nextDocumentNumber_ = 1;
};

}  // namespace tavlin
