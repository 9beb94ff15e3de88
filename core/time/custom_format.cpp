// Time formats typed by users from tokens such as "%year%": compiled to a pattern of
// integers and read by the bounded scanner, never by scanf.
#include <algorithm>
#include <vector>

#include "core/strutil/strutil.h"
#include "core/time/text_scanner.h"
#include "core/time/time_lib.h"

namespace {

enum TokenId { kYear, kMonth, kDay, kDayOfYear, kHour, kMinute, kSecond, kMillisecond, kMicrosecond, kTokenCount };

constexpr std::array<std::string_view, kTokenCount> kTokens = {"%year%", "%month%", "%day%",  "%doy%",     "%hour%",
                                                               "%min%",  "%sec%",   "%msec%", "%microsec%"};

// Only the tokens' integers are read from a custom format.
constexpr ScanOptions kCustomScan{.integers_only = true};

}  // namespace

int time_compile_custom_format(std::string_view format, CustomTimeFormat& out) {
  struct Placed {
    int64_t position;
    int id;
  };
  std::vector<Placed> placed;
  // A '%' of the user's own text is matched literally; only tokens read numbers.
  out.pattern.assign(format);
  ReplaceAll(out.pattern, "%", "%%");
  for (int id = 0; id < kTokenCount; ++id) {
    const int64_t position = find_outside_quotes(kTokens[static_cast<size_t>(id)], format);
    if (position >= 0) placed.push_back({position, id});
  }
  for (const std::string_view token : kTokens) {
    std::string escaped(token);
    ReplaceAll(escaped, "%", "%%");
    replace_all_outside_quotes(out.pattern, escaped, "%d");
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.position < b.position; });
  out.token_count = static_cast<int>(std::min<size_t>(placed.size(), CustomTimeFormat::kMaxTokens));
  out.token_ids.fill(0);
  for (int i = 0; i < out.token_count; ++i) out.token_ids[static_cast<size_t>(i)] = placed[static_cast<size_t>(i)].id;
  out.steps = std::make_shared<const std::vector<ScanStep>>(CompileScanPattern(out.pattern, kCustomScan));
  return 1;
}

double text_to_time_custom(std::string_view text, const CustomTimeFormat& format) {
  std::vector<ScanStep> compiled;  // for a format whose pattern was set by hand
  if (!format.steps) compiled = CompileScanPattern(format.pattern, kCustomScan);
  ScanResult scanned;
  ScanText(text, format.steps ? *format.steps : compiled, scanned);
  std::array<int, kTokenCount> values{};
  values[kYear] = 1966;
  const int assigned = std::min(scanned.count, format.token_count);
  for (int i = 0; i < assigned; ++i) {
    values[static_cast<size_t>(format.token_ids[static_cast<size_t>(i)])] =
        scanned.values[static_cast<size_t>(i)].integer;
  }
  int month = values[kMonth];
  int day = values[kDay];
  if (values[kDayOfYear] != 0 && month == 0 && day == 0) {
    time_doy_to_month_day(values[kYear], values[kDayOfYear], month, day);
  } else {
    month = month == 0 ? 1 : month;
    day = day == 0 ? 1 : day;
  }
  const double seconds = values[kSecond] + values[kMillisecond] / 1000.0 + values[kMicrosecond] / 1e6;
  return time_from_fields(values[kYear], month, day, values[kHour], values[kMinute], seconds);
}
