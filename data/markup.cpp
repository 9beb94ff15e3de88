#include "data/markup.h"

#include <charconv>

#include "core/strutil/file_lookup.h"
#include "core/strutil/strutil.h"
#include "core/strutil/utf8.h"

namespace tavlin {

namespace {

// Line breaks become the two-character escapes \n and \r.
std::string EscapeLineBreaks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// In markup a backslash and the character after it form one code ("\\" is a literal
// backslash). The codes \n and \r are written upper case, so that the reader's unescaping
// of \n and \r (meant for line breaks) leaves them alone.
std::string ProtectMarkupCodes(std::string_view value) {
  std::string out(value);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '\\') continue;
    ++i;  // the code letter
    if (out[i] == 'n' || out[i] == 'r') out[i] = ascii_upper(out[i]);
  }
  return out;
}

// Reading trims a line and the start of its value, and removes every '"'. A value that
// begins or ends with white space is therefore written in quotes, which keep it whole.
std::string KeepOuterBlanks(std::string value) {
  if (value.empty() || (!is_white_space(value.front()) && !is_white_space(value.back()))) return value;
  return '"' + value + '"';
}

// Turns the escapes \n and \r back into line breaks. In a markup text a backslash pair
// is the code of a literal backslash and is kept whole, so "\\n" stays a backslash and n.
std::string Unescape(std::string_view value, bool markup) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (value[i] == '\\' && (next == 'n' || next == 'r')) {
      out += next == 'n' ? '\n' : '\r';
      ++i;
    } else if (value[i] == '\\' && markup && next == '\\') {
      out += "\\\\";
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string_view SkipLeadingSpace(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view RawValue(std::string_view line, bool& found) {
  const size_t equals = line.find('=');
  found = equals != std::string_view::npos;
  if (!found) return {};
  return SkipLeadingSpace(line.substr(equals + 1));
}

// Parses the value of an attribute line into `value`; false when the line has no '='.
template <typename T, typename Parser>
bool ParseValue(std::string_view line, T& value, Parser parse) {
  bool found;
  const std::string_view raw = RawValue(line, found);
  if (found) value = parse(raw);
  return found;
}

enum class Escapes { Kept, LineBreaks, Markup };

bool ReadTextValue(std::string_view line, std::string& value, Escapes escapes) {
  bool found;
  const std::string_view raw = RawValue(line, found);
  if (!found) return false;
  std::string unquoted;
  unquoted.reserve(raw.size());
  for (char c : raw) {
    if (c != '"') unquoted += c;
  }
  if (escapes != Escapes::Kept) unquoted = Unescape(unquoted, escapes == Escapes::Markup);
  value = LegacyTextToUtf8(unquoted);  // older files hold 8-bit Windows text
  return true;
}

int ParseHexByte(std::string_view text, size_t& pos) {
  int value = 0, digits = 0;
  while (digits < 2 && pos < text.size()) {
    const char c = text[pos];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (ascii_upper(c) >= 'A' && ascii_upper(c) <= 'F') {
      digit = ascii_upper(c) - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + digit;
    ++digits, ++pos;
  }
  return value;
}

}  // namespace

int CTokenList::SetAt(int index, std::string_view name) {
  if (index < 0) return GetSize();
  if (static_cast<size_t>(index) >= names_.size()) names_.resize(static_cast<size_t>(index) + 1);
  names_[static_cast<size_t>(index)] = name;
  return GetSize();
}

const std::string& CTokenList::GetAt(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= GetSize()) return kEmpty;
  return names_[static_cast<size_t>(index)];
}

CTokenList MakeTokenList(std::initializer_list<std::string_view> names) {
  CTokenList list;
  int index = 0;
  for (std::string_view name : names) list.SetAt(index++, name);
  return list;
}

std::string CMarkup::FormatStartTag() const { return "<" + tagName_ + ">\r\n"; }

std::string CMarkup::FormatEndTag() const { return "</" + tagName_ + ">\r\n"; }

std::string CMarkup::AttributeLine(std::string_view key, std::string_view value) const {
  std::string line(static_cast<size_t>(indent_), ' ');
  line.append(key).append(" = ").append(value).append("\r\n");
  return line;
}

std::string CMarkup::FormatAttribute(std::string_view key, std::string_view value) const {
  return AttributeLine(key, KeepOuterBlanks(EscapeLineBreaks(value)));
}

std::string CMarkup::FormatMarkupAttribute(std::string_view key, std::string_view value) const {
  return AttributeLine(key, KeepOuterBlanks(EscapeLineBreaks(ProtectMarkupCodes(value))));
}

std::string CMarkup::FormatInt(std::string_view key, int64_t value) const {
  return AttributeLine(key, std::to_string(value));
}

std::string CMarkup::FormatDouble(std::string_view key, double value) const {
  return AttributeLine(key, FormatShortestDouble(value));
}

std::string CMarkup::FormatVersion(std::string_view key, double version) const {
  return AttributeLine(key, format_text("%5.2f", version));
}

std::string CMarkup::FormatColor(std::string_view key, COLORREF color) const {
  return AttributeLine(key, format_text("%02X%02X%02X", RedOf(color), GreenOf(color), BlueOf(color)));
}

std::string CMarkup::FormatRect(std::string_view key, const Rect& rect) const {
  std::string value = "[" + std::to_string(rect.top) + ", " + std::to_string(rect.left) + ", " +
                      std::to_string(rect.bottom) + ", " + std::to_string(rect.right) + "]";
  return AttributeLine(key, value);
}

std::string CMarkup::WriteHeader(std::string_view program, std::string_view version) {
  std::string header = "!";
  header.append(program).append(" version=\"").append(version).append("\"\r\n");
  return header;
}

LineKind CMarkup::ReadNextLine(CArchive& ar, std::string& line) {
  std::string_view raw;
  do {
    if (!ar.ReadLine(raw)) return kEndOfFile;
    raw = trimmed_view(raw);
  } while (raw.empty());
  // A last line without its line end is where a file cut short ends. Unless it is a whole
  // tag it is taken for cut: "DataPoints = 837" may be the start of 83700, and a cut
  // "</Docu" is no misplaced tag.
  if (ar.LineWasCut() && !IsWholeTag(raw)) return kEndOfFile;
  if (raw.front() != '<') {
    line.assign(raw);
    return kTextLine;
  }
  // The enclosing '<' and the last character (normally '>') go.
  line.assign(raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string_view{});
  return kTagLine;
}

std::string CMarkup::GetKey(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "";
  return std::string(trimmed_view(line.substr(0, equals)));
}

bool CMarkup::GetValue(std::string_view line, std::string& value, bool unescape) {
  return ReadTextValue(line, value, unescape ? Escapes::LineBreaks : Escapes::Kept);
}

bool CMarkup::GetMarkupValue(std::string_view line, std::string& value) {
  return ReadTextValue(line, value, Escapes::Markup);
}

bool CMarkup::GetIntValue(std::string_view line, int64_t& value) {
  return ParseValue(line, value, parse_leading_int64);
}

bool CMarkup::GetIntValue(std::string_view line, int& value) { return ParseValue(line, value, parse_leading_int); }

bool CMarkup::GetDoubleValue(std::string_view line, double& value) {
  return ParseValue(line, value, ParseDoublePrefix);
}

bool CMarkup::GetColorValue(std::string_view line, COLORREF& color) {
  bool found;
  const std::string_view raw = RawValue(line, found);
  if (!found) return false;
  size_t pos = 0;
  const int red = ParseHexByte(raw, pos);
  const int green = ParseHexByte(raw, pos);
  const int blue = ParseHexByte(raw, pos);
  color = MakeRGB(red, green, blue);
  return true;
}

bool CMarkup::GetRectValue(std::string_view line, Rect& rect) {
  bool found;
  const std::string_view raw = trimmed_view(RawValue(line, found));
  if (!found || raw.size() < 2 || raw.front() != '[' || raw.back() != ']') return false;
  const std::string_view inside = raw.substr(1, raw.size() - 2);
  int numbers[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      const size_t comma = inside.find(',', start);
      if (comma == std::string_view::npos) return false;
      start = comma + 1;
    }
    numbers[i] = parse_leading_int(inside.substr(start));
  }
  rect.top = numbers[0];
  rect.left = numbers[1];
  rect.bottom = numbers[2];
  rect.right = numbers[3];
  return true;
}

