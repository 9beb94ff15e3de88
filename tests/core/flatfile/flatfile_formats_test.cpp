// The header texts on their own: what the card and column-table readers accept and
// refuse, the fixed layouts of the writers, and the number and name helpers.
#include "core/flatfile/flatfile_formats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/core/flatfile/flatfile_test_support.h"

namespace tavlin {
namespace {

using test::Card;
using test::ColumnCard;

// Gives the reader its text through a stream, as it would get a file, and passes on its empty
// result when it refuses the header.
std::optional<CardHeader> ReadCards(const std::string& text) {
  std::istringstream in(text);
  return ReadCardHeader(in);
}

// The heading card that has to stand between the key cards and the column cards; a header without
// it is refused, as a case below shows.
std::string Heading() { return Card("# NAME      UNITS     SOURCE                    TYPE  LOC"); }

TEST(CardHeaderReader, RefusesHeadersThatDoNotDescribeTheirColumns) {
  // This card is good on its own, so a case that uses it whole is refused for the defect named in
  // its second field and not for the column.
  const std::string one_column = ColumnCard(1, "T", "s", "time", 'T');
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {Heading() + one_column, "no NCOLS card"},
      {Card("NCOLS = 0") + Heading() + one_column, "NCOLS 0"},
      {Card("NCOLS = -3") + Heading() + one_column, "negative NCOLS"},
      {Card("NCOLS = 257") + Heading() + one_column, "more than 256 columns"},
      {Card("NCOLS = 99999999999999") + Heading() + one_column, "huge NCOLS"},
      {Card("NCOLS = 2") + Heading() + one_column, "fewer column cards than NCOLS"},
      {Card("NCOLS = 1") + one_column, "no column heading"},
      {Card("NCOLS = 1") + Heading() + one_column.substr(0, 60), "a cut column card"},
      {Card("NCOLS = 1") + Heading() + ColumnCard(1, "T", "", "", 'A'), "text column"},
      {Card("NCOLS = 1") + Heading() + ColumnCard(1, "T", "", "", 'J'), "J2000 column"},
      {Card("NCOLS = 1") + Card("EPOCH = Y99999") + Heading() + one_column, "an epoch year past 9999"},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadCards(c.text)) << c.why;
}

TEST(CardHeaderReader, ReadsKeysInAnyOrderAndWidensFieldsWithAnEpoch) {
  // With an EPOCH card, UNITS fills positions 14 to 23 and SOURCE the 26 from 24 to 49. Both are
  // filled to the last place here: losing the Z or the exclamation mark would mean the reader
  // still used the narrower fields.
  std::string with_epoch_card = ColumnCard(1, "TIME", "", "", 'D');
  with_epoch_card.replace(14, 10, "secondsXYZ");  // UNITS reaches position 23
  with_epoch_card.replace(24, 26, std::string(25, 's') + "!");
  // EPOCH stands before NCOLS, a comment has no equals sign and RECL is no number, yet the header
  // is read. The text after the second column card is not taken for a third, since NCOLS gives the
  // number of columns.
  const auto header = ReadCards(Card("  COMMENT without an equals sign") + Card("OPSYS = SUN OS 4") +
                                Card("EPOCH = J2000") + Card("NCOLS =  2 ") + Card("RECL = nonsense") + Heading() +
                                with_epoch_card + ColumnCard(2, "B", "nT", "field", 'D') + "ABSTRACT trailing");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->opsys, "SUN OS 4");
  EXPECT_EQ(header->epoch_letter, 'J');
  EXPECT_EQ(header->epoch_year, 2000);
  ASSERT_EQ(header->columns.size(), 2u);
  EXPECT_EQ(header->columns[0].type, 'T') << "a first D column is the time";
  EXPECT_EQ(header->columns[0].units, "secondsXYZ");
  EXPECT_EQ(header->columns[0].source, std::string(25, 's') + "!");
  EXPECT_EQ(header->columns[1].type, 'D');
  EXPECT_EQ(header->columns[1].units, "nT") << "a separator in the widened place is no part of the field";
  EXPECT_EQ(header->columns[1].source, "field");
}

