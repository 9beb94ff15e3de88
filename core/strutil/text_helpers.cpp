// Helpers over single texts: quote-aware search and split, trimming, unique-prefix lookup,
// wildcard splitting, replace-all and KEY=VALUE line reading.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <istream>
#include <streambuf>

#include "core/strutil/strutil.h"

namespace {

// Walks a table of the given entry type, stopping at its end or at a null/empty entry.
template <typename Entry>
int LookupUniquePrefix(std::string_view text, std::span<const Entry> table) {
  // An exact match gets no preference over a longer entry: with "min" and "minute" in the table,
  // "min" returns -2. Empty text is a prefix of every entry, so it finds a lone entry but is
  // ambiguous among several.
  int result = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string_view entry = [&]() -> std::string_view {
      if constexpr (std::is_pointer_v<Entry>) {
        // Building a string_view from a null pointer is undefined, so a null entry becomes an
        // empty view, which ends the walk below.
        return table[i] == nullptr ? std::string_view() : std::string_view(table[i]);
      } else {
        return table[i];
      }
    }();
    if (entry.empty()) break;
    if (!entry.starts_with(text)) continue;
    if (result != -1) return -2;
    result = static_cast<int>(i);
  }
  return result;
}

// Shared walk of the two wildcard splitters; `tolerant` selects wildcard_split's rules.
int WildcardSplit(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces, bool tolerant) {
  constexpr int kMaxLiterals = 256;
  pieces.clear();
  std::vector<std::string> literals;
  // An empty literal appears where the pattern starts or ends with '*': "*=*" gives "", "=" and
  // "", of which only "=" is searched for.
  split_at_separator(pattern, literals, "*", kMaxLiterals);
  size_t place = 0;
  for (size_t i = 0; i < literals.size(); ++i) {
    const std::string& literal = literals[i];
    if (literal.empty()) continue;
    const std::string_view rest = text.substr(place);
    if (i == 0) {  // the pattern does not start with '*': the text must start with the literal
      if (!rest.starts_with(literal)) return tolerant ? static_cast<int>(pieces.size()) : -1;
      place += literal.size();
    } else {
      const int64_t found = find_outside_quotes(literal, rest);
      // A missing literal fails the strict walk, leaving the pieces cut so far in place. The
      // tolerant walk takes the whole rest as its last piece, so "abc" against "*=*" returns 1.
      if (found < 0) {
        if (!tolerant) return -1;
        pieces.emplace_back(rest);
        return static_cast<int>(pieces.size());
      }
      pieces.emplace_back(rest.substr(0, static_cast<size_t>(found)));
      place += static_cast<size_t>(found) + literal.size();
    }
    // Repeats of the literal count as one: "a,,b" against "*,*" gives "a" and "b" here, but "a"
    // and ",b" in the strict walk. Skipping empty literals above keeps this loop finite.
    if (tolerant) {
      while (text.substr(place).starts_with(literal)) place += literal.size();
    }
  }
  if (pattern.ends_with('*')) pieces.emplace_back(text.substr(place));
  return static_cast<int>(pieces.size());
}

}  // namespace

// The result views the caller's characters, so it must not outlive them; text of blanks alone
// gives an empty view.
std::string_view trimmed_view(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

// With '"' as the quote, a comma in "a,b",c is found at 5, since the one at 2 lies inside quotes.
// A closing quote, unlike an opening one, is compared with the needle. An unclosed quote hides the
// rest of the text.
int64_t find_outside_quotes(std::string_view needle, std::string_view text, char quote) {
  bool inside = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {  // doubled quote: a literal quote
        i += 2;
        continue;
      }
      inside = !inside;
      if (inside) {  // an opening quote is not compared
        ++i;
        continue;
      }
    }
    if (!inside && text.substr(i).starts_with(needle)) return static_cast<int64_t>(i);
    ++i;
  }
  return -1;
}

int split_at_separator(std::string_view text, std::vector<std::string>& pieces, std::string_view separator,
                       int maximum) {
  // The old pieces go first, so text must not view a string held in this vector.
  pieces.clear();
  if (text.empty()) return 0;
  // The last place is kept for the unsplit remainder: with a maximum of 2, "a,b,c" gives "a" and
  // "b,c". A maximum of 1 or less, or an empty separator, gives the whole text as one piece.
  while (!separator.empty() && static_cast<int>(pieces.size()) < maximum - 1) {
    const int64_t found = find_outside_quotes(separator, text);
    if (found < 0) break;
    pieces.emplace_back(text.substr(0, static_cast<size_t>(found)));
    text.remove_prefix(static_cast<size_t>(found) + separator.size());
  }
  pieces.emplace_back(text);
  return static_cast<int>(pieces.size());
}