int CMarkup::FindKeyword(std::string_view text, const CTokenList& list) {
  for (int i = 0; i < list.GetSize(); ++i) {
    if (EqualIgnoringCase(text, list.GetAt(i))) return i;
  }
  return -1;
}

void CMarkup::ReportError(const CArchive& ar, int64_t line, std::string_view format, std::string_view argument) {
  std::string message(format);
  const size_t slot = message.find("%s");
  if (slot != std::string::npos) message.replace(slot, 2, argument);
  const std::string text =
      "Error in document file at line " + std::to_string(line) + ".\n" + message + "\nIncomplete read!";
  ar.Services().Prompts().Warn(text);
}

namespace {

// Passes over the text lines up to the next tag line, which is left to be read.
void PassOverTextLines(CArchive& ar) {
  std::string line;
  for (;;) {
    const LineKind kind = CMarkup::ReadNextLine(ar, line);
    if (kind == kEndOfFile) return;
    if (kind == kTagLine) {
      ar.UnreadLine();
      return;
    }
    ++ar.DocumentLineCounter;
  }
}

// A line of a value list: a number, no attribute.
bool IsValueLine(std::string_view line) {
  return line.find('=') == std::string_view::npos && !line.empty() &&
         std::string_view("0123456789+-.").find(line.front()) != std::string_view::npos;
}

// Reads the next line when it is one of the nested end tags of `tags` (an index from 2 on);
// false, leaving it to be read, for any other.
bool EndTagFollows(CArchive& ar, const CTokenList& tags) {
  std::string line;
  const LineKind kind = CMarkup::ReadNextLine(ar, line);
  if (kind == kEndOfFile) return false;
  if (kind == kTagLine && line.starts_with('/') && CMarkup::FindKeyword(line, tags) >= 2) {
    ++ar.DocumentLineCounter;
    return true;
  }
  ar.UnreadLine();
  return false;
}

}  // namespace

