/*
 * Checks colour lookup in both directions against a fixed table of names and values, then lookup
 * of list items by key. Each test hands its own ScriptedPrompter to the lookups and reads back the
 * warnings it collected. A failed name or value lookup warns and falls back to black, while a
 * failed key lookup gives a null pointer.
 */
#include "plot/draw/named_colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavlin {
namespace {

struct NamedValue {
  const char* name;
  // Red sits in the lowest byte and blue in the highest, so "red" is 0x0000FF and "blue" 0xFF0000.
  COLORREF value;
};

// Values checked against their red, green and blue bytes in the colour table.
const std::vector<NamedValue> kTable = {
    {"black", 0x000000},
    {"white", 0xFFFFFF},
    {"red", 0x0000FF},
    {"blue", 0xFF0000},
    {"green", 0x00E100},
    {"cyan", 0xFFFF00},
    {"magenta", 0xFF00FF},
    {"purple", MakeRGB(170, 111, 200)},
    {"pink", MakeRGB(245, 162, 193)},
    {"orange", MakeRGB(231, 131, 81)},
    {"yellow", MakeRGB(248, 248, 143)},
    {"brown", MakeRGB(136, 67, 33)},
    {"olive", MakeRGB(202, 219, 143)},
    {"leaf", MakeRGB(202, 255, 143)},
    {"postit", MakeRGB(255, 253, 201)},
    {"teal", MakeRGB(100, 150, 150)},
    {"transparent", MakeRGB(0, 1, 0)},
    {"hint of gray", 0xFAFAFA},
    {"touch of gray", 0xF2F2F2},
    {"marker gray", 0xE6E6E6},
    {"misty gray", MakeRGB(223, 223, 222)},
    {"light gray", 0xC0C0C0},
    {"light medium gray", 0xB0B0B0},
    {"medium gray", 0xA0A0A0},
    {"dark medium gray", 0x909090},
    {"dark gray", 0x808080},
    {"darkest gray", 0x646464},
};

TEST(NamedColors, EveryNameAndValueConvertBothWays) {
  ScriptedPrompter prompts;
  ASSERT_EQ(kTable.size(), 27u);
  for (const NamedValue& entry : kTable) {
    EXPECT_EQ(ColorFromName(entry.name, prompts), entry.value) << entry.name;
    // The way back works only while no two entries share a value: "transparent" differs from
    // "black" by one step of green.
    EXPECT_EQ(ColorName(entry.value, prompts), entry.name);
  }
  // Black is also the fallback, so only the absence of warnings proves that "black" itself was
  // found.
  EXPECT_TRUE(prompts.texts().empty());
}

TEST(NamedColors, UnknownValuesAndNamesWarnAndGiveBlack) {
  ScriptedPrompter prompts;
  // Capitals in a name make no difference.
  EXPECT_EQ(ColorFromName("Light Gray", prompts), 0xC0C0C0u);
  EXPECT_TRUE(prompts.texts().empty());
  EXPECT_EQ(ColorName(0x123456, prompts), "black");
  EXPECT_EQ(ColorFromName("grey", prompts), 0u);
  // One warning per failed call, in call order: the value's first, then the name's.
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Could not recognize COLORREF", "No matching color found"}));
}

TEST(NamedColors, ColorLettersFindTheFirstItemWithTheKey) {
  ScriptedPrompter prompts;
  const ColorItemList items = BuildColorItemList(prompts);
  ASSERT_EQ(items.size(), 28u);
  EXPECT_TRUE(prompts.texts().empty());
  // Compares addresses, so an equal copy of the item would not pass.
  EXPECT_EQ(FindColorItem(items, "n"), items[0].get());  // transparent, not brown
  EXPECT_EQ(FindColorItem(items, "w"), items[1].get());
  EXPECT_EQ(FindColorItem(items, "L")->Color, 0u);
  EXPECT_EQ(FindColorItem(items, "3")->Name, "marker gray");
  EXPECT_EQ(FindColorItem(items, "A"), nullptr);
}

}  // namespace
}  // namespace tavlin
