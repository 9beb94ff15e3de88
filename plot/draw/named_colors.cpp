/*
 * Translates between COLORREF values and names in both directions by scanning one constant table
 * from the top, where the first match wins. The same table colours the items that tie a
 * one-character key to a name: an item resolves its name when it is built, so a later search by
 * key finds the colour ready.
 */
#include "plot/draw/named_colors.h"

#include <array>

#include "core/strutil/file_lookup.h"

namespace tavlin {

namespace {

struct NamedColor {
  // Points at a string literal, so FindColorName can hand it out without ownership concerns.
  const char* name;
  // Red is in the low byte, as in every COLORREF: "red" is 0x0000FF and "blue" is 0xFF0000.
  COLORREF value;
};

// In the order names are looked up.
constexpr std::array<NamedColor, 27> kNamedColors = {{
    {"black", 0x000000},
    {"white", 0xFFFFFF},
    {"red", 0x0000FF},
    {"blue", 0xFF0000},
    {"green", 0x00E100},
    {"cyan", 0xFFFF00},
    {"magenta", 0xFF00FF},
    {"purple", 0xC86FAA},
    {"pink", 0xC1A2F5},
    {"orange", 0x5183E7},
    {"yellow", 0x8FF8F8},
    {"brown", 0x214388},
    {"olive", 0x8FDBCA},
    {"leaf", 0x8FFFCA},
    {"postit", 0xC9FDFF},
    {"teal", 0x969664},
    {"transparent", 0x000100},
    {"hint of gray", 0xFAFAFA},
    {"touch of gray", 0xF2F2F2},
    {"marker gray", 0xE6E6E6},
    {"misty gray", 0xDEDFDF},
    {"light gray", 0xC0C0C0},
    {"light medium gray", 0xB0B0B0},
    {"medium gray", 0xA0A0A0},
    {"dark medium gray", 0x909090},
    {"dark gray", 0x808080},
    {"darkest gray", 0x646464},
}};

}  // namespace

const char* FindColorName(COLORREF value) {
  for (const NamedColor& color : kNamedColors) {
    if (color.value == value) return color.name;
  }
  return nullptr;
}

std::string ColorName(COLORREF value, Prompter& prompter) {
  if (const char* name = FindColorName(value)) return name;
  prompter.Warn("Could not recognize COLORREF");
  return "black";
}

COLORREF ColorFromName(std::string_view name, Prompter& prompter) {
  for (const NamedColor& color : kNamedColors) {
    if (EqualIgnoringCase(name, color.name)) return color.value;
  }
  prompter.Warn("No matching color found");
  // Black is also 0, so only the message tells a failed lookup from a real "black".
  return 0;
}

// Color is looked up from the member Name, since the parameter has been moved from; this needs
// Name declared before Color in the class.
CColorItem::CColorItem(std::string name, std::string key, Prompter& prompter)
    : Name(std::move(name)), Key(std::move(key)), Color(ColorFromName(Name, prompter)) {}

ColorItemList BuildColorItemList(Prompter& prompter) {
  // Each name here is also in kNamedColors, so building the list shows no message. Order matters
  // where a key repeats, because FindColorItem stops at the first.
  static constexpr std::array<std::array<const char*, 2>, 28> kItems = {{
      {"transparent", "N"},
      {"white", "W"},
      {"black", "L"},
      {"red", "R"},
      {"pink", "I"},
      {"magenta", "M"},
      {"purple", "P"},
      {"postit", "S"},
      {"yellow", "Y"},
      {"orange", "O"},
      {"brown", "N"},
      {"olive", "V"},
      {"leaf", "F"},
      {"green", "G"},
      {"cyan", "C"},
      {"blue", "B"},
      {"teal", "T"},
      {"white", "W"},
      {"hint of gray", "1"},
      {"touch of gray", "2"},
      {"marker gray", "3"},
      {"misty gray", "4"},
      {"light medium gray", "5"},
      {"medium gray", "6"},
      {"dark medium gray", "7"},
      {"dark gray", "8"},
      {"darkest gray", "9"},
      {"black", "L"},
  }};
  ColorItemList items;
  items.reserve(kItems.size());
  for (const auto& [name, key] : kItems) items.push_back(std::make_unique<CColorItem>(name, key, prompter));
  return items;
}

// The pointer is borrowed from the list and lasts only as long as its item.
const CColorItem* FindColorItem(const ColorItemList& items, std::string_view key) {
  for (const auto& item : items) {
    if (EqualIgnoringCase(item->Key, key)) return item.get();
  }
  return nullptr;
}

}  // namespace tavlin
