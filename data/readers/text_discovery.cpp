#include "data/readers/text_discovery.h"

#include <algorithm>
#include <cctype>

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "data/readers/text_source.h"
#include "data/services.h"
#include "data/tavlin_data.h"

namespace tavlin {

namespace {

constexpr std::string_view kTecplotDelimiters = ", ";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\f\v");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\f\v") - first + 1);
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A line that starts like a number: a digit, or a sign or point before one (a record whose
// first value is negative is data too, not a header line).
bool StartsWithNumber(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at < text.size() && text[at] == '.') ++at;
  return at < text.size() && IsDigit(text[at]);
}

std::vector<std::string> Split(std::string_view line, std::string_view delimiters) {
  std::vector<std::string> items;
  CTavlinData::SplitLine(line, items, delimiters);
  return items;
}

// Adds one field per non-empty name, with the sample text of its column.
void AddTextFields(CTavlinData& data, const std::vector<std::string>& names, const std::vector<std::string>& samples,
                   const std::string& prefix) {
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name(Trimmed(names[i]));
    StripEnclosingQuotes(name);
    if (name.empty()) continue;
    CTavlinField* field = data.CreateField(prefix + name, "", 1, 'D');
    field->ColumnIndex = static_cast<int>(i);
    if (i < samples.size()) field->Comment = samples[i];
  }
}

void FailNoNames(const DataServices& services) { services.Prompts().Warn("Unable to find field names in file."); }

bool OpenFails(TextFileBuffer& file, CTavlinData& data, const DataServices& services) {
  if (file.IsOpen()) return false;
  services.Prompts().Warn("Unable to open file: " + data.GetFileName());
  return true;
}

TextDiscovery DiscoverPlainText(CTavlinData& data, const DataServices& services, const std::string& prefix,
                                bool reuse) {
  TextFileBuffer file(data.DataPath);
  if (OpenFails(file, data, services)) return TextDiscovery::kFailed;
  if (!data.Fields.empty()) return TextDiscovery::kKeptFields;
  if (!reuse) {
    DelimiterSettings settings{data.AsciiFieldDelim, data.AsciiComment, data.AsciiHeaderLines};
    if (services.Dialogs().EditDelimiters(settings)) {
      data.AsciiFieldDelim = settings.delimiters;
      data.AsciiComment = settings.comment;
      data.AsciiHeaderLines = settings.headerLines;
    }
  }
  data.DeleteFields();
  if (data.AsciiHeaderLines == 0) data.AsciiHeaderLines = 1;
  std::string_view line;
  std::string first(file.NextLine(line) ? line : std::string_view());
  first.erase(0, std::min(first.find_first_not_of(' '), first.size()));
  bool generate = false;
  if (StartsWithNumber(first) && !reuse) {
    generate = services.Prompts().AskYesNo(
        "First line of data file does not appear to contain field names.\nShould field names be generated "
        "automatically?");
    if (generate) data.AsciiHeaderLines = 0;
  }
  std::vector<std::string> names = Split(first, data.AsciiFieldDelim);
  if (names.empty()) {
    FailNoNames(services);
    return TextDiscovery::kFailed;
  }
  if (generate) {
    for (size_t i = 0; i < names.size(); ++i) {
      names[i] = format_text("Field%02zu", i + 1);
    }
  }
  const std::vector<std::string> samples =
      file.NextLine(line) ? Split(line, data.AsciiFieldDelim) : std::vector<std::string>();
  AddTextFields(data, names, samples, prefix);
  return TextDiscovery::kFound;
}

// A line that names a zone: "ZONE" in it, other than as the start of a ZONETYPE key (which
// a zone's own continuation lines may hold).
bool NamesZone(std::string_view line) {
  for (size_t at = line.find("ZONE"); at != std::string_view::npos; at = line.find("ZONE", at + 1)) {
    if (line.substr(at, 8) != "ZONETYPE") return true;
  }
  return false;
}

// True (after the message) when the file holds a second zone.
bool HasSeveralZones(TextFileBuffer& file, const DataServices& services) {
  std::string_view line;
  int zones = 0;
  while (file.NextLine(line)) {
    if (NamesZone(line) && ++zones == 2) {
      services.Prompts().Warn("File contains multiple zones.\nCurrently multiple zones are not supported.");
      return true;
    }
  }
  return false;
}

