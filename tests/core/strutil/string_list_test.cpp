/*
 * Checks the text helpers for splitting, trimming, replacing, keyword lookup and wildcards, mostly
 * through tables of small cases. Many of them edit their argument in place and return a length or
 * a count, so both the result and the changed text are compared. The keyword lookups return an
 * index, -1 for no match or -2 for an ambiguous prefix.
 */
#include <gtest/gtest.h>

#include "core/strutil/strutil.h"

namespace {

TEST(SplitOutsideQuotes, SplitsAtUnquotedSeparators) {
  struct Case {
    const char* text;
    char separator;
    int maximum;
    CStringList expected;
  };
  // A maximum of 0 or -1 sets no limit, while 2 leaves the rest unsplit in the second item. An
  // empty item in the middle is kept but one at the end is dropped, so A= gives one item even with
  // a maximum of 2.
  const Case cases[] = {
      {"a,,b", ',', 0, {"a", "", "b"}},
      {"a,b,", ',', 0, {"a", "b"}},
      {"a,\"b,c\",d", ',', 0, {"a", "\"b,c\"", "d"}},
      {"A=B=C", '=', 2, {"A", "B=C"}},
      {"A=B=C", '=', 1, {"A=B=C"}},
      {"A=", '=', 2, {"A"}},
      {"prog -x \"a b\"", ' ', -1, {"prog", "-x", "\"a b\""}},
      {"", ',', 0, {}},
  };
  for (const Case& c : cases) {
    // The old entry must be gone afterwards: the list is replaced, not extended.
    CStringList list{"stale"};
    EXPECT_EQ(SplitOutsideQuotes(c.text, list, c.separator, c.maximum), static_cast<int>(c.expected.size()));
    EXPECT_EQ(list, c.expected) << c.text;
  }
}

TEST(StringListEdits, TrimRemoveStripAndTruncate) {
  CStringList list{"  a \t", "", " ", "\"q\"", "x\"y"};
  // Trimming returns the number of items, 5. Removal returns how many are left, 3. Stripping
  // returns how many items changed, 1, since x"y has a single quote mark.
  EXPECT_EQ(TrimAllItems(list), 5);
  EXPECT_EQ(RemoveEmptyItems(list), 3);
  EXPECT_EQ(StripQuotesAll(list, '"'), 1);
  EXPECT_EQ(list, (CStringList{"a", "q", "x\"y"}));

  struct StripCase {
    const char* text;
    int result;
    const char* expected;
  };
  // The first and the last quote mark go and those between stay, so a'b'c'd becomes ab'cd. A lone
  // mark is left alone.
  const StripCase strips[] = {{"a'b'c'd", 1, "ab'cd"}, {"'x'", 1, "x"}, {"'x", 0, "'x"}, {"none", 0, "none"}};
  for (const StripCase& c : strips) {
    std::string text = c.text;
    EXPECT_EQ(StripQuotes(text, '\''), c.result) << c.text;
    EXPECT_EQ(text, c.expected);
  }

  std::string line = " 1 2 3 # comment # more";
  // The cut falls at the first mark, and the result is the new length. Without a mark it is the
  // full length, as in the last call.
  EXPECT_EQ(TruncateAt(line, "#"), 7);
  EXPECT_EQ(line, " 1 2 3 ");
  EXPECT_EQ(TrimText(line), 5);
  EXPECT_EQ(TruncateAt(line, "#"), 5);
}

TEST(ReplaceAll, NeverRescansInsertedText) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    int count;
    const char* expected;
  };
  // Searching goes on behind the inserted text. Otherwise aaaa would shrink further than aa, and
  // replacing a with xa would never end.
  const Case cases[] = {{"aaaa", "aa", "a", 2, "aa"},
                        {"a\"b\"a", "a", "xa", 2, "xa\"b\"xa"},  // quotes do not protect here
                        {"abc", "z", "y", 0, "abc"}};
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.search, c.replacement), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(KeywordLookup, PrefixMatchesInListAndTable) {
  const CStringList keywords{"NAME", "NUMBER", "type"};
  EXPECT_EQ(FindKeyInList("Na", keywords), 0);
  EXPECT_EQ(FindKeyInList("N", keywords), -2);
  EXPECT_EQ(FindKeyInList("TYPE", keywords), 2);
  // The key may be shorter than a keyword but not longer.
  EXPECT_EQ(FindKeyInList("NAMES", keywords), -1);

  static const char* const kTable[] = {"NAME", "NUMBER", "TYPE", nullptr, "HIDDEN"};
  EXPECT_EQ(UpperCaseText("na", kTable), 0);
  EXPECT_EQ(UpperCaseText("n", kTable), -2);
  EXPECT_EQ(UpperCaseText("hidden", kTable), -1);  // the table ends at its null entry
}

