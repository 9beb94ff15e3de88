/*
 * Turns three field components and a time interval into eigenvectors and eigenvalues kept in the
 * document, and shows them as text. Suggested component names and interval texts come first; the
 * calculation then turns the texts back into record numbers, runs the analysis and writes the
 * document's Rotation. That array of twelve numbers is the state the functions share: the
 * calculation fills it, both result texts read it and the reload resets it. The reload reads the
 * files again while carrying computed fields across.
 */
#include "app/commands/min_variance_command.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "analysis/min_variance.h"
#include "app/commands/command_support.h"
#include "app/document/tavlin_doc.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"
#include "plot/tavlin_marker.h"
#include "plot/tavlin_panel.h"
#include "plot/tavlin_trace.h"

namespace tavlin {

namespace {

// The interval's times are written and read back in this one format, so MinimumVarianceInterval
// and CalculateMinimumVariance must keep sharing it.
constexpr int kIntervalTimeFormat = 12;
constexpr const char* kNote =
    "Note:\tEigenVectors are shown as row\r\n\tvectors. The row labeled 'n' is the\r\n\tnormal vector\r\n";

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The first name equal to `exact` (any case), else the first holding one of the parts.
std::string FindName(const std::vector<std::string>& names, std::string_view exact,
                     std::initializer_list<std::string_view> parts) {
  // Two passes let an exact name late in the list win over a partial one before it: with "Bx_err"
  // and then "BX", "bx" gives "BX". The list's names alone are lowered, so `exact` and the parts
  // must be given in lower case.
  for (const std::string& name : names) {
    if (Lower(name) == exact) return name;
  }
  for (const std::string& name : names) {
    const std::string lower = Lower(name);
    for (std::string_view part : parts) {
      if (lower.find(part) != std::string::npos) return name;
    }
  }
  return {};
}

std::string NameAt(const std::vector<std::string>& names, size_t index) {
  return index < names.size() ? names[index] : std::string();
}

// Elements 0 to 8 are the matrix row by row and 9 to 11 the eigenvalues, the order in which
// CalculateMinimumVariance stores them.
std::string EigenText(const std::array<double, 12>& r) {
  return format_text("l: % 10.4g  % 10.4g  % 10.4g\r\nm: % 10.4g  % 10.4g  % 10.4g\r\nn: % 10.4g  % 10.4g  % 10.4g\r\n",
                     r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]) +
         "\r\nEigenValues:\r\n" + format_text("% 10.4g  % 10.4g  % 10.4g\r\n", r[9], r[10], r[11]) + kNote;
}

}  // namespace

MinVarChoice DefaultMinVarChoice(const std::vector<std::string>& names, MinVarChoice choice) {
  if (!choice.x.empty() && !choice.y.empty() && !choice.z.empty() && !choice.time.empty()) return choice;
  if (choice.x.empty()) choice.x = FindName(names, "bx", {"bx", "b_x"});
  if (choice.y.empty()) choice.y = FindName(names, "by", {"by", "b_y"});
  if (choice.z.empty()) choice.z = FindName(names, "bz", {"bz", "b_z"});
  if (choice.time.empty()) choice.time = FindName(names, "t", {"time"});
  // Positions serve where the name search found nothing: {"Epoch", "B1", "B2", "B3"} matches none
  // of the names, so the time becomes "Epoch" and x, y, z become B1, B2, B3.
  if (choice.time.empty()) choice.time = NameAt(names, 0);
  if (choice.x.empty()) choice.x = NameAt(names, 1);
  if (choice.y.empty()) choice.y = NameAt(names, 2);
  if (choice.z.empty()) choice.z = NameAt(names, 3);
  return choice;
}

MinVarChoice DefaultApplyChoice(const std::vector<std::string>& names, MinVarChoice choice) {
  if (choice.x.empty()) choice.x = FindName(names, "", {"bx", "b_x"});
  if (choice.y.empty()) choice.y = FindName(names, "", {"by", "b_y"});
  if (choice.z.empty()) choice.z = FindName(names, "", {"bz", "b_z"});
  if (choice.x.empty()) choice.x = NameAt(names, 1);
  if (choice.y.empty()) choice.y = NameAt(names, 2);
  if (choice.z.empty()) choice.z = NameAt(names, 3);
  return choice;
}

namespace {

// Copies of the fields computed in the program (filters, fits, ...), per data set: they have
// no column in the file, so their values are kept through a reading. Nothing when memory is
// short for them.
std::optional<std::vector<std::vector<std::unique_ptr<CTavlinField>>>> ComputedFields(const CTavlinDoc& doc) {
  // One list per data set, in the document's order, so that the reload can pair them by index.
  std::vector<std::vector<std::unique_ptr<CTavlinField>>> computed(doc.Data.Data.size());
  const bool copied = TryAllocating([&] {
    for (size_t i = 0; i < computed.size(); ++i) {
      for (const auto& field : doc.Data.Data[i]->Fields) {
        if (field->IsInternal != 0) computed[i].push_back(std::make_unique<CTavlinField>(*field));
      }
    }
  });
  if (!copied) return std::nullopt;
  return computed;
}

}  // namespace

