#pragma once
// Pieces of the time library shared between its source files (internal).
#include <cstdint>
#include <string_view>

// Calendar fields of a time value rounded to a whole number of units of
// `micros_per_unit` microseconds (1 for time_to_fields, 1000 when printing milliseconds).
struct SplitTime {
  int year = 1966;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int64_t micro_of_day = 0;
  int64_t micro_of_minute = 0;
};

SplitTime SplitTimeValue(double t, int64_t micros_per_unit);

// text_to_time without its fast path for canonical texts: always reads by the format's
// scanf pattern. The two must agree on every text (checked by tests and the fuzzer).
double text_to_time_by_pattern(std::string_view text, int code);
