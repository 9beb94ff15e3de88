#pragma once
// The calendar split shared by time_to_fields and the text formats (internal).
#include <cstdint>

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
