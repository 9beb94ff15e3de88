// Documents that hold less than they say: a file cut short (an interrupted copy, sync or
// download) and value lists short of their counts. They open with what precedes the damage,
// the missing values undefined (never 0), and the user is told once what is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/tavlin_doc.h"
#include "tests/app/document/doc_fixture.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// The example day saved with its values in the document, and what its sound copy opens with.
struct SavedDay {
  test::TempDir temp;
  std::string text;
  std::vector<std::string> fields;
  size_t panels = 0;

  SavedDay() {
    const fs::path path = test::SaveDayDocument(temp / "day", test::KeepValuesInDocument);
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    test::DocFixture sound;
    EXPECT_TRUE(sound.doc.OnOpenDocument(path.string()));
    EXPECT_TRUE(sound.prompts.asked().empty());  // a sound document opens without a word
    for (const auto& field : sound.doc.Data.Data.front()->Fields) fields.push_back(field->Name);
    panels = sound.doc.Page.Panels.size();
  }
};

const SavedDay& Day() {
  static const SavedDay day;
  return day;
}

// A value list as the document's text holds it, read with the standard library alone: its
// field, its count and the values of its whole lines (a value the cut went through is no value).
struct TextList {
  std::string field;
  int64_t count = 0;
  std::vector<double> values;
  bool closed = false;  // its end tag is there
};

std::vector<TextList> ListsIn(const std::string& text) {
  const std::string start = "<Datalist>\r\n";
  std::vector<TextList> lists;
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    const auto attribute = [&](const std::string& key) {
      const std::string prefix = "\n   " + key + " = ";
      const size_t value = text.rfind(prefix, at) + prefix.size();
      return text.substr(value, text.find('\r', value) - value);
    };
    TextList list;
    list.field = attribute("Name");
    list.count = std::stoll(attribute("DataPoints")) * std::stoll(attribute("DataElements"));
    const size_t begin = at + start.size();
    const size_t close = text.find("</Datalist>", begin);
    list.closed = close != std::string::npos;
    // Whole lines: those with their LF, and one whose LF alone the cut took.
    std::string_view rest = std::string_view(text).substr(begin, (list.closed ? close : text.size()) - begin);
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      if (end == std::string_view::npos && rest.back() != '\r') break;
      list.values.push_back(std::strtod(rest.data(), nullptr));
      rest.remove_prefix(std::min(end, rest.size() - 1) + 1);
    }
    lists.push_back(list);
  }
  return lists;
}

// Each list's field holds the values of its whole lines, then undefined values up to its
// count; the fields whose lists the text does not reach are not there.
void ExpectValuesOf(const CTavlinDoc& doc, const std::vector<TextList>& lists, const std::string& what) {
  for (const std::string& name : Day().fields) {
    const auto list = std::find_if(lists.begin(), lists.end(), [&](const TextList& l) { return l.field == name; });
    if (list == lists.end()) {
      EXPECT_EQ(doc.Data.FindField(name), nullptr) << what << ": " << name;
      continue;
    }
    std::vector<double> expected = list->values;
    expected.resize(static_cast<size_t>(list->count), kUndefinedValue);
    const std::vector<double> values = test::ValuesOf(doc, name);
    ASSERT_EQ(values.size(), expected.size()) << what << ": " << name;
    const auto differ = std::mismatch(values.begin(), values.end(), expected.begin());
    EXPECT_TRUE(differ.first == values.end()) << what << ": " << name << " value " << (differ.first - values.begin())
                                              << " is " << *differ.first << ", not " << *differ.second;
  }
}

// Opens the text as a document; the prompts keep what the user was told.
struct OpenedText : test::DocFixture {
  test::TempDir temp;
  fs::path path = temp / "day.tvl";
  bool opened = false;

  explicit OpenedText(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    opened = doc.OnOpenDocument(path.string());
  }
  std::string Told(const std::string& what) const {
    return "The document " + path.string() + " is incomplete: " + what +
           "\nThe document shows what could be read; saving it keeps only that.";
  }
};

TEST(IncompleteDocument, CutAtEachEighthOpensWithWhatPrecedesTheCutAndSaysSo) {
  const std::string& whole = Day().text;
  for (size_t eighth = 1; eighth < 8; ++eighth) {
    const std::string cut = whole.substr(0, whole.size() * eighth / 8);
    const std::string what = "cut at " + std::to_string(eighth) + "/8";
    const std::vector<TextList> lists = ListsIn(cut);
    ASSERT_FALSE(lists.empty() || lists.back().closed) << what << " falls inside a value list";
    const TextList& last = lists.back();
    OpenedText opened(cut);
    ASSERT_TRUE(opened.opened) << what;
    EXPECT_EQ(opened.prompts.texts(),
              std::vector<std::string>{opened.Told(
                  "the file ends inside the values of field " + last.field + ", after " +
                  CountWithSeparators(last.values.size()) + " of its " +
                  CountWithSeparators(static_cast<size_t>(last.count)) +
                  " values.\nThe missing values are undefined, and whatever the file held after them is lost.")})
        << what;
    ExpectValuesOf(opened.doc, lists, what);
  }
}

TEST(IncompleteDocument, ShortListsAndCutsBetweenBlocksKeepTheRestAndSaySo) {
  const std::string& whole = Day().text;
  const auto cutBefore = [&](const char* tag) { return whole.substr(0, whole.find(tag)); };
  // The second list without its last three lines, its end tags kept.
  const size_t secondEnd = whole.find("</Datalist>", whole.find("</Datalist>") + 1);
  size_t from = secondEnd;
  for (int line = 0; line < 3; ++line) from = whole.rfind('\n', from - 2) + 1;
  struct Case {
    const char* what;
    std::string text;
    std::string told;
    size_t panels;
  };
  const Case cases[] = {
      {"a list three lines short", whole.substr(0, from) + whole.substr(secondEnd),
       "the values of field BX end after 83,697 of its 83,700 values.\nThe missing values are undefined.",
       Day().panels},
      {"a cut between the data and the page", cutBefore("<Page>"),
       "the file ends before the end of the document.\nWhatever it held after that is lost.", 0},
      {"a cut inside the first panel", cutBefore("</Panel>"),
       "the file ends inside its <Page> block.\nWhatever it held after that is lost.", 1},
  };
  for (const Case& c : cases) {
    OpenedText opened(c.text);
    ASSERT_TRUE(opened.opened) << c.what;
    EXPECT_EQ(opened.prompts.texts(), std::vector<std::string>{opened.Told(c.told)}) << c.what;
    ExpectValuesOf(opened.doc, ListsIn(c.text), c.what);
    EXPECT_EQ(opened.doc.Page.Panels.size(), c.panels) << c.what;
  }
}

}  // namespace
}  // namespace tavlin
