#pragma once
// The texts of a recording context's log with the boxes they cover, by the recording
// context's fixed metric (each character 0.6 x the font height wide unless the font gives
// a width), for tests of what a page draws over what.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"

namespace tavlin::test {

struct DrawnText {
  Point at;
  std::string text;
  int height = 0;        // the font's character height
  bool rotated = false;  // drawn upwards (escapement 900)
  Rect box;              // what the text covers
};

namespace drawn_texts_detail {

inline int NumberAfter(const std::string& line, std::string_view key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

inline int CharacterCount(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace drawn_texts_detail

// Each TextOut of the log with the font and text alignment it was drawn in.
inline std::vector<DrawnText> DrawnTexts(const std::string& log) {
  using drawn_texts_detail::NumberAfter;
  std::vector<DrawnText> texts;
  int height = 0, width = 0;
  bool rotated = false;
  unsigned align = TA_LEFT;
  size_t start = 0;
  for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
    const std::string line = log.substr(start, end - start);
    if (line.rfind("SelectFont", 0) == 0) {
      height = std::abs(NumberAfter(line, "height="));
      width = NumberAfter(line, " width=");
      rotated = NumberAfter(line, "escapement=") == 900;
    } else if (line.rfind("SetTextAlign ", 0) == 0) {
      align = static_cast<unsigned>(NumberAfter(line, "SetTextAlign "));
    } else if (line.rfind("TextOut ", 0) == 0) {
      DrawnText t;
      t.at.x = std::atoi(line.c_str() + 8);
      t.at.y = std::atoi(line.c_str() + line.find(',') + 1);
      const size_t open = line.find('"');
      t.text = line.substr(open + 1, line.rfind('"') - open - 1);
      t.height = height;
      t.rotated = rotated;
      const int extent = (width ? width : height * 6 / 10) * drawn_texts_detail::CharacterCount(t.text);
      if (rotated) {
        t.box = {t.at.x, t.at.y - extent, t.at.x + height, t.at.y};
      } else {
        const unsigned horizontal = align & TA_CENTER;
        const int left = horizontal == TA_CENTER  ? t.at.x - extent / 2
                         : horizontal == TA_RIGHT ? t.at.x - extent
                                                  : t.at.x;
        t.box = {left, t.at.y, left + extent, t.at.y + height};
      }
      texts.push_back(t);
    }
  }
  return texts;
}

// Texts drawn one character after another along a line, as marked-up text is drawn,
// joined into one text that covers their boxes.
inline std::vector<DrawnText> JoinedTexts(const std::vector<DrawnText>& texts) {
  std::vector<DrawnText> joined;
  for (const DrawnText& t : texts) {
    if (!joined.empty()) {
      DrawnText& last = joined.back();
      const bool follows = last.rotated == t.rotated && last.height == t.height &&
                           (t.rotated ? t.at.x == last.at.x && t.box.bottom == last.box.top
                                      : t.at.y == last.at.y && t.box.left == last.box.right);
      if (follows) {
        last.text += t.text;
        last.box = {std::min(last.box.left, t.box.left), std::min(last.box.top, t.box.top),
                    std::max(last.box.right, t.box.right), std::max(last.box.bottom, t.box.bottom)};
        continue;
      }
    }
    joined.push_back(t);
  }
  return joined;
}

}  // namespace tavlin::test
