#pragma once
// The document of one window: its data sets, the page that plots them, the transformations
// applied to the data, the stored programs, the user's fields and the undo list. It reaches
// the user only through its DocumentHost (prompts, progress, layout dialog, choosers), so
// every path (open, lay out, run programs, rotate, save, reopen) runs headless.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/doc_items.h"
#include "app/document/document_host.h"
#include "data/archive.h"
#include "data/tavlin_data.h"
#include "platform/replacing_path.h"
#include "plot/tavlin_page.h"

namespace tavlin {

// Annotation styles of an X axis.
constexpr int kAnnotateAllRecords = 27;
constexpr int kAnnotateTime = 4;

class CTavlinDoc {
 public:
  explicit CTavlinDoc(DocumentHost& host);
  CTavlinDoc(const CTavlinDoc&) = delete;
  CTavlinDoc& operator=(const CTavlinDoc&) = delete;
  ~CTavlinDoc();

  DocumentHost& Host() const { return *host_; }
  DataServices& Services() const { return host_->Services(); }
  Prompter& Prompts() const { return host_->Services().Prompts(); }

  // --- What the document owns ---
  CTavlinDataset Data;
  CTavlinPage Page;
  int InternalData = 0;
  // The minimum-variance eigenvectors row by row (the rotation), then the three eigenvalues
  // (the scale factors of the rotation).
  std::array<double, 12> Rotation{};
  std::vector<std::unique_ptr<CApplyItem>> ApplyItems;
  int TrackVertical = 1;
  int TrackHorizontal = 0;
  std::string DataFileText = "Undefined";
  int Untitled = 0;  // built by OnNewDocument and never saved: Save asks for a name
  std::vector<std::unique_ptr<CEditItem>> EditItems;
  std::vector<std::unique_ptr<CProgramItem>> ProgramItems;
  std::vector<std::unique_ptr<CFieldItem>> FieldItems;
  int ScrollWarningShown = 0;  // either scroll warning was shown (not persisted)