// The text of the VARIABLES statement (its continuation lines joined by commas); empty
// when data or the end of the file come first.
std::string VariablesText(TextFileBuffer& file) {
  std::string_view line;
  while (file.NextLine(line)) {
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty()) continue;
    if (StartsWithNumber(trimmed)) return {};
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos || !EqualIgnoringCase(Trimmed(trimmed.substr(0, equals)), "VARIABLES")) {
      continue;
    }
    // The names go on over the lines that follow, up to the next statement; a data line
    // ends them too, or a file without a ZONE line would take all its values as names.
    std::string names(Trimmed(trimmed.substr(equals + 1)));
    while (file.NextLine(line) && line.find('=') == std::string_view::npos && !StartsWithNumber(Trimmed(line))) {
      names.append(",").append(Trimmed(line));
    }
    return names;
  }
  return {};
}

// The names of a VARIABLES statement, split like data lines, except that a name in
// double quotes is one name, its blanks and commas included (the quotes go later, with
// those of any name).
std::vector<std::string> TecplotNames(std::string text) {
  // Delimiters inside quotes are stood in for by control characters while splitting.
  constexpr std::string_view kStandIns = "\x01\x02";
  static_assert(kStandIns.size() == kTecplotDelimiters.size());
  bool quoted = false;
  for (char& c : text) {
    if (c == '"') quoted = !quoted;
    const size_t delimiter = kTecplotDelimiters.find(c);
    if (quoted && delimiter != std::string_view::npos) c = kStandIns[delimiter];
  }
  std::vector<std::string> names = Split(text, kTecplotDelimiters);
  for (std::string& name : names) {
    for (char& c : name) {
      const size_t standIn = kStandIns.find(c);
      if (standIn != std::string_view::npos) c = kTecplotDelimiters[standIn];
    }
  }
  return names;
}

TextDiscovery DiscoverTecplot(CTavlinData& data, const DataServices& services, const std::string& prefix) {
  TextFileBuffer file(data.DataPath);
  if (OpenFails(file, data, services)) return TextDiscovery::kFailed;
  data.DeleteFields();
  if (HasSeveralZones(file, services)) return TextDiscovery::kFailed;
  file.Rewind();
  const std::vector<std::string> names = TecplotNames(VariablesText(file));
  if (names.empty()) {
    FailNoNames(services);
    return TextDiscovery::kFailed;
  }
  file.Rewind();
  std::string_view line;
  int headerLines = 0;
  std::vector<std::string> samples;
  while (file.NextLine(line)) {
    const std::string_view trimmed = Trimmed(line);
    if (StartsWithNumber(trimmed)) {
      samples = Split(trimmed, kTecplotDelimiters);
      break;
    }
    ++headerLines;
  }
  data.AsciiHeaderLines = headerLines;
  AddTextFields(data, names, samples, prefix);
  return TextDiscovery::kFound;
}

bool IsZoneDelimiter(char c) { return c == ',' || c == ' ' || c == '\t'; }

// The value of KEY=VALUE in a ZONE statement, the key a whole word matched ignoring case
// outside quotes; empty when absent.
std::string_view ZoneValue(std::string_view zone, std::string_view key) {
  bool quoted = false;
  for (size_t at = 0; at + key.size() <= zone.size(); ++at) {
    if (zone[at] == '"') quoted = !quoted;
    if (quoted || (at > 0 && !IsZoneDelimiter(zone[at - 1])) || !EqualIgnoringCase(zone.substr(at, key.size()), key)) {
      continue;
    }
    const std::string_view rest = Trimmed(zone.substr(at + key.size()));
    if (rest.empty() || rest.front() != '=') continue;
    const std::string_view value = Trimmed(rest.substr(1));
    const size_t end = std::find_if(value.begin(), value.end(), IsZoneDelimiter) - value.begin();
    return value.substr(0, end);
  }
  return {};
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualIgnoringCase(text.substr(0, start.size()), start);
}

// The names of the columns as discovery takes them from the file, without the data-set
// prefix; none for plain text without a line of names.
std::vector<std::string> ColumnNames(const CTavlinData& data) {
  TextFileBuffer file(data.DataPath);
  std::vector<std::string> names;
  if (data.AsciiFormat == 1) {
    names = TecplotNames(VariablesText(file));
  } else if (data.AsciiHeaderLines >= 1) {
    std::string_view line;
    if (file.NextLine(line)) names = Split(line, data.AsciiFieldDelim);
  }
  for (std::string& name : names) {
    name = std::string(Trimmed(name));
    StripEnclosingQuotes(name);
  }
  return names;
}

