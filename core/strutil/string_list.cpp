// Helpers over string lists: splitting into a list, trimming and cleaning items, keyword
// lookup, KEY=VALUE item parsing and wildcard matching.
#include <algorithm>

#include "core/strutil/strutil.h"

namespace {

// Takes the item at the position apart into key and value; false at the end of the list.
bool TakeKeyAndValue(POSITION& position, std::string& key, std::string& value) {
  if (position.AtEnd()) return false;
  const std::string& item = (*position.list)[position.index++];
  value = item;
  CStringList pieces;
  SplitOutsideQuotes(item, pieces, '=', 2);
  TrimAllItems(pieces);
  RemoveEmptyItems(pieces);
  key = pieces.empty() ? std::string() : pieces[0];
  if (pieces.size() > 1) {
    value = pieces[1];
    StripQuotes(value, kDoubleQuote);
  }
  return true;
}

// One '[...]' class at pattern[0] against character c. Sets `length` to the length of the
// class text; false when the class is malformed.
bool MatchClass(std::string_view pattern, char c, bool& matched, size_t& length) {
  matched = false;
  size_t i = 1;
  while (i < pattern.size() && pattern[i] != ']') {
    if (pattern[i] == '-') return false;  // a range with no first character
    const auto low = static_cast<unsigned char>(pattern[i++]);
    if (i < pattern.size() && pattern[i] == '-') {
      if (++i >= pattern.size()) return false;
      const auto high = static_cast<unsigned char>(pattern[i++]);
      const auto value = static_cast<unsigned char>(c);
      matched = matched || (value >= low && value <= high);
    } else {
      matched = matched || static_cast<unsigned char>(c) == low;
    }
  }
  if (i >= pattern.size()) return false;  // no closing ']'
  length = i + 1;
  return true;
}

bool HasMalformedClass(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '[') continue;
    bool matched = false;
    size_t length = 0;
    if (!MatchClass(pattern.substr(i), 'a', matched, length)) return true;
    i += length - 1;
  }
  return false;
}

// Matches one single-character element (literal, '?' or class) at the pattern's start.
bool MatchOne(std::string_view pattern, char c, size_t& length) {
  if (pattern[0] == '[') {
    bool matched = false;
    return MatchClass(pattern, c, matched, length) && matched;
  }
  length = 1;
  return pattern[0] == '?' || pattern[0] == c;
}

}  // namespace

POSITION NextListPosition(const CStringList& list) { return POSITION{&list, 0}; }

int ReplaceAll(CString& text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return 0;
  std::string result;
  int count = 0;
  size_t start = 0;
  for (size_t found; (found = text.find(search, start)) != std::string::npos; ++count) {
    result.append(text, start, found - start);
    result.append(replacement);
    start = found + search.size();
  }
  if (count == 0) return 0;
  result.append(text, start);
  text = std::move(result);
  return count;
}

int SplitOutsideQuotes(std::string_view text, CStringList& list, char separator, int maximum) {
  list.clear();
  if (text.empty()) return 0;
  if (maximum == 1) {
    list.emplace_back(text);
    return 1;
  }
  bool inside = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kDoubleQuote) inside = !inside;
    if (inside || text[i] != separator) continue;
    list.emplace_back(text.substr(start, i - start));
    start = i + 1;
    if (maximum > 0 && static_cast<int>(list.size()) == maximum - 1) break;
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
  return static_cast<int>(list.size());
}

int TrimText(CString& text) {
  trim_blanks(text);
  return static_cast<int>(text.size());
}

int TrimAllItems(CStringList& list) {
  for (std::string& item : list) trim_blanks(item);
  return static_cast<int>(list.size());
}

int RemoveEmptyItems(CStringList& list) {
  std::erase_if(list, [](const std::string& item) { return item.empty(); });
  return static_cast<int>(list.size());
}

int StripQuotes(CString& text, char quote) {
  const size_t first = text.find(quote);
  if (first == std::string::npos) return 0;
  const size_t last = text.rfind(quote);
  if (last == first) return 0;
  text.erase(last, 1);
  text.erase(first, 1);
  return 1;
}

int StripQuotesAll(CStringList& list, char quote) {
  for (std::string& item : list) StripQuotes(item, quote);
  return 1;
}

int FindKeyInList(std::string_view key, const CStringList& keywords) {
  int result = -1;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (!starts_with_ignoring_case(keywords[i], key)) continue;
    if (result != -1) return -2;
    result = static_cast<int>(i);
  }
  return result;
}

int UpperCaseText(std::string_view key, std::span<const char* const> table) {
  std::string upper(key);
  upper_case_in_place(upper);
  return lookup_unique_prefix(upper, table);
}

int TakeKeyValue(const CStringList& keywords, POSITION& position, CString& value) {
  std::string key;
  if (!TakeKeyAndValue(position, key, value)) return -1;
  return FindKeyInList(key, keywords);
}

int FindKeyIndex(std::span<const char* const> table, POSITION& position, CString& value) {
  std::string key;
  if (!TakeKeyAndValue(position, key, value)) return -1;
  return UpperCaseText(key, table);
}

int TruncateAt(CString& text, std::string_view marker) {
  const size_t found = text.find(marker);
  if (found != std::string::npos) text.resize(found);
  return static_cast<int>(text.size());
}

// Greedy matching with one backtrack point (the last '*'): each '*' retries from one
// character further on. This gives the same answers as trying every split recursively,
// but in O(pattern x text) time instead of exponential time on patterns like "*a*a*a*b".
int WildcardMatch(std::string_view pattern, std::string_view text) {
  if (HasMalformedClass(pattern)) return 0;
  size_t p = 0;
  size_t t = 0;
  size_t star_pattern = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    size_t length = 0;
    if (p < pattern.size() && pattern[p] == '*') {
      star_pattern = ++p;
      star_text = t;
    } else if (p < pattern.size() && MatchOne(pattern.substr(p), text[t], length)) {
      p += length;
      ++t;
    } else if (star_pattern != std::string_view::npos) {
      p = star_pattern;
      t = ++star_text;
    } else {
      return 0;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() ? 1 : 0;
}
