// The document's lifecycle: new from data files, open, save, empty, and the layout of a
// new document. See docs/document.md.
#include "app/document/tavlin_doc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/document/doc_paths.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "plot/axis_range.h"
#include "plot/time_units.h"

namespace tavlin {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A new trace that does not show all records starts with this many.
constexpr int kFirstWindowRecords = 1000;

// The index of the last record: 99 for 100 records, and 0 for an empty field, so that no window
// ends at -1.
int LastRecordOf(int64_t count) { return static_cast<int>(std::max<int64_t>(count - 1, 0)); }

// Appends the records of the parts to the field in one allocation of the total.
void AppendAllRecords(CTavlinField& field, const std::vector<const CTavlinField*>& parts) {
  if (parts.empty()) return;
  const int64_t elements = std::max<int64_t>(field.DataElements, 1);
  // Values can be copied as one block only when every part has the field's layout and number of
  // elements and the field is not a value list. Anything else goes through AppendRecords part by
  // part.
  const bool plain =
      field.ValueLayout != kValueList && std::all_of(parts.begin(), parts.end(), [&](const CTavlinField* part) {
        return part->ValueLayout == field.ValueLayout && part->DataElements == field.DataElements;
      });
  if (!plain) {
    for (const CTavlinField* part : parts) field.AppendRecords(*part);
    return;
  }
  // Counts only values that belong to records: 100 records of 3 elements count as 300 even if the
  // buffer holds 512, and a buffer with fewer than 300 is never read past its end.
  const auto heldValues = [&](const CTavlinField& f) { return std::min(f.ValueCount(), f.DataPoints * elements); };
  int64_t total = heldValues(field);
  for (const CTavlinField* part : parts) total += heldValues(*part);
  auto values = std::make_unique<double[]>(static_cast<size_t>(total));
  // The field's own values are copied first, while its old buffer is still in place; AdoptValues
  // then hands it the new one. DataPoints changes last because heldValues reads it: 300 held
  // values and 150 appended ones, at 3 elements, give 150 records.
  double* out = std::copy_n(field.Values(), heldValues(field), values.get());
  for (const CTavlinField* part : parts) out = std::copy_n(part->Values(), heldValues(*part), out);
  field.AdoptValues(std::move(values), total);
  field.DataPoints = total / elements;
}

}  // namespace

// The document keeps pointers to the host and to its options, so the host must outlive it.
CTavlinDoc::CTavlinDoc(DocumentHost& host) : Page(host.Services().Options()), host_(&host) {
  Data.Options = &host.Services().Options();
  Page.Reset();
  ResetRotation();
}

CTavlinDoc::~CTavlinDoc() { DeleteContents(); }

void CTavlinDoc::SetPathName(std::string_view path) {
  pathName_ = WithTavlinExtension(path);
  // A title that is already set stays; the file name only fills an empty one.
  if (title_.empty()) title_ = std::filesystem::path(pathName_).filename().string();
}

CTavlinData* CTavlinDoc::AppendDataSet(std::string_view path) {
  auto data = std::make_unique<CTavlinData>(Services().Options());
  data->SetDataPath(path);
  Data.Data.push_back(std::move(data));
  // Numbered after the push, so the first set gets 1. MergeDataSets counts the same way when it
  // looks for prefixed names.
  Data.Data.back()->DataNumber = static_cast<int>(Data.Data.size());
  return Data.Data.back().get();
}

void CTavlinDoc::DeleteContents() {
  Page.Reset();
  Data.DeleteAll();
  EditItems.clear();
  ApplyItems.clear();
  ProgramItems.clear();
  FieldItems.clear();
  modified_ = false;
}

// --- New documents ---

bool CTavlinDoc::OnNewDocument() {
  // Data sets added beforehand skip the choosers and go straight to the layout. With InternalData
  // set, the document is left empty and neither chooser nor layout is shown.
  if (Data.Data.empty()) {
    DeleteContents();
    if (InternalData) return true;
    std::vector<std::string> paths;
    if (!host_->ChooseDataFiles(paths) || paths.empty()) return false;
    if (paths.size() >= 2 && !host_->ConfirmFileList(paths)) return false;
    // The order of the paths decides the number of each data set.
    for (const std::string& path : paths) AppendDataSet(path);
  }
  if (!LayoutNewDocument(false)) return false;
  // This follows the layout because LayoutNewDocument sets the title: "Document3" becomes the path
  // "Document3.tvl".
  SetPathName(title_ + ".tvl");
  ShowPathsInFrame();
  Untitled = 1;
  return true;
}

bool CTavlinDoc::OpenDataFileAsDocument(std::string_view path) {
  AppendDataSet(path);
  return LayoutNewDocument(false);
}

