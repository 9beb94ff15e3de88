/*
 * Parses typed numbers strictly and formats numbers for display. A text passes only if, blanks
 * trimmed, all of it is one number, and the caller's value is written only then, so a refused
 * field leaves it as it was.
 */
#include "app/sheets/field_checks.h"

#include <charconv>
#include <cmath>

#include "core/strutil/strutil.h"

namespace tavlin {

namespace {

template <typename Number>
bool ParseWhole(std::string_view text, Number* value) {
  text = trimmed_view(text);
  // std::from_chars does not accept a leading plus, so one is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Refuses leftovers, as in "12abc", and numbers too large for the type.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

}  // namespace

FieldCheck CheckInteger(std::string_view text, int* value) {
  if (ParseWhole(text, value)) return {true, {}};
  return {false, "Please enter an integer."};
}

FieldCheck CheckIntegerInRange(std::string_view text, int minimum, int maximum, int* value) {
  int parsed = 0;
  if (!ParseWhole(text, &parsed)) return {false, "Please enter an integer."};
  if (parsed < minimum || parsed > maximum) {
    return {false, format_text("Please enter an integer between %d and %d.", minimum, maximum)};
  }
  *value = parsed;
  return {true, {}};
}

FieldCheck CheckReal(std::string_view text, double* value) {
  double parsed = 0;
  // std::from_chars also reads "inf" and "nan", which are refused here.
  if (!ParseWhole(text, &parsed) || !std::isfinite(parsed)) return {false, "Please enter a number."};
  *value = parsed;
  return {true, {}};
}

std::string IntegerFieldText(int value) { return std::to_string(value); }

std::string RealFieldText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace tavlin
