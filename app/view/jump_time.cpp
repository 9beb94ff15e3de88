#include "app/view/jump_time.h"

#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"
#include "plot/tavlin_page.h"

namespace tavlin {

std::optional<double> JumpPresetTime(const CTavlinPage& page) {
  if (page.Panels.empty()) return std::nullopt;
  return page.Panels.front()->XAxis.Min;
}

std::string JumpTimeText(double time) { return time_to_text(time, RVN_STYLE); }

namespace {

// "2008-03-15 06:00", "2008-03-15T06:00:00" or "2008-03-15T06:00:00Z" in the one form the
// time library reads ISO times by (date, T, time).
std::string IsoWithT(std::string_view text) {
  std::string iso(text);
  if (!iso.empty() && (iso.back() == 'Z' || iso.back() == 'z')) iso.pop_back();
  const size_t blank = iso.find_first_of(" \t");
  if (blank != std::string::npos) {
    const size_t time = iso.find_first_not_of(" \t", blank);
    iso.replace(blank, (time == std::string::npos ? iso.size() : time) - blank, "T");
  }
  return iso;
}

// The time as an ISO date and time to the second, as typed: "2008-03-15 06:00:00".
std::string IsoText(double t) {
  std::string text = time_to_text(t, HRYMD).substr(0, 19);
  if (text.size() == 19) text[10] = ' ';
  return text;
}

}  // namespace

std::optional<double> ReadJumpTime(std::string_view typed) {
  const std::string_view text = trimmed_view(typed);
  if (text.empty()) return std::nullopt;
  double t = 0;
  if (text_to_time_named_whole(text, t)) return t;
  if (text_to_time_whole(IsoWithT(text), HRYMD, t)) return t;
  return std::nullopt;
}

std::string UnreadableTimeMessage(std::string_view text, double example) {
  return "Unable to read a time from \"" + std::string(trimmed_view(text)) + "\".\nType it as " +
         JumpTimeText(example) + " or as " + IsoText(example) + ".";
}

}  // namespace tavlin
