#pragma once
// Conversion of the CDF time types to time values: seconds since 1966-01-01 00:00:00 UTC,
// counted without leap seconds (negative before 1966).
#include <cstdint>

namespace tavlin::cdf {

// CDF_EPOCH: milliseconds since 0000-01-01. The fill value -1e31 gives kUndefined.
double EpochToSeconds1966(double milliseconds);
// CDF_EPOCH16: seconds since 0000-01-01 and picoseconds within the second.
double Epoch16ToSeconds1966(double seconds, double picoseconds);

// CDF_TIME_TT2000: nanoseconds of Terrestrial Time since 2000-01-01 12:00:00 TT, leap
// seconds included. The converter remembers the leap-second interval of the last value,
// so a run of sorted times costs one comparison each. A time inside a leap second gives
// the start of the next day (times stay in order); the fill and pad values (the two
// smallest int64) give kUndefined. Before 1972 the drifting TAI-UTC of 1960-1971 applies.
class Tt2000Converter {
 public:
  double ToSeconds1966(int64_t nanoseconds) {
    // Inside the window no leap second intervenes and the offset is exact as a double.
    if (nanoseconds >= window_begin_ && nanoseconds < window_end_) {
      return window_utc_ + static_cast<double>(nanoseconds - window_begin_) * 1e-9;
    }
    return Locate(nanoseconds);
  }

  // The values [begin, end) that ToSeconds1966 turns into utc + (value - begin) * 1e-9
  // without a leap second between; empty until it has converted a value from 1972 on.
  struct Window {
    int64_t begin, end;
    double utc;
  };
  Window CurrentWindow() const { return {window_begin_, window_end_, window_utc_}; }

 private:
  // Converts a value outside the window and, from 1972 on, opens a window around it.
  double Locate(int64_t nanoseconds);

  int64_t window_begin_ = 1;  // TT2000 of a whole UTC second; empty until the first value
  int64_t window_end_ = 0;
  double window_utc_ = 0;  // that second as seconds since 1966
};

// The TT2000 value of a UTC time given as whole seconds since 1966 (from 1972 on); used to
// write test files and to check the table.
int64_t Tt2000FromSeconds1966(int64_t utc_seconds);

}  // namespace tavlin::cdf
