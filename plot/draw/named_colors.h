#pragma once
// The 27 named colours, the application's list of colour letters used by the text
// markup, and the coloured text runs of the view's read-out.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"
#include "platform/prompts.h"

namespace tavlin {

// The name of a named colour; 0 is "black". Any other value shows "Could not recognize
// COLORREF" and gives "black".
std::string ColorName(COLORREF value, Prompter& prompter);
// The value of a name compared without regard to case; an unknown name shows "No
// matching color found" and gives 0 (black).
COLORREF ColorFromName(std::string_view name, Prompter& prompter);
// The name when the value has one, else nullptr; no message.
const char* FindColorName(COLORREF value);

class CColorItem {
 public:
  // Color is ColorFromName(name), so a name outside the table gives black with its message.
  CColorItem(std::string name, std::string key, Prompter& prompter);

  std::string Name;
  std::string Key;  // one letter or digit
  COLORREF Color = 0;
};

using ColorItemList = std::vector<std::unique_ptr<CColorItem>>;

// The application's 28 colour items in their fixed order.
ColorItemList BuildColorItemList(Prompter& prompter);
// The first item whose key equals the text without regard to case; null when none.
const CColorItem* FindColorItem(const ColorItemList& items, std::string_view key);

class CColorString {
 public:
  std::string Text;
  COLORREF Color = 0;
  Size Extent;
};

}  // namespace tavlin
