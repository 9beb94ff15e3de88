#pragma once
// The line-oriented tag text format of documents, themes and marker lists.
//
// A block is a start tag line "<Name>", attribute lines "   Key = Value" and nested
// blocks, and an end tag line "</Name>". CMarkup formats and parses those lines for one
// block; CTokenList is a block's table of tag names or keys, whose indexes the block
// reader switches on. ReadBlock runs the reading loop that every block shares.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/strutil/strutil.h"
#include "data/archive.h"
#include "platform/device_context.h"

namespace tavlin {

// The format version every block writer is handed and writes ("%5.2f" gives " 4.09").
constexpr double kTagFormatVersion = 4.09;

// What CMarkup::ReadNextLine found.
enum LineKind { kTagLine = 0, kTextLine = 1, kEndOfFile = 2 };

class CTokenList {
 public:
  // Stores the name at the index, growing the list (unset slots hold ""); returns the size.
  int SetAt(int index, std::string_view name);
  // The name at the index; "" for a negative index or one past the end.
  const std::string& GetAt(int index) const;
  int GetSize() const { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
};

// A token list filled from index 0 on; "" leaves a slot unset.
CTokenList MakeTokenList(std::initializer_list<std::string_view> names);

class CMarkup {
 public:
  explicit CMarkup(std::string tagName) : tagName_(std::move(tagName)) {}

  std::string FormatStartTag() const;
  std::string FormatEndTag() const;
  const std::string& GetTagName() const { return tagName_; }

  // An attribute line of a text value; line breaks are escaped as \n and \r.
  std::string FormatAttribute(std::string_view key, std::string_view value) const;
  // An attribute line of a text with backslash markup (labels, titles, units). Its own
  // backslash-n and backslash-r codes are written as \N and \R (the same codes, since
  // codes ignore case), so that reading does not turn them into line breaks. Read it
  // back with GetMarkupValue.
  std::string FormatMarkupAttribute(std::string_view key, std::string_view value) const;
  std::string FormatInt(std::string_view key, int64_t value) const;
  // The shortest text that reads back to the same double.
  std::string FormatDouble(std::string_view key, double value) const;
  // The document's format version, "%5.2f" (4.09 gives " 4.09").
  std::string FormatVersion(std::string_view key, double version) const;
  std::string FormatColor(std::string_view key, COLORREF color) const;
  // "[top, left, bottom, right]".
  std::string FormatRect(std::string_view key, const Rect& rect) const;
  static std::string WriteHeader(std::string_view program, std::string_view version);

  // The next non-blank line, trimmed. A tag line comes back without its '<' and final
  // character (an end tag as "/Name"). A last line without its line end that is not a
  // whole tag is where a cut file ends: it reads as the end of the file.
  static LineKind ReadNextLine(CArchive& ar, std::string& line);

  static std::string GetKey(std::string_view line);
  // The text after the first '=', leading white space and every '"' removed; with
  // unescape, \n and \r become line breaks. False when the line has no '='.
  static bool GetValue(std::string_view line, std::string& value, bool unescape);
  // The value of a text with backslash markup, as FormatMarkupAttribute wrote it: line
  // breaks unescaped, a backslash pair (a literal backslash) kept whole.
  static bool GetMarkupValue(std::string_view line, std::string& value);
  static bool GetIntValue(std::string_view line, int& value);
  static bool GetIntValue(std::string_view line, int64_t& value);
  static bool GetDoubleValue(std::string_view line, double& value);
  static bool GetColorValue(std::string_view line, COLORREF& color);
  // False, leaving the rectangle unchanged, unless the value is "[t, l, b, r]".
  static bool GetRectValue(std::string_view line, Rect& rect);

  // Index of the text in the list, compared without regard to case; -1 when absent.
  static int FindKeyword(std::string_view text, const CTokenList& list);

  // Shows "Error in document file at line %d.\n%s\nIncomplete read!" with the message
  // made from the format and its argument (which fills a "%s" when there is one).
  static void ReportError(const CArchive& ar, int64_t line, std::string_view format, std::string_view argument = {});
  void ReportError(const CArchive& ar, std::string_view format, std::string_view argument = {}) const {
    ReportError(ar, ar.DocumentLineCounter, format, argument);
  }

  // The common block reader, entered after the block's start tag. Index 0 of `tags` is
  // the block's own name, index 1 its end tag, higher indexes the nested blocks it takes:
  // onNested(index) reads one such block. onAttribute(index, line) stores a known key's
  // value and returns false when the key is not supported after all. Ends at the end
  // tag, at the end of the file, or after reporting an extra or misplaced tag; a nested
  // handler that returns false ends it too (after reporting why). The end of the file is
  // silent unless ReportEndOfFile was called.
  using NestedHandler = std::function<bool(int tagIndex)>;
  using AttributeHandler = std::function<bool(int keyIndex, std::string_view line)>;
  void ReadBlock(CArchive& ar, const CTokenList& tags, const CTokenList& keys, const AttributeHandler& onAttribute,
                 const NestedHandler& onNested = {}) const;
  // Makes ReadBlock report "End of file reached, before end tag encountered." when the
  // file ends inside the block (the document's field-item and program blocks do).
  CMarkup& ReportEndOfFile() {
    reportEndOfFile_ = true;
    return *this;
  }

 private:
  std::string AttributeLine(std::string_view key, std::string_view value) const;

  std::string tagName_;
  int indent_ = 3;
  bool reportEndOfFile_ = false;
};

// Whether a trimmed line is a whole tag, '<' to '>'.
inline bool IsWholeTag(std::string_view line) { return line.size() >= 2 && line.front() == '<' && line.back() == '>'; }

// Notes in the archive that the file ended inside the block (blocks note it from the
// innermost out); the document tells the user once, after its read.
void NoteEndOfFileInside(CArchive& ar, std::string_view block);

// A number of the tag text as strtod reads it, hexadecimal included; 0 when there is none.
inline double ParseDoublePrefix(std::string_view text) {
  return parse_leading_double(text, 0.0, NumberForms::kDecimalOrHex);
}
// The shortest decimal text of a double that reads back to the same value.
std::string FormatShortestDouble(double value);
// Appends that text, for writers of many values.
void AppendShortestDouble(std::string& out, double value);

}  // namespace tavlin
