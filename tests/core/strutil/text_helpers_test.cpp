/*
 * Checks the string library's search, split, edit, lookup, replace and line-reading helpers
 * against fixed expectations. Several tests walk a table of cases in one loop and print the input
 * text on a mismatch. Tests share no state, but within a test calls may reuse one stream or list;
 * their order then matters, because the later call starts from what the earlier one left.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/strutil/strutil.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(FindOutsideQuotes, SkipsQuotedStretchesAndDoubledQuotes) {
  struct Case {
    const char* needle;
    const char* text;
    int64_t expected;
  };
  const Case cases[] = {
      {"=", "a\"=\"b=c", 5},  // '=' inside quotes is not seen
      {"=", "a\"\"=b", 3},    // a doubled quote is a literal quote, not an opening one
      {"=", "", -1},          // empty text
      {"=", "abc", -1},       // absent
      {"\"", "\"a\"b", 2},    // a closing quote is compared, an opening one is not
      {"==", "x=y==z", 3},    // multi-character needle
      {"b", "\"abc", -1},     // an unterminated quote hides the rest
  };
  for (const Case& c : cases) EXPECT_EQ(find_outside_quotes(c.needle, c.text), c.expected) << c.text;
  EXPECT_EQ(find_outside_quotes("=", "'='=", '\''), 3);
}

// The maximum bounds the number of pieces, and the last piece takes the unsplit rest: with 3, the
// first text ends in the piece "c,d",e. A maximum of 0 or an empty separator leaves the text
// whole, while empty text gives no piece at all.
TEST(SplitAtSeparator, LimitsPiecesAndKeepsQuotedSeparators) {
  struct Case {
    const char* text;
    const char* separator;
    int maximum;
    Pieces expected;
  };
  const Case cases[] = {
      {"a,b,\"c,d\",e", ",", 3, {"a", "b", "\"c,d\",e"}},
      {"a,b,\"c,d\",e", ",", 512, {"a", "b", "\"c,d\"", "e"}},
      {"KEY = A=B", "=", 2, {"KEY ", " A=B"}},
      {"a,,b,", ",", 10, {"a", "", "b", ""}},
      {"abc", ",", 0, {"abc"}},
      {"a,b", "", 5, {"a,b"}},
      {"", ",", 5, {}},
  };
  for (const Case& c : cases) {
    Pieces pieces{"stale"};
    EXPECT_EQ(split_at_separator(c.text, pieces, c.separator, c.maximum), static_cast<int>(c.expected.size()));
    EXPECT_EQ(pieces, c.expected) << c.text;
  }
}

TEST(TextEdits, TrimPadAndUpperCase) {
  std::string text = " \t\v\f\r\n a b \r\n";
  trim_blanks(text);
  EXPECT_EQ(text, "a b");
  text = " \t ";
  trim_blanks(text);
  EXPECT_EQ(text, "");

  text = "ab";
  // The result tells padding done (1), text already long enough (0) and a negative width (-1);
  // longer text is not cut.
  EXPECT_EQ(pad_with_blanks(text, 5), 1);
  EXPECT_EQ(text, "ab   ");
  EXPECT_EQ(pad_with_blanks(text, 3), 0);
  EXPECT_EQ(text, "ab   ");
  EXPECT_EQ(pad_with_blanks(text, -1), -1);

  text = "jan-Feb \xC3\xA9z";
  EXPECT_EQ(upper_case_in_place(text), text.size());
  EXPECT_EQ(text, "JAN-FEB \xC3\xA9Z");  // bytes of other characters stay
}

// A result of 0 or more is the index of the one entry the text begins; -1 means none and -2
// several. JU begins JUNE and JULY, and empty text begins every entry. Case counts, so jan finds
// nothing.
TEST(LookupUniquePrefix, FindsTheOneEntryTheTextBegins) {
  static const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", nullptr};
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"JAN", 0}, {"JU", -2}, {"X", -1},   {"", -2},
                        {"MAY", 4}, {"MA", -2}, {"jan", -1}, {"JANUARYX", -1}};
  for (const Case& c : cases) EXPECT_EQ(lookup_unique_prefix(c.text, kMonths), c.expected) << c.text;

  // No exact-match preference: "AB" equals one entry and begins another.
  const std::vector<std::string> names = {"AB", "ABC"};
  EXPECT_EQ(lookup_unique_prefix("AB", names), -2);
  // A table ends at its first empty entry.
  const std::string_view ended[] = {"ONE", "", "ONCE"};
  // ON also begins ONCE, but that entry lies behind the empty one, so the answer is 0 and not -2.
  EXPECT_EQ(lookup_unique_prefix("ON", ended), 0);
  const std::string_view empty_table[] = {""};
  EXPECT_EQ(lookup_unique_prefix("", empty_table), -1);
}

// The simple form fails with -1 when the pattern does not fit; the tolerant form returns the
// pieces it got, so a text without '=' comes back whole. For KEY==VALUE the simple form leaves
// =VALUE as the second piece, while the tolerant one passes over the repeated separator.
TEST(WildcardSplit, StrictAndTolerantForms) {
  struct Case {
    const char* text;
    const char* pattern;
    int simple_count;
    Pieces simple_pieces;
    int tolerant_count;
    Pieces tolerant_pieces;
  };
  const Case cases[] = {
      {"NAME(value)", "*(*)", 2, {"NAME", "value"}, 2, {"NAME", "value"}},
      {"NAME value", "*(*)", -1, {}, 1, {"NAME value"}},
      {"KEY=VALUE", "*=*", 2, {"KEY", "VALUE"}, 2, {"KEY", "VALUE"}},
      {"KEY==VALUE", "*=*", 2, {"KEY", "=VALUE"}, 2, {"KEY", "VALUE"}},
      {"\"a=b\"=c", "*=*", 2, {"\"a=b\"", "c"}, 2, {"\"a=b\"", "c"}},
      {"no equals", "*=*", -1, {}, 1, {"no equals"}},
      {"T(1)", "T(*)", 1, {"1"}, 1, {"1"}},
      {"X(1)", "T(*)", -1, {}, 0, {}},
      {"KEY=", "*=*", 2, {"KEY", ""}, 2, {"KEY", ""}},
  };
  for (const Case& c : cases) {
    Pieces pieces;
    EXPECT_EQ(wildcard_split_simple(c.text, c.pattern, pieces), c.simple_count) << c.text;
    if (c.simple_count >= 0) {
      EXPECT_EQ(pieces, c.simple_pieces) << c.text;
    }
    // The list may still hold the simple form's pieces, so this call must replace them, not add to
    // them.
    EXPECT_EQ(wildcard_split(c.text, c.pattern, pieces), c.tolerant_count) << c.text;
    EXPECT_EQ(pieces, c.tolerant_pieces) << c.text;
  }
}

TEST(ReplaceAllOutsideQuotes, ReplacesOnlyUnquotedOccurrencesWithoutRescanning) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    int count;
    const char* expected;
  };
  // Four a's hold two separate matches of aa. The resulting aa is not searched again, which would
  // shrink it to a.
  const Case cases[] = {
      {"%year%-\"%year%\"-%year%", "%year%", "%d", 2, "%d-\"%year%\"-%d"},
      {"aaaa", "aa", "a", 2, "aa"},
      {"ab", "a", "aa", 1, "aab"},
      {"abc", "x", "y", 0, "abc"},
      {"abc", "", "y", 0, "abc"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(replace_all_outside_quotes(text, c.search, c.replacement), c.count) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

TEST(ReadTrimmedLine, TrimsCutsAndEndsAtEndOfStream) {
  std::istringstream in("  first line  \r\nabcdefghij\n\nlast");
  EXPECT_EQ(read_trimmed_line(in, 100), "first line");
  EXPECT_EQ(read_trimmed_line(in, 4), "abcd");
  EXPECT_EQ(read_trimmed_line(in, 100), "");
  EXPECT_EQ(read_trimmed_line(in, 100), "last");
  EXPECT_EQ(read_trimmed_line(in, 100), std::nullopt);

  // The tail of an over-long line is skipped, not returned as a line of its own.
  std::istringstream long_line(std::string(5000, 'x') + "\nnext\n");
  EXPECT_EQ(read_trimmed_line(long_line, 10), std::string(10, 'x'));
  EXPECT_EQ(read_trimmed_line(long_line, 10), "next");
}

TEST(ReadBoundedLine, KeepsBlanksDropsTheLineEndAndSkipsTheRestOfALongLine) {
  // A carriage return inside a line is kept; one right before the line feed or the end of the
  // stream is dropped.
  std::istringstream in(" a\rb \r\n" + std::string(50, 'x') + "\r\n\r\nlast\r");
  EXPECT_EQ(read_bounded_line(in, 10), " a\rb ");
  EXPECT_EQ(read_bounded_line(in, 10), std::string(10, 'x'));
  EXPECT_EQ(read_bounded_line(in, 10), "");
  EXPECT_EQ(read_bounded_line(in, 10), "last");
  EXPECT_EQ(read_bounded_line(in, 10), std::nullopt);
  EXPECT_TRUE(in.eof());
}

// A buffer that gives two characters, then fails to read.
class FailingBuffer : public std::streambuf {
 protected:
  // The stream calls this when no characters are left to read. The first call exposes "ok" and
  // returns its first character without consuming it; the second throws.
  int_type underflow() override {
    if (given_) throw std::ios_base::failure("read error");
    given_ = true;
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  std::string text_ = "ok";
  bool given_ = false;
};

TEST(ReadBoundedLine, AReadErrorEndsTheLineAndMarksTheStreamBad) {
  FailingBuffer buffer;
  std::istream in(&buffer);
  EXPECT_EQ(read_bounded_line(in, 10), "ok");
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(read_bounded_line(in, 10), std::nullopt);
}

// TYPES and type are passed over because the key must match whole and in case. The first match
// wins over 'second', and a doubled '=' is accepted.
TEST(FindKeyValue, ReturnsTheUnquotedValueOfTheExactKey) {
  const char* text =
      "no key line\n"
      "TYPES = 'X'\n"
      "type = 'lower'\n"
      "TYPE == 'ABC' \r\n"
      "TYPE = 'second'\n";
  std::istringstream in(text);
  EXPECT_EQ(find_key_value(in, "TYPE", 100), "ABC");
  std::istringstream cut(text);
  // The limit cuts the value, not the line searched: ABC becomes AB, while the longer key is still
  // found.
  EXPECT_EQ(find_key_value(cut, "TYPE", 2), "AB");
  std::istringstream quoted("NAME = \"two words\"\n");
  EXPECT_EQ(find_key_value(quoted, "NAME", 100), "two words");
  std::istringstream missing(text);
  EXPECT_EQ(find_key_value(missing, "ABSENT", 100), std::nullopt);
}

}  // namespace
