#pragma once
// Text and string-list helpers shared by the time, flatfile, PDS and data code.
//
// Three families live here:
//  - helpers over single texts (quote-aware search and split, trimming, unique-prefix
//    lookup, wildcard splitting, replace-all, KEY=VALUE line reading);
//  - the numbers at the start of a text, as atoi and strtod read them;
//  - helpers over string lists (split into a list, trim and clean the items, keyword
//    lookup, KEY=VALUE item parsing, wildcard matching).
// The quote character is the double quote unless a function takes it as an argument.
// Every function is locale-independent: "white space" is blank, tab, new line, return,
// vertical tab and form feed; upper-casing touches ASCII letters only.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDoubleQuote = '"';

// Blank, tab, new line, return, vertical tab or form feed.
inline bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// The upper-case letter of an ASCII lower-case letter; any other character unchanged.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The lower-case letter of an ASCII upper-case letter; any other character unchanged.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// True when text begins with prefix, ASCII letters compared without regard to case.
inline bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_upper(text[i]) != ascii_upper(prefix[i])) return false;
  }
  return true;
}
// The text without white space at either end.
std::string_view trimmed_view(std::string_view text);

// printf-style formatting into a std::string, as long as the text needs.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------
// Helpers over single texts
// ---------------------------------------------------------------------------------------

// Position of the first occurrence of needle in text that stands outside quoted
// stretches, or -1. Two quote characters in a row are a literal quote; a closing quote is
// compared like an ordinary character, an opening one is not.
int64_t find_outside_quotes(std::string_view needle, std::string_view text, char quote = kDoubleQuote);

// Splits text at the separator wherever it stands outside double quotes, into at most
// `maximum` pieces (the last piece keeps the rest, separators included). `pieces` is
// replaced. Returns the number of pieces (0 for an empty text).
int split_at_separator(std::string_view text, std::vector<std::string>& pieces, std::string_view separator,
                       int maximum);

// Removes white space at both ends.
void trim_blanks(std::string& text);

// Appends blanks up to `length` characters. 1 when padded, 0 when already long enough,
// -1 for a negative length.
int pad_with_blanks(std::string& text, int length);

// Upper-cases the ASCII letters; returns the length of the text.
size_t upper_case_in_place(std::string& text);

// Index of the one table entry that `text` is a prefix of (case-sensitive); -1 when no
// entry, -2 when more than one. An empty text matches every entry. A table ends at its
// last element or at its first null or empty entry, whichever comes first.
int lookup_unique_prefix(std::string_view text, std::span<const char* const> table);
int lookup_unique_prefix(std::string_view text, std::span<const std::string_view> table);
int lookup_unique_prefix(std::string_view text, const std::vector<std::string>& table);

// Splits text by a pattern of literals separated by '*': each '*' becomes one output
// piece. "*(*)" splits NAME(value) into NAME and value. Returns the number of pieces, or
// -1 when a literal is missing. `pieces` is replaced.
int wildcard_split_simple(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces);

// As wildcard_split_simple, but tolerant: repeated copies of a found literal are skipped
// (KEY==VALUE splits like KEY=VALUE), a missing later literal ends the split with the rest
// of the text as the last piece, a missing first literal ends it with what was found.
int wildcard_split(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces);

// Replaces every occurrence of `search` outside double quotes, left to right, without
// rescanning inserted text. Returns the number of replacements.
int replace_all_outside_quotes(std::string& text, std::string_view search, std::string_view replacement);

// Reads one line without its line feed and a carriage return before it, keeping at most
// max_length characters (the rest of an over-long line is skipped), so that a file that is
// not text cannot make the reader hold more. nullopt at the end of the stream or when it
// is not good; a read error of its buffer ends the line and marks the stream bad.
std::optional<std::string> read_bounded_line(std::istream& in, size_t max_length);

// Reads one line (at most 2 x max_length characters of it are kept, the rest of an
// over-long line is skipped), trims it and cuts it to max_length characters. nullopt at
// the end of the stream.
std::optional<std::string> read_trimmed_line(std::istream& in, size_t max_length);

