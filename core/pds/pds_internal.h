#pragma once
// Internals shared by the files of the PDS library.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tavlin {
struct PdsLabel;
struct XmlElement;
}  // namespace tavlin

namespace tavlin::pds_detail {

// The size of the regular file at `path`, or -1 after reporting on standard error (unless
// the label is quiet) that it does not exist or is something else (a folder, a device or
// a pipe, which could block or never end).
int64_t RegularFileSize(const PdsLabel& label, const std::string& path);

// Looks for the data file the label names once the label is read; a file that does not
// exist is reported on standard error and no record will be read.
void CheckDataFile(PdsLabel& label);

// Takes into the label the statements that a PDS4 label's tree stands for (root none when
// the file did not open: only the version). The last statement's result.
int TranslatePds4Label(PdsLabel& label, const XmlElement* root);

// A path with '\' turned into '/', found on disk with each part that does not exist as
// written matched ignoring case; unchanged when nothing matches.
std::string FindFileIgnoringCase(std::string_view path);

// Number reading with the C library's atoi/atof rules (leading white space, an optional
// sign, the longest number that follows; 0 when there is none), but locale-free and
// without undefined behaviour on overflow.

inline std::string_view SkipLeadingSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
    text.remove_prefix(1);
  }
  return text;
}

// atoi: an integer, clamped to the int64 range.
inline int64_t ParseLeadingInt(std::string_view text) {
  text = SkipLeadingSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  if (ec != std::errc()) return 0;
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

// atof: a decimal number (exponent allowed), or inf/nan.
inline double ParseLeadingDouble(std::string_view text) {
  text = SkipLeadingSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    const bool negative = !text.empty() && text.front() == '-';
    // The magnitude overflowed or underflowed; tell them apart by the exponent's sign.
    const std::string_view number = text.substr(0, static_cast<size_t>(end - text.data()));
    const size_t exponent = number.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
  }
  return ec == std::errc() ? value : 0.0;
}

}  // namespace tavlin::pds_detail
