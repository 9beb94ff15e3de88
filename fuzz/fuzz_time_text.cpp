// Time texts in every format: the first byte picks the format code, the rest is the text.
// Also prints the first eight bytes, taken as a time value, in that format.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/time/time_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int code = static_cast<int8_t>(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  text_to_time(text, code);
  text_to_time(text, code & 31);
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