bool CTavlinDoc::LayoutNewDocument(bool merge) {
  for (const auto& data : Data.Data) {
    if (data->HasInternalFields()) continue;
    // Only the column names are needed for the layout dialog; the records are loaded after it is
    // accepted. A read the user stopped ends without a warning.
    if (data->ReadColumnNames(Services(), false) != 1) {
      if (!data->StoppedByUser) Prompts().Warn("Unable to get column names");
      return false;
    }
  }
  SetTitle("Document" + std::to_string(host_->TakeDocumentNumber()));

  LayoutSession session;
  // In a merge only the first set's fields are offered, since the records of the others end up in
  // them. The session holds plain pointers to fields that Data owns, so the data sets must stay in
  // place while the dialog runs.
  const size_t offered = merge ? std::min<size_t>(1, Data.Data.size()) : Data.Data.size();
  for (size_t i = 0; i < offered; ++i) {
    for (const auto& field : Data.Data[i]->Fields) session.fields.push_back(field.get());
  }
  if (!host_->LayoutPort().RunLayout(session)) {
    // The sets go after a cancel; otherwise the next OnNewDocument would find them and not ask for
    // files.
    Data.DeleteAll();
    return false;
  }
  for (const auto& data : Data.Data) {
    if (!data->HasInternalFields() && data->LoadData(Services(), "", -1, -1) != 1) {
      Data.DeleteAll();  // no half-loaded document
      return false;
    }
  }
  // Merging comes before the page is set up, so that the trace windows and axis ranges take in the
  // appended records.
  if (merge) MergeDataSets();
  SetUpNewPage(session);
  ResetRotation();
  SetModifiedFlag();
  return true;
}

// The records of the later data sets ("n:Name") appended to the first's field "Name".
void CTavlinDoc::MergeDataSets() {
  if (Data.Data.size() < 2) return;
  CTavlinData& first = *Data.Data.front();
  for (const auto& field : first.Fields) {
    std::vector<const CTavlinField*> parts;
    for (size_t i = 1; i < Data.Data.size(); ++i) {
      // The second set (i = 1) is searched for "2:Bx" first and then for plain "Bx".
      const CTavlinField* part = Data.Data[i]->FindField(std::to_string(i + 1) + ":" + field->Name);
      if (!part) part = Data.Data[i]->FindField(field->Name);
      if (!part) {
        Prompts().Warn("Merge Fields Fail.");
        break;
      }
      parts.push_back(part);
    }
    AppendAllRecords(*field, parts);
    // Fields can end with different lengths; the record count follows the longest and never
    // shrinks.
    first.RecordCount = std::max(first.RecordCount, field->DataPoints);
  }
}

void CTavlinDoc::SetUpNewPage(LayoutSession& session) {
  Page.Reset();
  Page.Options.IntraPanelSpacing = 14.0;
  Page.Options.TitleString = "%name";
  for (auto& panel : session.panels) {
    // A panel with ID -1 takes its position on the page: the third one added gets 2. Its ID must
    // be set before the move, which leaves the session's pointer null.
    if (panel->ID == -1) panel->ID = static_cast<int>(Page.Panels.size());
    Page.AddPanel(std::move(panel));
  }
  for (auto& variable : session.variables) Page.Variables.push_back(std::move(variable));
  if (!Page.Panels.empty()) {
    Page.Panels.front()->XAxis.ShowTimeLabels = 1;
    // Integer division shares 12 among the panels: 1 panel gives 12, 3 give 4 and 5 give 2. The
    // surrounding test keeps an empty page from dividing by zero.
    Page.Options.MajorTickDiv = 12 / static_cast<int>(Page.Panels.size());
    Page.Options.MinorTickDiv = 5;
  }
  for (const auto& panel : Page.Panels) FitNewPanel(*panel);
  UpdateAllPanels();
  const CTavlinPanel* previous = nullptr;
  for (const auto& panel : Page.Panels) {
    // Each panel is compared with the one just before it, after ranges were fitted and panels
    // updated. With X ranges 0-10, 0-10 and 0-20 the third panel gets labels of its own, while the
    // second relies on the first's. The last update then takes in the changed labels.
    const bool differs =
        previous && (panel->XAxis.Min != previous->XAxis.Min || panel->XAxis.Max != previous->XAxis.Max);
    if (differs) {
      panel->XAxis.ShowTimeLabels = 1;
      const bool all = !panel->Traces.empty() && panel->Traces.front()->AllRecords;
      panel->XAxis.AnnotateStyle = all ? kAnnotateAllRecords : kAnnotateTime;
    }
    previous = panel.get();
  }
  UpdateAllPanels();
}

