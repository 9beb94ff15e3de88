#include "platform/cdf/cdf_time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/cdf/cdf_types.h"

namespace tavlin::cdf {
namespace {

constexpr double kEpochOf1966Ms = 62040988800000.0;  // 0000-01-01 to 1966-01-01
constexpr int64_t kSecondsPerDay = 86400;
// 1966-01-01 to 2000-01-01 12:00:00, and TT - TAI.
constexpr int64_t kJ2000Seconds1966 = 12418 * kSecondsPerDay + 43200;
constexpr int64_t kTtMinusTaiNs = 32'184'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;

// TAI - UTC from 1972 on: (UTC day since 1966-01-01 when it starts, whole seconds).
struct LeapStep {
  int32_t day;
  int32_t tai_minus_utc;
};
constexpr std::array<LeapStep, 28> kLeapSteps{{
    {2191, 10},  {2373, 11},  {2557, 12},  {2922, 13},  {3287, 14},  {3652, 15},  {4018, 16},
    {4383, 17},  {4748, 18},  {5113, 19},  {5660, 20},  {6025, 21},  {6390, 22},  {7121, 23},
    {8035, 24},  {8766, 25},  {9131, 26},  {9678, 27},  {10043, 28}, {10408, 29}, {10957, 30},
    {11504, 31}, {12053, 32}, {14610, 33}, {15706, 34}, {16983, 35}, {18078, 36}, {18628, 37},
}};

// TAI - UTC before 1972: offset + (MJD - reference MJD) * rate, from the UTC day given.
struct DriftStep {
  int32_t day;
  double offset, reference_mjd, rate;
};
constexpr std::array<DriftStep, 14> kDriftSteps{{
    {-2192, 1.4178180, 37300, 0.0012960},
    {-1826, 1.4228180, 37300, 0.0012960},
    {-1614, 1.3728180, 37300, 0.0012960},
    {-1461, 1.8458580, 37665, 0.0011232},
    {-792, 1.9458580, 37665, 0.0011232},
    {-731, 3.2401300, 38761, 0.0012960},
    {-640, 3.3401300, 38761, 0.0012960},
    {-487, 3.4401300, 38761, 0.0012960},
    {-365, 3.5401300, 38761, 0.0012960},
    {-306, 3.6401300, 38761, 0.0012960},
    {-184, 3.7401300, 38761, 0.0012960},
    {-122, 3.8401300, 38761, 0.0012960},
    {0, 4.3131700, 39126, 0.0025920},
    {761, 4.2131700, 39126, 0.0025920},
}};
constexpr double kMjdOf1966 = 39126;

// TT2000 of the first nanosecond of UTC second utc_seconds, with TAI - UTC = step.
int64_t Tt2000At(int64_t utc_seconds, int32_t tai_minus_utc) {
  return (utc_seconds - kJ2000Seconds1966 + tai_minus_utc) * kNsPerSecond + kTtMinusTaiNs;
}

int64_t StepStart(size_t index) {
  return Tt2000At(int64_t{kLeapSteps[index].day} * kSecondsPerDay, kLeapSteps[index].tai_minus_utc);
}

double DriftTaiMinusUtc(double utc_seconds) {
  const double day = std::floor(utc_seconds / kSecondsPerDay);
  const DriftStep* step = nullptr;
  for (const DriftStep& candidate : kDriftSteps) {
    if (candidate.day <= day) step = &candidate;
  }
  if (!step) return 0;
  return step->offset + (kMjdOf1966 + utc_seconds / kSecondsPerDay - step->reference_mjd) * step->rate;
}

// Before 1972: TAI - UTC depends on UTC itself, so refine from a first guess.
double DriftToSeconds1966(int64_t nanoseconds) {
  const double tai = static_cast<double>(kJ2000Seconds1966) + static_cast<double>(nanoseconds) * 1e-9 - 32.184;
  double utc = tai;
  for (int i = 0; i < 3; ++i) utc = tai - DriftTaiMinusUtc(utc);
  return utc;
}

}  // namespace

double EpochToSeconds1966(double milliseconds) {
  if (milliseconds == -1e31) return kUndefined;
  return (milliseconds - kEpochOf1966Ms) / 1000.0;
}

double Epoch16ToSeconds1966(double seconds, double picoseconds) {
  if (seconds == -1e31) return kUndefined;
  return (seconds - kEpochOf1966Ms / 1000.0) + picoseconds * 1e-12;
}

double Tt2000Converter::Locate(int64_t nanoseconds) {
  constexpr int64_t kFill = std::numeric_limits<int64_t>::min();
  if (nanoseconds == kFill || nanoseconds == kFill + 1) return kUndefined;
  if (nanoseconds < StepStart(0)) return DriftToSeconds1966(nanoseconds);
  size_t index = 0;
  while (index + 1 < kLeapSteps.size() && StepStart(index + 1) <= nanoseconds) ++index;
  const bool last = index + 1 == kLeapSteps.size();
  const int64_t begin = StepStart(index);
  const int64_t seconds = (nanoseconds - begin) / kNsPerSecond;
  const int64_t utc = int64_t{kLeapSteps[index].day} * kSecondsPerDay + seconds;
  if (!last && utc >= int64_t{kLeapSteps[index + 1].day} * kSecondsPerDay) {
    return static_cast<double>(utc);  // inside the leap second: the next day's midnight
  }
  // The window ends before the next leap second, and soon enough that every offset in it
  // stays exact in a double.
  const int64_t limit = last ? std::numeric_limits<int64_t>::max() : StepStart(index + 1) - kNsPerSecond;
  window_begin_ = begin + seconds * kNsPerSecond;
  window_end_ = window_begin_ + std::min<int64_t>(limit - window_begin_, int64_t{1} << 50);
  window_utc_ = static_cast<double>(utc);
  return window_utc_ + static_cast<double>(nanoseconds - window_begin_) * 1e-9;
}

int64_t Tt2000FromSeconds1966(int64_t utc_seconds) {
  size_t index = 0;
  while (index + 1 < kLeapSteps.size() && int64_t{kLeapSteps[index + 1].day} * kSecondsPerDay <= utc_seconds) ++index;
  return Tt2000At(utc_seconds, kLeapSteps[index].tai_minus_utc);
}

}  // namespace tavlin::cdf
