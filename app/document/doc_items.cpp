// The document's item blocks ("Apply", "Field", "Program"), its list appenders and Undo.
#include "app/document/doc_items.h"

#include <algorithm>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "data/markup.h"

namespace tavlin {
namespace {

// Program lines that would read back as a tag (or as an escaped line) carry a leading
// backslash in the file.
constexpr char kProgramEscape = '\\';

// A line that already starts with a backslash is escaped too, because reading strips one: \a is
// written as \\a and comes back as \a.
bool NeedsProgramEscape(std::string_view line) {
  const std::string_view trimmed = trimmed_view(line);
  return !trimmed.empty() && (trimmed.front() == '<' || trimmed.front() == kProgramEscape);
}

// The lines of a text, each without its line end ("\n" or "\r\n").
std::vector<std::string_view> TextLines(std::string_view text) {
  // The views point into the caller's text and must not outlive it. A final line end adds no empty
  // line, so "a\r\nb\n" gives a and b, while an empty line in the middle is kept.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

void CApplyItem::SerializeTags(CArchive& ar, std::string_view, double) {
  const CMarkup markup("Apply");
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    ar.WriteString(markup.FormatInt("Type", Type));
    ar.WriteString(markup.FormatAttribute("X", X));
    ar.WriteString(markup.FormatAttribute("Y", Y));
    ar.WriteString(markup.FormatAttribute("Z", Z));
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  static const CTokenList tags = MakeTokenList({"Apply", "/Apply"});
  static const CTokenList keys = MakeTokenList({"Type", "X", "Y", "Z"});
  markup.ReadBlock(ar, tags, keys, [&](int key, std::string_view line) {
    // The key is a position in the list above, so the cases must follow its order. A key added
    // there without its own case would be read into Z.
    switch (key) {
      case 0: return CMarkup::GetIntValue(line, Type);
      case 1: return CMarkup::GetValue(line, X, false);
      case 2: return CMarkup::GetValue(line, Y, false);
      default: return CMarkup::GetValue(line, Z, false);
    }
  });
}

void CFieldItem::SerializeTags(CArchive& ar, std::string_view, double) {
  CMarkup markup("Field");
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    ar.WriteString(markup.FormatAttribute("Name", Name));
    ar.WriteString(markup.FormatAttribute("Units", Units));
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  static const CTokenList tags = MakeTokenList({"Field", "/Field"});
  static const CTokenList keys = MakeTokenList({"Name", "Units"});
  // Key 0 fills Name and any other key Units, so the order of the key list matters here too.
  markup.ReportEndOfFile().ReadBlock(ar, tags, keys, [&](int key, std::string_view line) {
    return CMarkup::GetValue(line, key == 0 ? Name : Units, true);
  });
}

// The body is free text rather than keyed values, so this block is read by its own loop instead of
// ReadBlock. Line ends are written as "\n" even where the program had "\r\n".
void CProgramItem::SerializeTags(CArchive& ar, std::string_view, double) {
  const CMarkup markup("Program");
  if (ar.IsStoring()) {
    ar.WriteString(markup.FormatStartTag());
    std::string body;
    for (const std::string_view line : TextLines(Program)) {
      if (NeedsProgramEscape(line)) body += kProgramEscape;
      body += line;
      body += '\n';
    }
    ar.WriteString(body);
    ar.WriteString(markup.FormatEndTag());
    return;
  }
  Program.clear();
  std::string line;
  for (;;) {
    // This loop fetches the lines itself, so it also has to advance the line counter.
    ++ar.DocumentLineCounter;
    const LineKind kind = CMarkup::ReadNextLine(ar, line);
    if (kind == kEndOfFile) {
      // The lines read so far stay in Program, here and after a wrong tag below.
      markup.ReportError(ar, "End of file reached, before end tag encountered.");
      return;
    }
    // Whatever the tag, it ends the block; only "/Program" does so without a report.
    if (kind == kTagLine) {
      if (EqualIgnoringCase(line, "/Program")) return;
      markup.ReportError(ar, EqualIgnoringCase(line, "Program") ? "Extra <%s> tag." : "Misplaced tag <%s>.", line);
      return;
    }
    // Removes just one backslash, the one added when writing; a second belongs to the program.
    if (line.front() == kProgramEscape) line.erase(0, 1);
    // The break goes between lines only, so a and b become "a\nb" with none at the end.
    if (!Program.empty()) Program += '\n';
    Program += line;
  }
}

// --- The document's lists ---

CApplyItem* CTavlinDoc::AddApplyItem(int type, std::string_view x, std::string_view y, std::string_view z) {
  // The list owns the item; the returned pointer survives later additions, since only the owning
  // pointers move when the list grows.
  auto item = std::make_unique<CApplyItem>();
  item->Type = type;
  item->X = x;
  item->Y = y;
  item->Z = z;
  ApplyItems.push_back(std::move(item));
  return ApplyItems.back().get();
}

// Does not look for an existing entry of that name, so callers that want no duplicates ask
// HasFieldItem first, as EditLayout does.
std::string CTavlinDoc::AddFieldDescription(std::string_view name, std::string_view units) {
  auto item = std::make_unique<CFieldItem>();
  item->Name = name;
  item->Units = units;
  FieldItems.push_back(std::move(item));
  return FieldItems.back()->Name;
}

// The comparison is exact, including upper and lower case.
bool CTavlinDoc::HasFieldItem(std::string_view name) const {
  return std::any_of(FieldItems.begin(), FieldItems.end(), [&](const auto& item) { return item->Name == name; });
}

void CTavlinDoc::AddProgramItem(std::string_view text) {
  auto item = std::make_unique<CProgramItem>();
  item->Program = text;
  ProgramItems.push_back(std::move(item));
}

// New records go to the back, where Undo takes them. For kind 9 the caller still has to hand over
// the removed variable and its follower through the returned pointer; without the variable, Undo
// puts nothing back.
CEditItem* CTavlinDoc::AddEditItem(int kind, std::string_view description, std::string_view text) {
  auto item = std::make_unique<CEditItem>();
  item->Kind = kind;
  item->Description = description;
  item->Text = text;
  EditItems.push_back(std::move(item));
  return EditItems.back().get();
}

void CTavlinDoc::Undo() {
  if (EditItems.empty()) return;
  // The record leaves the list before anything is restored, so each one is used once, whatever its
  // kind.
  std::unique_ptr<CEditItem> item = std::move(EditItems.back());
  EditItems.pop_back();
  Prompts().Inform("Attempting to undo " + item->Description);
  if (item->Kind == kEditDeleteVariable) {
    if (std::unique_ptr<CTavlinVariable> variable = item->TakeRemovedItem()) {
      auto& list = Page.Variables;
      // Looks for the follower by address without reading through the pointer. If B was taken from
      // A, B, C, it goes back before C; with no follower, or one no longer on the page, it goes to
      // the end. Undoing the newest deletion first means a follower deleted later is already back.
      const auto next =
          std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == item->NextItem(); });
      list.insert(item->NextItem() ? next : list.end(), std::move(variable));
    }
  }
  host_->UpdateAllViews();
}

}  // namespace tavlin