void ReloadDataFiles(CTavlinDoc& doc) {
  // The copies must exist before the first file is read, because the reading gives these fields
  // fresh arrays.
  std::optional<std::vector<std::vector<std::unique_ptr<CTavlinField>>>> computed = ComputedFields(doc);
  if (!computed) {
    doc.Prompts().Warn(OutOfMemoryMessage("minimum variance"));
    return;
  }
  const size_t count = doc.Data.Data.size();
  for (size_t i = 0; i < count; ++i) {
    CTavlinData& data = *doc.Data.Data[i];
    if (data.DataPath.empty()) continue;
    const std::string status = "Reading file " + std::to_string(i + 1) + " of " + std::to_string(count) + "...";
    // A failed reading is reported but does not end the loop: this data set's computed fields are
    // still put back and the next files are still read.
    if (data.LoadData(doc.Services(), status, -1, -1) != 1) {
      doc.Prompts().Warn("Unable to read data file:\n\t" + data.GetFileName());
    }
    for (auto& field : (*computed)[i]) {
      const auto reread = std::find_if(data.Fields.begin(), data.Fields.end(),
                                       [&](const auto& other) { return other->Name == field->Name; });
      if (reread != data.Fields.end()) {
        *reread = std::move(field);  // the reading gave it a fresh, undefined array
      } else {
        data.AppendField(std::move(field));
      }
    }
  }
  doc.ResetRotation();
  doc.ApplyItems.clear();
}

bool PlotsTimeSeries(const CTavlinPanel* panel) {
  return panel != nullptr && !panel->Traces.empty() && panel->Traces.front()->DataTypeX == 0;
}

std::optional<MinVarInterval> MinimumVarianceInterval(const CTavlinDoc& doc, const CTavlinPanel* currentPanel,
                                                      const CTavlinMarker* marker) {
  if (marker != nullptr) {
    return MinVarInterval{time_to_text(marker->Start, kIntervalTimeFormat),
                          time_to_text(marker->End, kIntervalTimeFormat)};
  }
  if (currentPanel == nullptr || currentPanel->Traces.empty()) return std::nullopt;
  const CTavlinTrace& trace = *currentPanel->Traces.front();
  const CTavlinField* time = doc.Data.FindField(trace.DataNameX);
  if (time == nullptr || time->Values() == nullptr || time->ValueCount() == 0) return std::nullopt;
  const auto at = [&](int64_t record) {
    // The trace's points are held to the field's records: with 1000 values, point 1200 reads
    // record 999. The check above for an empty field keeps the upper bound from falling below
    // zero.
    return time_to_text(time->Values()[std::clamp<int64_t>(record, 0, time->ValueCount() - 1)], kIntervalTimeFormat);
  };
  return MinVarInterval{at(trace.FirstPoint), at(trace.LastPoint)};
}

std::optional<std::string> CalculateMinimumVariance(CTavlinDoc& doc, const MinVarChoice& choice,
                                                    const MinVarInterval& interval) {
  const CTavlinField* time = doc.Data.FindField(choice.time);
  const CTavlinField* x = doc.Data.FindField(choice.x);
  const CTavlinField* y = doc.Data.FindField(choice.y);
  const CTavlinField* z = doc.Data.FindField(choice.z);
  for (const CTavlinField* field : {time, x, y, z}) {
    if (field == nullptr || field->Values() == nullptr) return std::nullopt;
  }
  const int64_t count = std::min({time->ValueCount(), x->ValueCount(), y->ValueCount(), z->ValueCount()});
  const int64_t from =
      NearestIndex(text_to_time(interval.from, kIntervalTimeFormat), time->Values(), time->ValueCount());
  // `to` is held to the shortest field but `from` is not: with 100 common records and `from` at
  // 120, `to` becomes 100 at most and the test below refuses the interval.
  const int64_t to =
      std::min(NearestIndex(text_to_time(interval.to, kIntervalTimeFormat), time->Values(), time->ValueCount()), count);
  if (from < 0 || to <= from) return std::nullopt;
  const MinimumVarianceResult result =
      MinimumVariance(x->Values() + from, y->Values() + from, z->Values() + from, to - from);
  if (result.status == MinimumVarianceStatus::NoData) return std::nullopt;
  // Row r, column c goes to r * 3 + c, so row 2, column 1 is element 7. Every refusal returns
  // before this loop, which keeps an earlier result intact.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) doc.Rotation[row * 3 + column] = result.matrix[row][column];
    doc.Rotation[9 + row] = result.values[row];
  }
  return "From: " + interval.from + "\r\nTo: " + interval.to + ":\r\n\r\nEigenVectors:\r\n" + EigenText(doc.Rotation);
}

std::string MinimumVarianceText(const CTavlinDoc& doc) { return "EigenVectors:\r\n" + EigenText(doc.Rotation); }

}  // namespace tavlin
