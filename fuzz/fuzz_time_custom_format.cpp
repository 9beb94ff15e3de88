// Custom time formats typed by users: the input is a format, a new line and a text.
#include <cstdint>
#include <string_view>

#include "core/time/time_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view format = input.substr(0, newline);
  const std::string_view text = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  CustomTimeFormat compiled;
  time_compile_custom_format(format, compiled);
  text_to_time_custom(text, compiled);
  return 0;
}
