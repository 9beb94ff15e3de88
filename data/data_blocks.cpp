// The "Data", "Dataset" and "Field" blocks of the document's tag text.
#include <algorithm>
#include <filesystem>

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "data/markup.h"
#include "data/tavlin_data.h"
#include "data/value_buffer.h"

namespace tavlin {

namespace {

// Status of a value list every hundredth of the way ("Writing field %s; record %d of %d...").
class ListStatus {
 public:
  ListStatus(Progress& progress, std::string_view verb, std::string_view name, int64_t total)
      : progress_(progress),
        prefix_(std::string(verb) + " field " + std::string(name) + "; record "),
        total_(total),
        every_(std::max<int64_t>(1, total / 100)) {}
  // Whether the status is due at this value (values are visited in order from 0).
  bool Due(int64_t index) const { return index == next_; }
  void Show(int64_t index) {
    progress_.SetStatus(prefix_ + std::to_string(index) + " of " + std::to_string(total_) + "...");
    next_ = index + every_;
  }

 private:
  Progress& progress_;
  std::string prefix_;
  int64_t total_;
  int64_t every_;
  int64_t next_ = 0;
};

// The next line of a value list; false at the end of the file or at a tag line, which
// is left for the block to read. A list thus never runs into the tags after it. A last
// line without its line end is where a file cut short ends: a value cut there may have
// lost digits and is no value, and a tag cut there is no tag.
bool ReadValueLine(CArchive& ar, std::string_view& line) {
  if (!ar.ReadLine(line)) return false;
  const bool cut = ar.LineWasCut();
  if (!cut && !line.empty() && line.front() != '<' && !is_white_space(line.front())) return true;
  const std::string_view text = trimmed_view(line);
  if (text.empty() || text.front() != '<') return !cut;
  if (!cut || IsWholeTag(text)) ar.UnreadLine();
  return false;
}

// Passes over the lines of a value list up to the next tag; returns how many there were.
int64_t SkipValueLines(CArchive& ar) {
  std::string_view line;
  int64_t skipped = 0;
  while (ReadValueLine(ar, line)) ++skipped;
  return skipped;
}

// A path as the Data block stores and reads it: one '/' between folders, and no control
// characters (paths are read back without unescaping, so an escaped line break would not
// come back, and a NUL would cut the path short when the file is opened).
std::string CleanPath(std::string_view path) {
  std::string out = PathWithSlashes(path);
  std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  out.erase(std::unique(out.begin(), out.end(), [](char a, char b) { return a == '/' && b == '/'; }), out.end());
  TrimText(out);  // as reading would
  return out;
}

bool IsWindowsDrivePath(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

bool SameComponent(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? EqualIgnoringCase(a, b) : a == b;
}

const CTokenList& FieldTagsWithValues() {
  static const CTokenList tags = MakeTokenList({"Field", "/Field", "DataList", "/DataList"});
  return tags;
}

}  // namespace

// ---------------------------------------------------------------- Field without values

void CTavlinField::SerializeTags(CArchive& ar, double /*version*/) {
  CMarkup markup("Field");
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    ar.WriteString(markup.FormatAttribute("Name", Name));
    ar.WriteString(markup.FormatInt("Skip", Skip));
    ar.WriteString(markup.FormatInt("Span", Span));
    ar.WriteString(markup.FormatInt("Type", Type));
    ar.WriteString(markup.FormatInt("TimeFormat", TimeFormat));
    ar.WriteString(markup.FormatInt("TimeFormatStyle", TimeFormatStyle));
    ar.WriteString(markup.FormatAttribute("TimeMask", TimeMask));
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  static const CTokenList tags = MakeTokenList({"Field", "/Field"});
  static const CTokenList keys =
      MakeTokenList({"Name", "Skip", "Span", "Type", "TimeFormat", "TimeFormatStyle", "TimeMask"});
  markup.ReadBlock(ar, tags, keys, [this](int key, std::string_view line) {
    switch (key) {
      case 0: return CMarkup::GetValue(line, Name, true);
      case 1: return CMarkup::GetIntValue(line, Skip);
      case 2: return CMarkup::GetIntValue(line, Span);
      case 3: return CMarkup::GetIntValue(line, Type);
      case 4: return CMarkup::GetIntValue(line, TimeFormat);
      case 5: return CMarkup::GetIntValue(line, TimeFormatStyle);
      default: return CMarkup::GetValue(line, TimeMask, true);
    }
  });
}

// ---------------------------------------------------------------- Field with values

void CTavlinField::SerializeTagsWithValues(CArchive& ar, Progress& progress, double /*version*/) {
  CMarkup markup("Field");
  if (ar.IsLoading()) {
    static const CTokenList keys =
        MakeTokenList({"Name", "Offset", "Skip", "Span", "Type", "Units", "Width", "DataPoints", "DataElements",
                       "DataFormula", "TimeFormat", "TimeFormatStyle", "TimeMask"});
    const auto onAttribute = [this](int key, std::string_view line) {
      switch (key) {
        case 0: return CMarkup::GetValue(line, Name, true);
        case 1: return CMarkup::GetIntValue(line, Offset);
        case 2: return CMarkup::GetIntValue(line, Skip);
        case 3: return CMarkup::GetIntValue(line, Span);
        case 4: return CMarkup::GetIntValue(line, Type);
        case 5: return CMarkup::GetMarkupValue(line, Units);
        case 6: return CMarkup::GetIntValue(line, Width);
        case 7: return CMarkup::GetIntValue(line, DataPoints);
        case 8: return CMarkup::GetIntValue(line, DataElements);
        case 9: return CMarkup::GetValue(line, DataFormula, true);
        case 10: return CMarkup::GetIntValue(line, TimeFormat);
        case 11: return CMarkup::GetIntValue(line, TimeFormatStyle);
        default: return CMarkup::GetValue(line, TimeMask, true);
      }
    };
    const auto onNested = [&](int tag) {
      if (tag == 2) ReadValueList(ar, progress);  // "/DataList" is accepted and ignored
      return true;
    };
    markup.ReadBlock(ar, FieldTagsWithValues(), keys, onAttribute, onNested);
    return;
  }
  // Only the records the array really holds are written, so the counts always match.
  const int64_t elements = std::max<int64_t>(DataElements, 1);
  const int64_t records = RecordsHeld();
  ar.WriteString(markup.FormatStartTag());
  ar.WriteString(markup.FormatAttribute("Name", Name));
  ar.WriteString(markup.FormatInt("Offset", Offset));
  ar.WriteString(markup.FormatInt("Skip", Skip));
  ar.WriteString(markup.FormatInt("Span", Span));
  ar.WriteString(markup.FormatInt("Type", Type));
  ar.WriteString(markup.FormatMarkupAttribute("Units", Units));
  ar.WriteString(markup.FormatInt("Width", Width));
  ar.WriteString(markup.FormatAttribute("DataFormula", DataFormula));
  ar.WriteString(markup.FormatInt("DataPoints", records));
  ar.WriteString(markup.FormatInt("DataElements", elements));
  ar.WriteString(markup.FormatInt("TimeFormat", TimeFormat));
  ar.WriteString(markup.FormatInt("TimeFormatStyle", TimeFormatStyle));
  ar.WriteString(markup.FormatAttribute("TimeMask", TimeMask));
  const CMarkup list("Datalist");
  ar.WriteString(list.FormatStartTag());
  const int64_t total = records * elements;
  ListStatus status(progress, "Writing", Name, total);
  std::string chunk;
  for (int64_t i = 0; i < total; ++i) {
    if (status.Due(i)) {
      ar.WriteString(chunk);
      chunk.clear();
      status.Show(i);
    }
    AppendShortestDouble(chunk, values_[i]);
    chunk += "\r\n";
  }
  ar.WriteString(chunk);
  ar.WriteString(list.FormatEndTag());
  ar.WriteString(markup.FormatEndTag());
}

void CTavlinField::ReadValueList(CArchive& ar, Progress& progress) {
  const int64_t records = DataPoints, elements = DataElements;
  FreeValues();
  DataPoints = records;
  DataElements = elements;
  const int64_t total = ValueCountFor(records, elements);
  // A count no larger than the bytes the rest of the file has, or than a list already
  // read, is believed even when the list ends early. A larger one is a damaged count or a
  // list cut near its start: it is no reason to claim the memory, and gets room for the
  // lines the file has left (a value takes a line of at least two bytes).
  const int64_t left = ar.BytesLeft();
  const bool believed = total >= 0 && (total <= left || total <= ar.LongestValueList);
  const int64_t room = believed ? total : std::min(total < 0 ? left : total, left / 2);
  std::unique_ptr<double[]> values = NewValueBuffer(room);
  if (room > 0 && !values) {
    CMarkup::ReportError(ar, ar.DocumentLineCounter, "Unable to allocate memory for data list.");
    ar.DocumentLineCounter += SkipValueLines(ar);
    return;
  }
  ListStatus status(progress, "Reading", Name, believed ? total : room);
  std::string_view line;
  int64_t read = 0;
  for (; read < room && ReadValueLine(ar, line); ++read) {
    if (status.Due(read)) status.Show(read);
    values[read] = ParseDoublePrefix(line);
  }
  ar.DocumentLineCounter += read;
  ar.LongestValueList = std::max(ar.LongestValueList, read);
  if (read < total || total < 0) {
    KeepShortList(ar, std::move(values), read, room, believed);
    return;
  }
  AdoptValues(std::move(values), total);
  if (ReadValueLine(ar, line)) {
    // More lines than the counts say: reported once, the rest of the list is passed over.
    ++ar.DocumentLineCounter;
    CMarkup::ReportError(ar, ar.DocumentLineCounter, "Nonsupported attribute: %s.", trimmed_view(line));
    ar.DocumentLineCounter += SkipValueLines(ar);
  }
}

// A list that ended before its count (a file cut short, lines lost): the values it lacks
// are undefined, never 0. A believed count keeps all its records; otherwise the field
// keeps the records it has, the last one filled out when the room allows. The list is
// noted for the document's message.
void CTavlinField::KeepShortList(CArchive& ar, std::unique_ptr<double[]> values, int64_t read, int64_t room,
                                 bool believed) {
  const int64_t records = DataPoints, elements = DataElements;
  const bool fileEnded = ar.BytesLeft() == 0;
  int64_t kept = believed ? records : read / elements + (read % elements != 0 ? 1 : 0);
  if (kept * elements > room) --kept;
  const int64_t keptValues = kept * elements;
  if (keptValues > read) std::fill(values.get() + read, values.get() + keptValues, kUndefinedValue);
  AdoptValues(std::move(values), room);
  KeepValues(keptValues);
  DataPoints = kept;
  ar.DocumentLineCounter += SkipValueLines(ar);  // lines beyond the room of a damaged count
  const int64_t total = ValueCountFor(records, elements);
  const std::string count = total >= 0 ? CountWithSeparators(static_cast<size_t>(total))
                                       : CountWithSeparators(static_cast<size_t>(records)) + " x " +
                                             CountWithSeparators(static_cast<size_t>(elements));
  ar.Missing.shortLists.push_back({Name, read, count, fileEnded});
}

// ---------------------------------------------------------------- Dataset

void CTavlinData::SerializeValues(CArchive& ar, double version) {
  const std::unique_ptr<Progress> progress = ar.Services().MakeProgress();
  progress->SetRange(0, 100);
  progress->SetPos(0);
  CMarkup markup("Dataset");
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    progress->SetRange(0, static_cast<int>(std::min<size_t>(Fields.size(), 65535)));
    for (const auto& field : Fields) {
      if (!field->IsInternal) continue;
      progress->SetStatus("Writing field " + field->Name + "...");
      field->SerializeTagsWithValues(ar, *progress, kTagFormatVersion);
      progress->StepIt();
    }
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  progress->SetStatus("Reading dataset information...");
  static const CTokenList tags = MakeTokenList({"Dataset", "/Dataset", "Field"});
  const auto onNested = [&](int) {
    auto field = std::make_unique<CTavlinField>();
    field->IsInternal = 1;
    field->SerializeTagsWithValues(ar, *progress, version);
    RecordCount = std::max(RecordCount, field->DataPoints);
    AppendField(std::move(field));
    progress->StepIt();
    return true;
  };
  markup.ReadBlock(
      ar, tags, CTokenList(), [](int, std::string_view) { return false; }, onNested);
}

// ---------------------------------------------------------------- Data

void CTavlinData::SerializeTags(CArchive& ar, std::string_view documentPath, double version) {
  if (ar.IsStoring()) {
    WriteDataBlock(ar, documentPath, version);
  } else {
    ReadDataBlock(ar, documentPath, version);
  }
}

void CTavlinData::WriteDataBlock(CArchive& ar, std::string_view documentPath, double /*version*/) {
  const CMarkup markup("Data");
  const bool internal = HasInternalFields();
  const std::string relative =
      CleanPath(ar.Services().Options().SaveRelPaths ? MakeRelativePath(DataPath, documentPath) : DataPath);
  ar.WriteString(markup.FormatStartTag());
  ar.WriteString(markup.FormatAttribute("DataRelative", relative));
  ar.WriteString(markup.FormatAttribute("DataPath", CleanPath(DataPath)));
  if (internal) ar.WriteString(markup.FormatInt("Internal", 1));
  if (FileType == kFileTypeAscii && !internal) {
    ar.WriteString(markup.FormatAttribute("AsciiComment", AsciiComment));
    ar.WriteString(markup.FormatAttribute("AsciiFieldDelim", AsciiFieldDelim));
    ar.WriteString(markup.FormatInt("AsciiFloatFields", AsciiFloatFields));
    ar.WriteString(markup.FormatInt("AsciiFormat", AsciiFormat));
    ar.WriteString(markup.FormatInt("AsciiHeaderLines", AsciiHeaderLines));
    ar.WriteString(markup.FormatInt("AsciiUseFirstLine", AsciiUseFirstLine));
    for (const auto& field : Fields) field->SerializeTags(ar, kTagFormatVersion);
  }
  ar.WriteString(markup.FormatAttribute("DataIdentifier", DataIdentifier));
  ar.WriteString(markup.FormatAttribute("StartDate", StartDate));
  ar.WriteString(markup.FormatAttribute("StopDate", StopDate));
  if (internal) SerializeValues(ar, kTagFormatVersion);
  ar.WriteString(markup.FormatEndTag());
}

void CTavlinData::ReadDataBlock(CArchive& ar, std::string_view documentPath, double version) {
  const CMarkup markup("Data");
  static const CTokenList tags = MakeTokenList({"Data", "/Data", "Dataset", "Field"});
  static const CTokenList keys = MakeTokenList(
      {"DataRelative", "DataPath", "Internal", "AsciiComment", "AsciiFieldDelim", "AsciiFloatFields", "AsciiFormat",
       "AsciiHeaderLines", "AsciiUseFirstLine", "", "DataIdentifier", "StartDate", "StopDate"});
  std::string relative;
  bool sawPath = false, sawFormat = false;
  const auto onAttribute = [&](int key, std::string_view line) {
    switch (key) {
      case 0: return sawPath |= CMarkup::GetValue(line, relative, false);
      case 1: return sawPath |= CMarkup::GetValue(line, DataPath, false);
      case 2: return true;  // computed fields announce themselves in the Dataset block
      case 3: return CMarkup::GetValue(line, AsciiComment, true);
      case 4: return CMarkup::GetValue(line, AsciiFieldDelim, true);
      case 5: return CMarkup::GetIntValue(line, AsciiFloatFields);
      case 6: return sawFormat = CMarkup::GetIntValue(line, AsciiFormat);
      case 7: return CMarkup::GetIntValue(line, AsciiHeaderLines);
      case 8: return CMarkup::GetIntValue(line, AsciiUseFirstLine);
      case 10: return CMarkup::GetValue(line, DataIdentifier, true);
      case 11: return CMarkup::GetValue(line, StartDate, true);
      default: return CMarkup::GetValue(line, StopDate, true);
    }
  };
  const auto onNested = [&](int tag) {
    if (tag == 2) {
      SerializeValues(ar, version);
    } else {
      AppendField(std::make_unique<CTavlinField>())->SerializeTags(ar, version);
    }
    return true;
  };
  markup.ReadBlock(ar, tags, keys, onAttribute, onNested);
  if (!sawPath) return;
  const int format = AsciiFormat;
  ChooseDataPath(relative, documentPath);
  if (sawFormat) AsciiFormat = format;  // stored options win over the extension's
}

// The data file is looked for beside the document first (documents move together with
// their data), then at the absolute path stored with it. Name, base path and type follow
// the path chosen.
void CTavlinData::ChooseDataPath(std::string_view relative, std::string_view documentPath) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(CleanPath(documentPath)).parent_path();
  const auto resolved = [&](std::string_view stored) {
    fs::path path(CleanPath(stored));
    if (path.empty()) return std::string();
    if (path.is_relative() && !IsWindowsDrivePath(path.string()) && !documentPath.empty()) path = folder / path;
    return path.lexically_normal().string();
  };
  const std::string candidate = resolved(relative);
  const std::string absolute = resolved(DataPath);
  std::error_code error;
  const bool candidateExists = !candidate.empty() && fs::is_regular_file(candidate, error);
  SavedLocation = absolute.empty() ? candidate : absolute;
  SetDataPath(candidateExists || absolute.empty() ? candidate : absolute);
}

std::string CTavlinData::MakeRelativePath(std::string_view dataPath, std::string_view documentPath) {
  std::string data = PathWithSlashes(dataPath);
  std::string_view p = data;
  const std::string document = PathWithSlashes(documentPath);
  std::string_view d = document;
  const bool ignoreCase = IsWindowsDrivePath(p) || IsWindowsDrivePath(d) || d.starts_with("//");
  if (d.starts_with("//")) {
    const size_t serverEnd = d.find('/', 2);
    const std::string_view server = d.substr(0, serverEnd);
    if (p.size() < server.size() || !SameComponent(p.substr(0, server.size()), server, ignoreCase)) return data;
    d.remove_prefix(server.size());
    p.remove_prefix(server.size());
  }
  for (bool first = true;; first = false) {
    const size_t dEnd = d.find('/');
    const size_t pEnd = p.find('/');
    if (dEnd == std::string_view::npos || pEnd == std::string_view::npos ||
        !SameComponent(d.substr(0, dEnd), p.substr(0, pEnd), ignoreCase)) {
      if (first && dEnd != std::string_view::npos) return data;  // another drive or root
      break;
    }
    d.remove_prefix(dEnd + 1);
    p.remove_prefix(pEnd + 1);
  }
  std::string result;
  for (char c : d) {
    if (c == '/') result += "../";
  }
  return result.append(p);
}

}  // namespace tavlin