// The names of the columns [first, first + span) joined by blanks; "" past the last one.
std::string JoinedNames(const std::vector<std::string>& names, size_t first, size_t span) {
  if (first + span > names.size()) return {};
  std::string joined = names[first];
  for (size_t i = first + 1; i < first + span; ++i) joined.append(" ").append(names[i]);
  return joined;
}

// Whether a field of that name reads the columns [first, first + span): a joined field is
// named by its first column or by all of them joined by blanks.
bool NameFits(const std::vector<std::string>& names, size_t first, size_t span, const std::string& name) {
  return first + span <= names.size() && (names[first] == name || JoinedNames(names, first, span) == name);
}

// Each field at the first columns not yet taken whose names make its name, or gone.
TextColumnPlacement PlaceByName(const CTavlinData& data, const std::vector<std::string>& names) {
  TextColumnPlacement placement;
  placement.items = names.size();
  std::vector<bool> taken(names.size(), false);
  for (const auto& field : data.Fields) {
    int64_t placed = -1;
    const size_t span = static_cast<size_t>(std::max(field->Span, 1));
    const std::string name = CTavlinDataset::StripDataIndex(field->Name);
    for (size_t first = 0; field->Skip == 0 && first + span <= names.size() && placed < 0; ++first) {
      const auto columns = taken.begin() + static_cast<std::ptrdiff_t>(first);
      if (std::none_of(columns, columns + static_cast<std::ptrdiff_t>(span), [](bool t) { return t; }) &&
          NameFits(names, first, span, name)) {
        placed = static_cast<int64_t>(first);
        std::fill(columns, columns + static_cast<std::ptrdiff_t>(span), true);
      }
    }
    placement.firstItem.push_back(placed);
  }
  return placement;
}

}  // namespace

std::optional<TextColumnPlacement> PlaceMovedTextColumns(const CTavlinData& data) {
  const std::vector<std::string> names = ColumnNames(data);
  if (names.empty()) return std::nullopt;
  // The items each field reads as the record reader takes them in order, and whether its
  // name is still there: a joined field's name is its items' names joined by blanks.
  bool moved = false;
  size_t item = 0;
  for (const auto& field : data.Fields) {
    if (field->Skip != 0) continue;
    const size_t span = static_cast<size_t>(std::max(field->Span, 1));
    if (!NameFits(names, item, span, CTavlinDataset::StripDataIndex(field->Name))) moved = true;
    item += span;
  }
  if (!moved) return std::nullopt;
  // Fields none of whose names the file has were taken over from another file's columns
  // (files opened together): those read by position, as they always did.
  TextColumnPlacement placement = PlaceByName(data, names);
  const bool anyPlaced =
      std::any_of(placement.firstItem.begin(), placement.firstItem.end(), [](int64_t first) { return first >= 0; });
  if (!anyPlaced) return std::nullopt;
  return placement;
}

int64_t TecplotFiniteElementNodes(const std::filesystem::path& path) {
  TextFileBuffer file(path);
  std::string zone;  // the ZONE statement with its continuation lines
  std::string_view line;
  while (file.NextLine(line)) {
    const std::string_view trimmed = Trimmed(line);
    if (StartsWithNumber(trimmed)) break;
    if (StartsWithIgnoringCase(trimmed, "ZONE") && (trimmed.size() == 4 || IsZoneDelimiter(trimmed[4]))) {
      zone.clear();
    } else if (zone.empty()) {
      continue;
    }
    zone.append(trimmed).append(" ");
  }
  const std::string_view zoneType = ZoneValue(zone, "ZONETYPE");
  const std::string_view packing = ZoneValue(zone, "F");
  const bool finiteElement = StartsWithIgnoringCase(zoneType, "FE") || EqualIgnoringCase(packing, "FEPOINT");
  if (!finiteElement || EqualIgnoringCase(ZoneValue(zone, "DATAPACKING"), "BLOCK")) return -1;
  std::string_view nodes = ZoneValue(zone, "N");
  if (nodes.empty()) nodes = ZoneValue(zone, "NODES");
  const int64_t count = parse_leading_int64(nodes);
  return count > 0 ? count : -1;
}

TextDiscovery DiscoverTextColumns(CTavlinData& data, const DataServices& services, const std::string& prefix,
                                  bool reuse) {
  return data.AsciiFormat == 1 ? DiscoverTecplot(data, services, prefix)
                               : DiscoverPlainText(data, services, prefix, reuse);
}

}  // namespace tavlin