// Reads KEY=VALUE lines up to the end of the stream and returns the value of the first
// line whose trimmed key equals `key` exactly, with every quote character turned into a
// blank, trimmed and cut to max_length characters. nullopt when no line has the key.
std::optional<std::string> find_key_value(std::istream& in, std::string_view key, size_t max_length);

// ---------------------------------------------------------------------------------------
// Numbers at the start of a text
// ---------------------------------------------------------------------------------------
// White space, an optional sign, then the longest number that follows; the rest of the
// text is ignored. The C library's atoi and strtod rules, without the locale (see
// docs/leading-numbers.md).

// The decimal integer; 0 when no digit follows the sign. Saturates at the ends of the range.
int64_t parse_leading_int64(std::string_view text);
int parse_leading_int(std::string_view text);

enum class NumberForms {
  kDecimal,       // digits with a point and an exponent, "inf", "infinity", "nan"
  kDecimalOrHex,  // those, and "0x" followed by a hexadecimal number with a 'p' exponent
};
// The number as a double, or `none` when the text holds no number there. A number beyond
// the range of a double gives a signed infinity, or a signed zero when it is tiny.
double parse_leading_double(std::string_view text, double none = 0.0, NumberForms forms = NumberForms::kDecimal);

// ---------------------------------------------------------------------------------------
// Helpers over string lists
// ---------------------------------------------------------------------------------------

using CString = std::string;
using CStringList = std::vector<std::string>;

// A place in a string list, advanced item by item by TakeKeyValue and FindKeyIndex. It
// refers to the list, which must outlive it. At the end when it has no list or its index is
// past the last item.
struct StringListPosition {
  const CStringList* list = nullptr;
  size_t index = 0;
  bool AtEnd() const { return list == nullptr || index >= list->size(); }
};
using POSITION = StringListPosition;

// The position of the first item of the list.
POSITION NextListPosition(const CStringList& list);

// Replaces every occurrence of `search` (never rescanning inserted text); returns the
// count. An empty search text replaces nothing.
int ReplaceAll(CString& text, std::string_view search, std::string_view replacement);

// Empties `list` and fills it with the pieces of text between separators that stand
// outside double quotes (the quotes stay in the items). Adjacent separators give an empty
// item; a separator at the very end adds none. At most `maximum` items, the last holding
// the rest; 0 or less means no limit. Returns the number of items.
int SplitOutsideQuotes(std::string_view text, CStringList& list, char separator, int maximum);

// Removes white space at both ends; returns the new length.
int TrimText(CString& text);
// Trims every item; returns the number of items.
int TrimAllItems(CStringList& list);
// Removes every empty item; returns the number of items left.
int RemoveEmptyItems(CStringList& list);

// Removes the first quote character and the last one after it, keeping everything else.
// 1 when a pair was removed, else 0.
int StripQuotes(CString& text, char quote);
// StripQuotes on every item; returns 1.
int StripQuotesAll(CStringList& list, char quote);

// Index of the one keyword that `key` is a prefix of, ignoring case; -1 none, -2 several.
int FindKeyInList(std::string_view key, const CStringList& keywords);

// Upper-cases `key` and looks it up in an upper-case keyword table by lookup_unique_prefix.
int UpperCaseText(std::string_view key, std::span<const char* const> table);

// Takes the KEY=VALUE item at `position` (which advances), sets `value` to the value
// without surrounding double quotes (the whole item when it has no '='), and returns the
// index of the key among `keywords` (FindKeyInList). -1 when the position is at the end.
int TakeKeyValue(const CStringList& keywords, POSITION& position, CString& value);

// As TakeKeyValue, with the key looked up in an upper-case keyword table (UpperCaseText).
int FindKeyIndex(std::span<const char* const> table, POSITION& position, CString& value);

// Cuts the text before the first occurrence of `marker`; returns the new length.
int TruncateAt(CString& text, std::string_view marker);

// 1 when text matches the pattern, else 0. Case-sensitive; '?' is any one character, '*'
// any run, "[abx-z]" one character of the class. A malformed class ("[-a]", "[a-",
// missing ']') matches nothing.
int WildcardMatch(std::string_view pattern, std::string_view text);