void trim_blanks(std::string& text) {
  const std::string_view trimmed = trimmed_view(text);
  // The view points into text itself, so a separate string is built before text is overwritten.
  text = std::string(trimmed);
}

int pad_with_blanks(std::string& text, int length) {
  // Must precede the cast below, which would turn a negative length into a huge size.
  if (length < 0) return -1;
  if (text.size() >= static_cast<size_t>(length)) return 0;
  text.resize(static_cast<size_t>(length), ' ');
  return 1;
}

size_t upper_case_in_place(std::string& text) {
  for (char& c : text) c = ascii_upper(c);
  return text.size();
}

int lookup_unique_prefix(std::string_view text, std::span<const char* const> table) {
  return LookupUniquePrefix(text, table);
}

int lookup_unique_prefix(std::string_view text, std::span<const std::string_view> table) {
  return LookupUniquePrefix(text, table);
}

int lookup_unique_prefix(std::string_view text, const std::vector<std::string>& table) {
  return LookupUniquePrefix(text, std::span<const std::string>(table));
}

int wildcard_split_simple(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces) {
  return WildcardSplit(text, pattern, pieces, false);
}

int wildcard_split(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces) {
  return WildcardSplit(text, pattern, pieces, true);
}

int replace_all_outside_quotes(std::string& text, std::string_view search, std::string_view replacement) {
  // An empty search would match at position 0 again and again without shortening the rest.
  if (search.empty()) return 0;
  std::string result;
  std::string_view rest = text;
  int count = 0;
  // The search resumes behind each match in the source, so inserted text is not searched again and
  // replacing "a" with "aa" ends.
  for (int64_t found; (found = find_outside_quotes(search, rest)) >= 0; ++count) {
    result.append(rest.substr(0, static_cast<size_t>(found)));
    result.append(replacement);
    rest.remove_prefix(static_cast<size_t>(found) + search.size());
  }
  if (count == 0) return 0;
  result.append(rest);
  text = std::move(result);
  return count;
}

std::optional<std::string> read_bounded_line(std::istream& in, size_t max_length) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr || !in.good()) return std::nullopt;
  std::string line;
  // Tells an empty line, returned as "", from the end of the input, where not even a newline was
  // read.
  bool any = false;
  bool at_end = false;
  try {
    for (;;) {
      const int c = buffer->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        at_end = true;
        break;
      }
      any = true;
      if (c == '\n') break;
      // Characters beyond the limit are dropped but still consumed, so the next call starts at the
      // next line.
      if (line.size() < max_length) line.push_back(static_cast<char>(c));
    }
  } catch (const std::ios_base::failure&) {  // a read error ends the text like its end
    in.setstate(std::ios::badbit);
  }
  if (at_end) in.setstate(std::ios::eofbit);
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> read_trimmed_line(std::istream& in, size_t max_length) {
  // Reading twice the limit leaves room for surrounding blanks, which are trimmed before the final
  // cut.
  std::optional<std::string> line = read_bounded_line(in, 2 * max_length);
  if (!line) return line;
  trim_blanks(*line);
  if (line->size() > max_length) line->resize(max_length);
  return line;
}

// Lines are consumed up to and including the first match, so a later call on the same stream sees
// only what follows it.
std::optional<std::string> find_key_value(std::istream& in, std::string_view key, size_t max_length) {
  constexpr size_t kLineLength = 1000;
  std::vector<std::string> pieces;
  while (std::optional<std::string> line = read_trimmed_line(in, kLineLength)) {
    // Two pieces mean that a '=' was found; a line without one gives a single piece and is
    // skipped. A later '=' stays in the value: "K=a=b" gives "K" and "a=b".
    if (wildcard_split(*line, "*=*", pieces) != 2) continue;
    if (trimmed_view(pieces[0]) != key) continue;
    std::string value = pieces[1];
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\'' || c == '"'; }, ' ');
    // Trimming comes after the quotes have turned into blanks, so that 'abc' ends up as abc
    // without padding.
    trim_blanks(value);
    if (value.size() > max_length) value.resize(max_length);
    return value;
  }
  return std::nullopt;
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up the copy and leaves args for the real pass. A negative length, meaning a
  // formatting error, gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    // The extra character holds the terminating null that vsnprintf writes; the second resize
    // removes it.
    out.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}