TEST(KeyValueItems, TakeItemsInTurnUntilTheEnd) {
  // The items cover a quoted value, a missing equals sign, an unknown key and a second equals
  // sign.
  const CStringList items{"name = \"two words\"", "NUMBER", "bogus=1", "type= = x"};
  const CStringList keywords{"NAME", "NUMBER", "TYPE"};
  POSITION position = NextListPosition(items);
  std::string value;
  EXPECT_EQ(TakeKeyValue(keywords, position, value), 0);
  EXPECT_EQ(value, "two words");
  EXPECT_EQ(TakeKeyValue(keywords, position, value), 1);
  EXPECT_EQ(value, "NUMBER");  // no '=': the whole item
  // An unknown key also gives -1, yet its value is delivered and the position moves on. Callers
  // need AtEnd to tell this from the end of the list.
  EXPECT_EQ(TakeKeyValue(keywords, position, value), -1);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(TakeKeyValue(keywords, position, value), 2);
  EXPECT_EQ(value, "= x");
  EXPECT_TRUE(position.AtEnd());
  EXPECT_EQ(TakeKeyValue(keywords, position, value), -1);

  static const char* const kTable[] = {"NAME", "NUMBER", "TYPE", nullptr};
  position = NextListPosition(items);
  EXPECT_EQ(FindKeyIndex(kTable, position, value), 0);
  EXPECT_EQ(value, "two words");
  EXPECT_EQ(position.index, 1u);

  // A position that was never set to a list yields no item.
  POSITION nowhere;
  EXPECT_EQ(FindKeyIndex(kTable, nowhere, value), -1);
}

TEST(WildcardMatch, MatchesStarsQuestionMarksAndClasses) {
  struct Case {
    const char* pattern;
    const char* text;
    int expected;
  };
  // Matching covers the whole text and respects case. A class stands for one character, and one
  // without its closing bracket matches nothing.
  const Case cases[] = {
      {"*.dat", "file.dat", 1},
      {"*.dat", "file.dat2", 0},
      {"[a-c]?", "b1", 1},
      {"[a-c]?", "d1", 0},
      {"[xy]", "y", 1},
      {"[xy]", "yy", 0},
      {"", "", 1},
      {"", "a", 0},
      {"?", "", 0},
      {"a*", "a", 1},
      {"a*b", "a", 0},
      {"*", "", 1},
      {"a**", "a", 1},  // a run of stars matches as one star does, at the end of the text too
      {"**", "", 1},
      {"a*b*c", "aXbYbZc", 1},
      {"a*b*c", "aXbYbZ", 0},
      {"*.DAT", "x.dat", 0},
      {"[-a]", "a", 0},
      {"[a-", "a", 0},
      {"[ab", "a", 0},
      {"x[0-9][0-9]", "x42", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.expected) << c.pattern << " " << c.text;

  // Many stars against a long text that does not match must still answer at once.
  const std::string text(20000, 'a');
  // Retrying every star at every place would take far too many steps here.
  EXPECT_EQ(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", text), 0);
}

}  // namespace
