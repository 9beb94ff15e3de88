#include "app/view/jump_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/time/time_lib.h"
#include "plot/tavlin_page.h"

namespace tavlin {

std::optional<std::string> JumpPresetText(const CTavlinPage& page) {
  if (page.Panels.empty()) return std::nullopt;
  return time_to_text(page.Panels.front()->XAxis.Min, RVN_STYLE);
}

namespace {

constexpr double kYear1966 = 365 * 86400.0;  // seconds from 1966-01-01 to 1967-01-01

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsBareNumber(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

}  // namespace

std::optional<double> ReadJumpTime(std::string_view typed) {
  const std::string_view text = Trimmed(typed);
  if (text.empty()) return std::nullopt;
  const double t = text_to_time_named(text);
  if (!std::isfinite(t)) return std::nullopt;
  if (IsBareNumber(text)) return t;
  const bool in1966 = t >= 0 && t < kYear1966;
  if (in1966 && text.find("66") == std::string_view::npos) return std::nullopt;
  return t;
}

std::string UnreadableTimeMessage(std::string_view text) {
  return "Unable to read a time from \"" + std::string(Trimmed(text)) + "\".";
}

}  // namespace tavlin
