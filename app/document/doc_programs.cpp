// What the document does to its data after loading: user fields, stored programs, the
// minimum-variance rotation, and the renaming of missing columns. See docs/document.md.
#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <unordered_set>

#include "app/document/tavlin_doc.h"
#include "data/calculator/math_program.h"
#include "data/calculator/math_values.h"
#include "data/derived_fields.h"

namespace tavlin {
namespace {

constexpr int64_t kRecordsPerProgressStep = 100;
constexpr int kSpectraStyle = 1;
// Field types the spectra layout gives the fields of a spectrogram: its channel axis and values.
constexpr int kChannelAxisType = 2;
constexpr int kNumberType = 1;

// How a merged field is shown: the Y axis of a spectrogram is a list of one value per
// channel; as the Z of one, or anywhere else, it keeps every record of every channel. A
// group merged for both is the matrix, as the layout dialog leaves it (it merges Z after Y).
ChannelMerge MergeShownOnPage(const CTavlinPage& page, std::string_view name) {
  bool channelAxis = false;
  for (const auto& panel : page.Panels) {
    for (const auto& trace : panel->Traces) {
      if (trace->DataNameZ == name) return ChannelMerge::kColumns;
      channelAxis |= trace->PlotStyle == kSpectraStyle && trace->DataNameY == name;
    }
  }
  return channelAxis ? ChannelMerge::kList : ChannelMerge::kColumns;
}

// A field of a program run: its values and the variable of its name.
struct BoundField {
  double* values;
  int64_t held;  // values in the array
  double* variable;
};

// Every field of every data set, bound once to its variable; data sets in order.
std::vector<std::vector<BoundField>> BindFields(const CTavlinDataset& data, CMathProgram& program) {
  std::vector<std::vector<BoundField>> bound;
  for (const auto& set : data.Data) {
    auto& fields = bound.emplace_back();
    for (const auto& field : set->Fields) {
      fields.push_back({field->Values(), field->Values() ? field->ValueCount() : 0, program.BindVariable(field->Name)});
    }
  }
  return bound;
}

// The whole run as columns, when every field holds a value for every record and no two
// fields share a name: then each record reads and writes exactly its own values.
bool RunsAsColumns(const CTavlinDataset& data, int64_t count) {
  std::unordered_set<std::string_view> names;
  for (const auto& set : data.Data) {
    for (const auto& field : set->Fields) {
      if (!field->Values() || field->ValueCount() < count || !names.insert(field->Name).second) return false;
    }
  }
  return true;
}

}  // namespace

bool CTavlinDoc::AddNewField(const CFieldItem& item) {
  CTavlinData* data = Data.GetDataForName(item.Name);
  if (!data) {
    Prompts().Warn("Unable to add field: " + item.Name + "\nA data set with the index of " +
                   std::to_string(CTavlinDataset::GetDataIndex(item.Name)) + " does not exist.");
    return false;
  }
  if (Data.FindField(item.Name)) {
    Prompts().Warn("The field '" + item.Name + "' already exists.");
    return false;
  }
  const int64_t records = std::max<int64_t>(data->RecordCount, 0);
  std::unique_ptr<double[]> values;
  try {
    values = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(std::max<int64_t>(records, 1)));
  } catch (const std::bad_alloc&) {
    Prompts().Warn("Unable to allocate enough memory to add field.");
    return false;
  }
  std::fill_n(values.get(), records, kUndefinedValue);
  data->AddFieldWithValues(item.Name, item.Units, records, std::move(values), 0);
  return true;
}

std::vector<CTavlinField*> CTavlinDoc::MergedChannelsFor(std::string_view name) const {
  if (!name.ends_with(kMergedSuffix)) return {};
  const CTavlinField* first = Data.FindField(name.substr(0, name.size() - kMergedSuffix.size()));
  if (!first || first->ElementGroup == 0) return {};
  for (FieldRun& run : FieldRuns(Data.AllFields())) {
    if (run.field == first) return std::move(run.channels);
  }
  return {};
}

void CTavlinDoc::RecreateDocumentFields() {
  std::vector<std::string> made;
  for (const auto& item : FieldItems) {
    // A document saved with its data brings its fields along.
    if (!Data.FindField(item->Name) && AddNewField(*item)) made.push_back(item->Name);
  }
  // Documents saved before merged fields had field items name them on the page alone.
  const CStringListUnique used = GetUsedFieldNames();
  for (const std::string& name : used.Items()) {
    if (Data.FindField(name)) continue;
    const std::vector<CTavlinField*> channels = MergedChannelsFor(name);
    if (!channels.empty() && AddNewField({name, MergedUnits(channels)})) made.push_back(name);
  }
  for (const std::string& name : made) {
    const std::vector<CTavlinField*> channels = MergedChannelsFor(name);
    CTavlinField* merged = Data.FindField(name);
    if (channels.empty() || !merged) continue;
    const ChannelMerge how = MergeShownOnPage(Page, name);
    MergeChannels(*merged, channels, how);
    merged->Type = how == ChannelMerge::kList ? kChannelAxisType : kNumberType;
  }
}