void CTavlinDoc::FitNewPanel(CTavlinPanel& panel) {
  panel.LabelTextY = panel.BuildYLabelText(true);
  for (const auto& trace : panel.Traces) {
    // The record windows are set before the two ranges are computed, because the ranges come from
    // the data the panel plots. A trace whose X field is not found gets the window 0 to 0.
    trace->FirstPoint = 0;
    const CTavlinField* x = Data.FindField(trace->DataNameX);
    if (!x) {
      trace->LastPoint = 0;
      continue;
    }
    const int last = LastRecordOf(x->DataPoints);
    // With 5000 records the window ends at 1000, with 300 records at 299; a trace that shows all
    // records ends at 4999 or 299.
    trace->LastPoint = trace->AllRecords ? last : std::min(last, kFirstWindowRecords);
    if (trace->AllRecords) panel.XAxis.AnnotateStyle = kAnnotateAllRecords;
  }
  RecomputeAxisFromData(panel, 0);
  RecomputeAxisFromData(panel, 1);
}

void CTavlinDoc::RecomputeAxisFromData(CTavlinPanel& panel, int axis) {
  double minimum = kInfinity, maximum = -kInfinity;
  GetPanelDataRange(panel, axis, 0.0, 0.0, minimum, maximum, Data, Prompts());
  // A range that is still infinite, is NaN or is inverted leaves the axis limits as they were.
  if (std::isfinite(minimum) && std::isfinite(maximum) && minimum <= maximum) {
    panel.Axis(axis).Min = minimum;
    panel.Axis(axis).Max = maximum;
  }
}

// The qualified name is needed: inside the class the member of the same name hides the free
// function.
void CTavlinDoc::UpdateAllPanels() { tavlin::UpdateAllPanels(Page, Data, Prompts()); }

void CTavlinDoc::UpdatePanel(CTavlinPanel& panel) { tavlin::UpdatePanel(panel, Data, Prompts()); }

void CTavlinDoc::ShowPathsInFrame() {
  // Data made by the program (an analysis, a subset, a capture) has no file of its own.
  const CTavlinData* first = Data.Data.empty() ? nullptr : Data.Data.front().get();
  const bool inMemory = first && (first->HasInternalFields() || first->DataPath.empty());
  DataFileText = !first ? std::string() : inMemory ? "* Internal *" : first->DataPath;
  host_->SetDocumentText(pathName_);
  host_->SetDataFileText(DataFileText);
}

// --- Copying the layout ---

void CTavlinDoc::CopyLayoutTo(CTavlinDoc& target, const CTavlinPanel* first, const CTavlinPanel* last, double xmin,
                              double xmax) const {
  // A target without data sets gets the variables, options and title but no panels. A null first
  // or last panel stands for that end of the page.
  target.Page.CopyVariablesAndOptions(&Page);
  if (!target.Data.Data.empty() && !Page.Panels.empty()) {
    int from = first ? Page.IndexOfPanel(first) : 0;
    int to = last ? Page.IndexOfPanel(last) : static_cast<int>(Page.Panels.size()) - 1;
    if (from < 0) from = 0;
    // Moves the first copied panel to row 1: if it stood in row 3 the shift is 2, and a panel from
    // row 4 lands in row 2.
    const int rowShift = Page.Panels[static_cast<size_t>(from)]->Row - 1;
    CTavlinPanel* copied = nullptr;
    for (int i = from; i <= to && i < static_cast<int>(Page.Panels.size()); ++i) {
      copied = target.Page.AddPanel(std::make_unique<CTavlinPanel>(target.Page.Settings()));
      copied->CopyPanel(Page.Panels[static_cast<size_t>(i)].get(), true, true);
      // Equal limits mean that no X window was given, and the panel keeps its copied row, range
      // and record window.
      if (xmin == xmax) continue;
      copied->Row -= rowShift;
      copied->XAxis.RecordIndexed = 0;
      copied->XAxis.Min = xmin;
      copied->XAxis.Max = xmax;
      for (const auto& trace : copied->Traces) {
        // The record window comes from the target's own field, whose record count may differ from
        // the source's.
        const CTavlinField* x = target.Data.FindField(trace->DataNameX);
        trace->FirstPoint = 0;
        trace->LastPoint = x ? LastRecordOf(x->DataPoints) : 0;
      }
    }
    // After the loop this is the last panel copied, which carries the time labels.
    if (copied) copied->XAxis.ShowTimeLabels = 1;
  }
  target.Page.Options.TitleString = Page.Options.TitleString;
  target.UpdateAllPanels();
  for (const auto& panel : target.Page.Panels) {
    if (panel->Traces.empty() || panel->Traces.front()->AllRecords) continue;
    CTavlinTick& ticks = panel->XAxis.Tick;
    // Tick intervals depend on the span, so they are set after the panels were updated and need a
    // second update to show. Panels that plot all records have no time span and are passed over.
    if (ticks.AutoscaleMajor) ticks.SetTimeIntervalsForSpan(panel->XAxis.GetSpan());
  }
  target.UpdateAllPanels();
}

}  // namespace tavlin