  // --- Name, title, modified flag ---
  // Takes the path with its extension (of the file name only) replaced by ".tvl".
  void SetPathName(std::string_view path);
  const std::string& GetPathName() const { return pathName_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& GetTitle() const { return title_; }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  void SetViewReady(bool ready) { viewReady_ = ready; }
  bool IsViewReady() const { return viewReady_; }

  // --- Lifecycle ---
  bool OnNewDocument();
  bool OnOpenDocument(const std::string& path);
  // Writes the document under the path (through a temporary file, see docs/document.md);
  // false, with the previous file untouched, when it could not or when the user would
  // not replace a file that another program wrote while this one was saved.
  bool OnSaveDocument(const std::string& path);
  void DeleteContents();
  // File > Save and File > Save As: false when nothing was written.
  bool DoSave();
  bool DoSaveAs();
  // The page of a document whose data sets are set but not loaded, through the layout
  // dialog; merge appends the records of the later data sets to the first.
  bool LayoutNewDocument(bool merge);
  bool OpenDataFileAsDocument(std::string_view path);
  // The layout dialog over the page (doc_layout_edit.cpp): true when the page took the
  // edit. Views must forget their pointers into the old panels afterwards.
  bool EditLayout(const CTavlinPanel* panelToSelect);
  // Appends a data set (numbered by its position) that is not loaded yet.
  CTavlinData* AppendDataSet(std::string_view path);
  void CopyLayoutTo(CTavlinDoc& target, const CTavlinPanel* first, const CTavlinPanel* last, double xmin,
                    double xmax) const;
  bool ReassignColumns();
  void ShowPathsInFrame();
  // The names the page uses (first trace's X of each panel, every Y, every variable's field)
  // that no data set provides and the document will not create (no field item, no group
  // of channels to merge), once per use.
  std::vector<std::string> MissingColumns() const;

  // --- Data operations ---
  bool AddNewField(const CFieldItem& item);
  // After a load: makes the fields the document defines that the data lack (those of the
  // field items, and the merged fields the page names) and fills each merged one made from
  // its channels again, so that it shows what it showed when it was saved.
  void RecreateDocumentFields();
  // The channels of the multi-channel group whose merged field ("<first channel>_merged")
  // the name is; none when it names no such field of these data.
  std::vector<CTavlinField*> MergedChannelsFor(std::string_view name) const;
  bool RunProgram(std::string_view text);
  void ApplyRotation(std::string_view x, std::string_view y, std::string_view z);
  void ResetRotation();
  bool HasRotation() const;
  void UpdateAllPanels();
  void UpdatePanel(CTavlinPanel& panel);
  // The panel's range along the axis (0 X, 1 Y) from the data it plots.
  void RecomputeAxisFromData(CTavlinPanel& panel, int axis);

  // --- File format (doc_serialize.cpp, doc_legacy.cpp) ---
  void Serialize(CArchive& ar);
  // The older binary documents; false when the file is bad or runs short.
  bool SerializeLegacy(CArchive& ar);
  void SerializeTheme(CArchive& ar);
  // Whether the bytes are the tag text (a header line or a start tag first), not the older
  // binary format.
  static bool IsTagText(std::string_view bytes);

  // --- Items (doc_items.cpp) ---
  CApplyItem* AddApplyItem(int type, std::string_view x, std::string_view y, std::string_view z);
  std::string AddFieldDescription(std::string_view name, std::string_view units);
  bool HasFieldItem(std::string_view name) const;
  void AddProgramItem(std::string_view text);
  CEditItem* AddEditItem(int kind, std::string_view description, std::string_view text);
  bool CanUndo() const { return !EditItems.empty(); }
  void Undo();

  // --- Time window, markers, axes (doc_time_window.cpp) ---
  int ScrollPanel(CTavlinPanel* panel, double dx);
  // Moves the panel's window by dx wherever that lands (a jump); 0 for a panel whose first
  // trace shows all records, which has no window to move.
  int MovePanel(CTavlinPanel* panel, double dx);
  int AdjustAxisMax(CTavlinPanel* panel, double dx);
  // Pure queries: whether the window lies a whole width before the first value (after the
  // last) of every trace. The menu updates use these.
  bool IsPanelAtDataStart(const CTavlinPanel* panel) const;
  bool IsPanelAtDataEnd(const CTavlinPanel* panel) const;
  bool IsPageAtDataStart() const;
  bool IsPageAtDataEnd() const;
  // Commands: the query, with the warning the first time in this document.
  int CheckScrollPastStart();
  int CheckScrollPastEnd();
  CTavlinMarker* AddMarker(CTavlinPanel* panel, const CTavlinMarker& marker, bool keepLabel);
  CTavlinMarker* GetSelectedMarker() const;
  CTavlinPanel* FindPanelOfMarker(const CTavlinMarker* marker) const;
  void ApplyMarkerRangeToOtherPanels();
  static int GetTimeFormatForSpan(double start, double end, bool allRecords);
  CStringListUnique GetUsedFieldNames() const;
  void CopyStyleFrom(const CTavlinDoc* other);

 private:
  bool OpenTagDocument(const std::string& path);
  bool ReadDocumentFile(const std::string& path);
  bool RelocateDataSet(CTavlinData& data);
  void RestoreSavedDataLocations();
  bool OpenSpaseDataSets();
  bool AskReassignMissing(const std::vector<std::string>& missing);
  void FitRecordWindowsAfterRelocation();
  void ExtendAllRecordTraces();
  void ReapplyRotations();
  void SetDefaultGrid();
  void MergeDataSets();
  void SetUpNewPage(LayoutSession& session);
  void FitNewPanel(CTavlinPanel& panel);
  // OnSaveDocument after DoSave looked at the file: `seen` is what it saw (or null). The
  // file written (the path, or the path with ".tvl" the user agreed to); none when nothing was.
  std::optional<std::string> SaveDocument(const std::string& path, const DiskStamp* seen);
  bool WriteFileSafely(const std::string& path, const std::string& bytes, DiskStamp replaced);
  bool TakeSaveLock(ReplaceLock& lock, const std::filesystem::path& target, const std::string& path);
  // After a save to a new file: the document and its window take the file's name.
  void NameAfterFile();
  // The file this document was read from or last saved to (not a name taken from a data file).
  bool IsOwnFile(const std::string& path) const;
  std::string ReplaceChangedFileQuestion(const std::string& path, const DiskStamp& replaced) const;

  DocumentHost* host_;
  std::string pathName_;
  std::string title_;
  bool modified_ = false;
  bool viewReady_ = true;
  // Opened from a data file and not saved since: its path names a ".tvl" that may be
  // another document.
  bool pathFromDataFile_ = false;
  std::string readFrom_;  // the document file read or last written (a ".cda" is converted on Save)
  // The file last read or written under its own name (with the ".tvl" a save may add) and
  // its stamp then: another program or instance may replace it.
  std::string stampedPath_;
  DiskStamp readStamp_;
};

}  // namespace tavlin