bool CTavlinDoc::RunProgram(std::string_view text) {
  CMathProgram program;
  program.Compile(text);
  std::unique_ptr<Progress> progress = Services().MakeProgress();
  progress->SetStatus("Initializing...");
  progress->SetPos(0);
  if (Data.Data.empty()) return false;
  int64_t count = 0;
  for (const auto& set : Data.Data) count = std::max(count, set->RecordCount);
  if (count != Data.Data.front()->RecordCount &&
      !Prompts().AskYesNo("Not all data sets have the same number of records.\nThis may result in some values being "
                          "undefined.\n\nContinue?")) {
    return false;
  }
  progress->SetRange(0, static_cast<int>((count + kRecordsPerProgressStep - 1) / kRecordsPerProgressStep));
  progress->SetStep(1);
  const auto report = [&](int64_t done) {
    progress->SetPos(static_cast<int>(done / kRecordsPerProgressStep));
    progress->SetStatus("Processing record " + std::to_string(done) + " of " + std::to_string(count));
  };
  if (RunsAsColumns(Data, count)) {
    MathColumnTable columns;
    for (const auto& set : Data.Data) {
      for (const auto& field : set->Fields) columns.Add(field->Name, std::span<double>(field->Values(), count));
    }
    program.RunColumns(columns, report);
  } else {
    const std::vector<std::vector<BoundField>> bound = BindFields(Data, program);
    for (int64_t i = 0; i < count; ++i) {
      if (i % kRecordsPerProgressStep == 0) report(i);
      for (const auto& fields : bound) {
        for (const BoundField& field : fields) {
          if (i >= field.held) {
            *field.variable = 0;
            break;
          }
          *field.variable = field.values[i];
        }
      }
      program.Execute();
      for (const auto& fields : bound) {
        for (const BoundField& field : fields) {
          if (i < field.held) field.values[i] = *field.variable;
        }
      }
    }
  }
  // The progress window lets the views repaint while the program runs: what a drawing
  // kept of the values then is out of date now.
  for (const auto& set : Data.Data) {
    for (const auto& field : set->Fields) field->ValuesChanged();
  }
  host_->UpdateAllViews();
  return true;
}

void CTavlinDoc::ResetRotation() { Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}; }

bool CTavlinDoc::HasRotation() const {
  static constexpr std::array<double, 12> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  return Rotation != kIdentity;
}

void CTavlinDoc::ApplyRotation(std::string_view x, std::string_view y, std::string_view z) {
  const auto named = [&](std::string CApplyItem::*member, std::string_view name) {
    return std::any_of(ApplyItems.begin(), ApplyItems.end(), [&](const auto& item) { return (*item).*member == name; });
  };
  const bool newX = !named(&CApplyItem::X, x);
  const bool newY = !named(&CApplyItem::Y, y);
  const bool newZ = !named(&CApplyItem::Z, z);
  if (!newX && !newY && !newZ) return;
  for (const auto& data : Data.Data) {
    data->RotateFields(0, data->RecordCount, Rotation.data(), x, newX, y, newY, z, newZ);
  }
  AddApplyItem(1, x, y, z);
  SetModifiedFlag();
}

// Each recorded rotation again, on the data set its X field names.
void CTavlinDoc::ReapplyRotations() {
  for (const auto& item : ApplyItems) {
    if (item->Type != 1) continue;
    CTavlinData* data = Data.GetDataForName(item->X);
    if (!data) continue;
    data->RotateFields(0, data->RecordCount, Rotation.data(), item->X, true, item->Y, true, item->Z, true);
  }
}

bool CTavlinDoc::ReassignColumns() {
  std::vector<std::string> missing;
  for (const std::string& name : MissingColumns()) {
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
  }
  std::vector<std::string> available;
  for (const auto& data : Data.Data) {
    for (const auto& field : data->Fields) available.push_back(field->Name);
  }
  std::vector<std::string> entries;
  if (!host_->AssignFields(missing, available, entries)) return false;
  for (const std::string& entry : entries) {
    const size_t arrow = entry.find("-->");
    if (arrow == std::string::npos) continue;
    const std::string from = entry.substr(0, arrow);
    const std::string to = entry.substr(arrow + 3);
    const auto rename = [&](std::string& name) {
      if (name == from) name = to;
    };
    for (const auto& panel : Page.Panels) {
      for (const auto& trace : panel->Traces) {
        rename(trace->DataNameX);
        rename(trace->DataNameY);
      }
    }
    for (const auto& variable : Page.Variables) rename(variable->Field);
  }
  return true;
}

}  // namespace tavlin