void CMarkup::ReadBlock(CArchive& ar, const CTokenList& tags, const CTokenList& keys,
                        const AttributeHandler& onAttribute, const NestedHandler& onNested) const {
  std::string line;
  // After a line that cannot be read, the value lines up to the next tag or readable
  // attribute are passed over silently: a value list whose tag is damaged gives one
  // message, not one per value.
  bool passingOver = false;
  for (;;) {
    ++ar.DocumentLineCounter;
    const LineKind kind = ReadNextLine(ar, line);
    if (kind == kEndOfFile) {
      if (reportEndOfFile_) {
        ReportError(ar, "End of file reached, before end tag encountered.");
        ar.Missing.endReported = true;
      }
      NoteEndOfFileInside(ar, tagName_);
      return;
    }
    if (kind == kTagLine) {
      passingOver = false;
      const int index = FindKeyword(line, tags);
      if (index == 0) {
        ReportError(ar, "Extra <%s> tag.", tagName_);
        return;
      }
      if (index == 1) return;
      if (index < 0 || !onNested) {
        ReportError(ar, "Misplaced tag <%s>.", line);
        // A misplaced start tag (a damaged name) is passed over with its lines and, when
        // one of this block's nested end tags follows, that end tag too: the block then
        // goes on as if the damaged part were not there.
        if (!line.starts_with('/')) {
          PassOverTextLines(ar);
          if (EndTagFollows(ar, tags)) continue;
        }
        return;
      }
      if (!onNested(index)) return;
      continue;
    }
    const int index = FindKeyword(GetKey(line), keys);
    if (index < 0 || keys.GetAt(index).empty() || !onAttribute(index, line)) {
      if (!passingOver || !IsValueLine(line)) ReportError(ar, "Nonsupported attribute: %s.", line);
      passingOver = true;
    } else {
      passingOver = false;
    }
  }
}

void NoteEndOfFileInside(CArchive& ar, std::string_view block) { ar.Missing.endedInside.emplace_back(block); }

void AppendShortestDouble(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

std::string FormatShortestDouble(double value) {
  std::string text;
  AppendShortestDouble(text, value);
  return text;
}

}  // namespace tavlin