TEST(ColumnTableReader, TakesFieldsByPositionFromLinesOfAnyEnding) {
  // The lines cover an unbroken record, a blank one, one that ends before the name, one cut at 62
  // characters and one far longer than a record. The last has a source of 40 characters: the
  // reader takes 32 of them as the source and the other 8 land in the name.
  std::istringstream in(test::DesLine("Time of sample", "TIME", "s", 'T', 8, 1) + "\n   \n" + "short line\r\n" +
                        test::DesLine("Label", "LABEL", "", 'A', 13).substr(0, 62) + "\r\n" +
                        test::DesLine(std::string(40, 'x'), "N", "", 'D', 8).substr(0, 62) + std::string(5000, 'y') +
                        "\n");
  const auto columns = ReadColumnTable(in);
  ASSERT_TRUE(columns);
  ASSERT_EQ(columns->size(), 4u) << "blank lines hold no column";
  EXPECT_EQ((*columns)[0].source, "Time of sample");
  EXPECT_EQ((*columns)[0].sort, 1);
  EXPECT_EQ((*columns)[1].source, "short line");
  EXPECT_EQ((*columns)[1].name, "");
  EXPECT_EQ((*columns)[1].type, ' ');
  EXPECT_EQ((*columns)[2].name, "LABEL");
  EXPECT_EQ((*columns)[2].type, 'A');
  EXPECT_EQ((*columns)[2].size, 13);
  EXPECT_EQ((*columns)[3].source, std::string(32, 'x'));
  EXPECT_EQ((*columns)[3].name, "xxxxxxxx");

  std::istringstream empty("\n\r\n");
  EXPECT_FALSE(ReadColumnTable(empty));
}

TEST(HeaderTexts, VirtualMarkAndMemberListToleratesWindowsLineEnds) {
  for (const char* text : {"TYPE=WTSU/KSRL-VIRTUAL-FF-1.0\n", "TYPE=WTSU/KSRL-VIRTUAL-FF-1.0\r\nmore\n"}) {
    std::istringstream in(text);
    EXPECT_TRUE(ReadVirtualMark(in)) << text;
  }
  // The mark must be the whole line: one blank after it is enough to refuse it, while a carriage
  // return is not.
  for (const char* text : {"", "TYPE=WTSU/KSRL-VIRTUAL-FF-1.0 \n", "golden  /tmp   Tue\n"}) {
    std::istringstream in(text);
    EXPECT_FALSE(ReadVirtualMark(in)) << text;
  }
  // Carriage returns go, empty and blank lines are dropped, backslashes become slashes, and the
  // last name counts although no line end follows it.
  std::istringstream list("a\r\n\r\nC:\\data\\b\r\n  \nlast");
  EXPECT_EQ(ReadMemberList(list), (std::vector<std::string>{"a", "C:/data/b", "last"}));
}

TEST(HeaderTexts, NameAndDirectoryParts) {
  struct Case {
    const char* base;
    const char* name;
    const char* directory;
  };
  // The last slash or tilde parts the directory from the name, and the name is cut to 8
  // characters, so "magnetometer" gives "magnetom". A separator in the first place does not split,
  // which leaves "/root" whole with no directory.
  for (const Case& c : {Case{"/data/flat/magnetometer", "magnetom", "/data/flat"}, Case{"plain", "plain", ""},
                        Case{"dir~tilde", "tilde", "dir"}, Case{"/root", "/root", ""}, Case{"a/b~c/d", "d", "a/b~c"}}) {
    EXPECT_EQ(FlatFileNamePart(c.base), c.name) << c.base;
    EXPECT_EQ(FlatFileDirectoryPart(c.base), c.directory) << c.base;
  }
}

TEST(HeaderTexts, DatesAreEnglishWhateverTheLocale) {
  // Expected texts from Python's strftime("%Y %j %b %d %H:%M:%S") and ctime().
  const std::tm stamp = test::FixedStamp().local_time;
  EXPECT_EQ(FormatCardDate(stamp), "2024 065 Mar 05 07:08:09");
  EXPECT_EQ(FormatCtimeDate(stamp), "Tue Mar  5 07:08:09 2024");
  std::tm december = stamp;
  // The fields are set by hand and must agree with each other, as the formatters are given nothing
  // else. tm_yday counts from 0, so 365 is printed as day 366 of the leap year, and tm_wday 2 is
  // Tuesday.
  december.tm_mon = 11, december.tm_mday = 31, december.tm_yday = 365, december.tm_wday = 2;
  EXPECT_EQ(FormatCardDate(december), "2024 366 Dec 31 07:08:09");
  EXPECT_EQ(FormatCtimeDate(december), "Tue Dec 31 07:08:09 2024");
}

}  // namespace
}  // namespace tavlin
