// Time texts in every format: the first byte picks the format code, the rest is the text.
// Checks that canonical texts read alike by both readers, and that a text read whole reads
// as the plain readers read it. Also prints the first eight bytes, taken as a time value, in
// that format.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/time/time_internal.h"
#include "core/time/time_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int code = static_cast<int8_t>(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  text_to_time(text, code);
  // The shortcut for canonical texts must read exactly as the pattern reader does.
  const double read = text_to_time(text, code & 31);
  const double by_pattern = text_to_time_by_pattern(text, code & 31);
  if (std::memcmp(&read, &by_pattern, sizeof read) != 0) __builtin_trap();
  // A text read whole gives the time the plain readers give it.
  double whole = 0;
  if (text_to_time_whole(text, code, whole) && whole != text_to_time(text, code)) __builtin_trap();
  if (text_to_time_named_whole(text, whole) && whole != text_to_time_named(text)) __builtin_trap();
  text_to_time_named(text);
  time_format_code(text);
  time_month_from_name(text);
  if (text.size() >= sizeof(double)) {
    double t;
    std::memcpy(&t, text.data(), sizeof t);
    time_to_text(t, code & 31);
    time_to_fields(t);
  }
  return 0;
}
