#include "plot/axis_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/strutil/strutil.h"
#include "plot/annotation.h"

namespace tavlin {

namespace {

constexpr int kExponentStyle0 = 15;  // "e0" .. "e7" are 15 .. 22
constexpr int kFixedStyle0 = 25;     // "f0" .. "f7" are 25 .. 32
constexpr int kMostDigits = 7;
// Fixed decimals a label grows to before exponent form reads better.
constexpr int kFewDecimals = 4;
constexpr double kSecondsPerDay = 86400;

int ExponentStyle(int digits) { return kExponentStyle0 + digits; }
int FixedStyle(int decimals) { return kFixedStyle0 + decimals; }
bool IsExponentStyle(int style) { return style >= ExponentStyle(0) && style <= ExponentStyle(kMostDigits); }
bool IsFixedStyle(int style) { return style >= FixedStyle(0) && style <= FixedStyle(kMostDigits); }
bool IsNumberStyle(int style) {
  return style == kAnnotationStyleInteger || IsExponentStyle(style) || IsFixedStyle(style);
}
// The decimals of "d" and "f0" .. "f7".
int FixedDecimals(int style) { return IsFixedStyle(style) ? style - kFixedStyle0 : 0; }

// The number styles to try in order: the style itself, more digits of its own form, and
// for fixed forms exponent form after a few decimals, the longest fixed forms last.
std::vector<int> NumberCandidates(int style) {
  std::vector<int> candidates{style};
  if (IsExponentStyle(style)) {
    for (int digits = style - kExponentStyle0 + 1; digits <= kMostDigits; ++digits) {
      candidates.push_back(ExponentStyle(digits));
    }
    return candidates;
  }
  const int decimals = FixedDecimals(style);
  const int few = std::max(decimals, kFewDecimals);
  for (int d = decimals + 1; d <= few; ++d) candidates.push_back(FixedStyle(d));
  for (int digits = 0; digits <= kMostDigits; ++digits) candidates.push_back(ExponentStyle(digits));
  for (int d = few + 1; d <= kMostDigits; ++d) candidates.push_back(FixedStyle(d));
  return candidates;
}

// How far the worst label of the style is from its value.
double WorstMisstatement(int style, std::span<const double> values) {
  double worst = 0;
  for (const double v : values) {
    const double read = parse_leading_double(FormatAnnotation(v, style), std::numeric_limits<double>::quiet_NaN());
    const double error = std::fabs(read - v);
    if (!(error <= worst)) worst = std::isnan(error) ? std::numeric_limits<double>::infinity() : error;
  }
  return worst;
}

int LegibleNumberStyle(int style, std::span<const double> values, double step) {
  const double tolerance = std::fabs(step) * 0.01;
  int best = style;
  double bestError = std::numeric_limits<double>::infinity();
  for (const int candidate : NumberCandidates(style)) {
    const double error = WorstMisstatement(candidate, values);
    if (error <= tolerance) return candidate;
    if (error < bestError) best = candidate, bestError = error;
  }
  return best;
}

// Time styles by the fields they show, each family from its coarsest to its finest.
struct TimeFamily {
  std::vector<int> members;
  std::vector<int> finer;  // in order of the detail they add
  std::vector<int> days;   // a date, then a date with the time of day
};
const std::vector<TimeFamily>& TimeFamilies() {
  static const std::vector<TimeFamily> kFamilies = {
      {{4, 36, 3, 45}, {36, 3, 45}, {5, 6}},
      {{39, 40}, {40}, {6}},
      {{41, 42}, {42}, {6}},
      {{1, 2, 35, 0, 46, 7}, {2, 0, 46}, {1, 2}},
      {{5, 6, 44}, {6, 0, 46}, {5, 6}},
      {{10, 43, 9, 37, 8, 47}, {9, 37, 8, 47}, {10, 9}},
      {{11, 13, 38, 12, 48}, {13, 38, 12, 48}, {11, 13}},
  };
  return kFamilies;
}
// Styles that write the date and no time of day.
bool WritesDateOnly(int style) { return style == 1 || style == 5 || style == 10 || style == 11; }

bool ConsecutiveLabelsDiffer(int style, std::span<const double> values) {
  std::string previous;
  for (size_t i = 0; i < values.size(); ++i) {
    std::string label = FormatAnnotation(values[i], style);
    if (i > 0 && label == previous) return false;
    previous = std::move(label);
  }
  return true;
}

bool OnDayBoundaries(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double t) {
    const double r = std::fmod(t, kSecondsPerDay);
    return std::min(std::fabs(r), kSecondsPerDay - std::fabs(r)) < 1e-3;
  });
}

int LegibleTimeStyle(int style, std::span<const double> values, double step) {
  if (ConsecutiveLabelsDiffer(style, values)) return style;
  const auto& families = TimeFamilies();
  const auto family = std::find_if(families.begin(), families.end(), [style](const TimeFamily& f) {
    return std::find(f.members.begin(), f.members.end(), style) != f.members.end();
  });
  if (family == families.end()) return style;
  const bool byDays = std::fabs(step) >= kSecondsPerDay;
  const bool dateAlone = OnDayBoundaries(values);
  int last = style;
  for (const int candidate : byDays ? family->days : family->finer) {
    if (candidate == style || (WritesDateOnly(candidate) && !dateAlone)) continue;
    last = candidate;
    if (ConsecutiveLabelsDiffer(candidate, values)) return candidate;
  }
  return last;
}

}  // namespace

int LegibleAnnotationStyle(int style, std::span<const double> values, double step) {
  if (IsTimeAnnotationStyle(style)) return LegibleTimeStyle(style, values, step);
  if (IsNumberStyle(style)) return LegibleNumberStyle(style, values, step);
  return style;
}

int ReadoutAnnotationStyle(int style, double value) {
  constexpr int kSignificant = 4;
  if (IsExponentStyle(style)) return ExponentStyle(std::max(style - kExponentStyle0, kSignificant - 1));
  if (!IsNumberStyle(style) || value == 0 || !std::isfinite(value)) return style;
  const int leading = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::max(FixedDecimals(style), kSignificant - 1 - leading);
  if (decimals > kMostDigits) return ExponentStyle(kSignificant - 1);
  if (decimals == 0) return style;
  return FixedStyle(decimals);
}

}  // namespace tavlin
