// Writes a synthetic but realistic day of magnetometer data at 1 s, as a card-header
// flatfile (mag_day.ffh/.ffd) and as CSV (mag_day.csv) with the same values:
//   - a background field with a slow daily swing and a little noise,
//   - a Pc5 wave packet in the morning and Pc3 waves in the afternoon,
//   - a rotation of the field (a current-sheet crossing) in the afternoon,
//   - a data gap of 45 minutes (no records) and a few fill values (1e32 in the flatfile,
//     1e+32 in the CSV), none near the crossing.
// Usage: make_mag_day [output folder]   (default examples/data)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "core/flatfile/flatfile.h"
#include "core/strutil/strutil.h"
#include "core/time/time_lib.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSecondsPerDay = 86400;
constexpr int kGapStart = 9 * 3600 + 30 * 60;  // 09:30:00
constexpr int kGapEnd = 10 * 3600 + 15 * 60;   // 10:15:00, first record after the gap
constexpr int kRotationCentre = 14 * 3600 + 20 * 60;
constexpr double kRotationSeconds = 180;  // half-width of the crossing
constexpr double kRotationAngle = 150 * kPi / 180;

struct Vector {
  double x, y, z;
};

// Deterministic noise, the same on every platform: xorshift and Box-Muller.
class Noise {
 public:
  double Gaussian() {
    const double u1 = (Next() + 1.0) / 18446744073709551616.0, u2 = Next() / 18446744073709551616.0;
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
  }

 private:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

double Envelope(double t, double centre, double width) { return std::exp(-std::pow((t - centre) / width, 2)); }

// The field at `t` seconds of the day, in nT.
Vector Field(double t, Noise& noise) {
  const double day = 2 * kPi * t / kSecondsPerDay;
  Vector b{-18.0 + 4.0 * std::sin(day - 1.2), 4.5 + 2.5 * std::sin(2 * day), 27.0 + 5.0 * std::cos(day)};
  // Rotation about the x axis through kRotationAngle across the crossing.
  const double angle = kRotationAngle * 0.5 * (1 + std::tanh((t - kRotationCentre) / kRotationSeconds));
  const double y = b.y * std::cos(angle) - b.z * std::sin(angle), z = b.y * std::sin(angle) + b.z * std::cos(angle);
  b.y = y;
  b.z = z;
  // Pc5 (about 6 min) around 06:30, mostly compressional; Pc3 (about 25 s) after 15:00.
  const double pc5 = 3.0 * Envelope(t, 6.5 * 3600, 3600) * std::sin(2 * kPi * t / 370);
  const double pc3 = 0.8 * Envelope(t, 16 * 3600, 2700) * std::sin(2 * kPi * t / 25);
  b.x += 0.4 * pc5 + pc3;
  b.y += 0.6 * pc5 + 0.5 * pc3 * std::cos(2 * kPi * t / 25);
  b.z += pc5;
  b.x += 0.15 * noise.Gaussian();
  b.y += 0.15 * noise.Gaussian();
  b.z += 0.15 * noise.Gaussian();
  return b;
}

// Seconds of the day whose field components are fill values. None within half an hour of
// the current-sheet crossing: a marker drawn around it takes clean data in every panel, so
// the spectrum of any component over it can be computed.
bool IsFill(int second, int component) {
  if (std::abs(second - kRotationCentre) < 1800) return false;
  if (second >= 3 * 3600 + 12 * 60 + 7 && second < 3 * 3600 + 12 * 60 + 12) return true;  // a short dropout
  return (second % 7919 == 4000 && component == 1) || (second % 10007 == 6000 && component == 2);
}

// Values are kept to 0.001 nT, so that the flatfile and the CSV hold the same numbers:
// n / 1000.0 is the double nearest to the decimal text "%.3f" writes.
double ToMillinanotesla(double value) { return std::round(value * 1000) / 1000; }

// The date the headers are stamped with, fixed so that the files come out the same on
// every run.
tavlin::WriterStamp FixedStamp() { return tavlin::FixedWriterStamp(2008, 3, 16, 12, 0, 0, "tavlin"); }

std::string Number(double value) {
  return value >= tavlin::kFlatFileFill ? format_text("%.0e", value) : format_text("%.3f", value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "examples/data";
  std::filesystem::create_directories(folder);
  const std::string base = (folder / "mag_day").string();
  const double day_start = time_from_fields(2008, 3, 15, 0, 0, 0);
  const int records = kSecondsPerDay - (kGapEnd - kGapStart);

  tavlin::FlatFilePtr file = tavlin::flatfile_open(base, "w", 2);
  std::ofstream csv(base + ".csv", std::ios::binary);
  if (!file || !csv) {
    std::fprintf(stderr, "cannot write %s\n", base.c_str());
    return 1;
  }
  file->stamp = FixedStamp;
  tavlin::flatfile_add_column(file.get(), "Time", "TIME", "s", 'T', 0, 0);
  const char* names[] = {"BX", "BY", "BZ"};
  for (const char* name : names) {
    tavlin::flatfile_add_column(file.get(), std::string("Magnetic field ") + name[1] + " GSE", name, "nT", 'D', 0, 0);
  }
  file->nrows = records;
  tavlin::flatfile_write_header(file.get());
  tavlin::flatfile_write_columns(file.get());
  tavlin::flatfile_write_abstract(file.get(), {"Synthetic magnetometer day for the examples", ""});
  file->nrows = 0;
  csv << "Time,Bx,By,Bz\n";

  Noise noise;
  for (int second = 0; second < kSecondsPerDay; ++second) {
    const Vector b = Field(second, noise);
    if (second >= kGapStart && second < kGapEnd) continue;
    const double t = day_start + second;
    const double components[] = {ToMillinanotesla(b.x), ToMillinanotesla(b.y), ToMillinanotesla(b.z)};
    tavlin::flatfile_set_value(file.get(), 0, t);
    csv << time_to_text(t, PDS_STYLE);
    for (size_t k = 0; k < 3; ++k) {
      const double value = IsFill(second, static_cast<int>(k)) ? tavlin::kFlatFileFill : components[k];
      tavlin::flatfile_set_value(file.get(), k + 1, value);
      csv << ',' << Number(value);
    }
    csv << '\n';
    tavlin::flatfile_write_record(file.get());
  }
  const bool closed = tavlin::flatfile_close(file, tavlin::kFlatFileAll);
  csv.close();
  if (!closed || !csv) {
    std::fprintf(stderr, "cannot finish %s\n", base.c_str());
    return 1;
  }
  std::printf("wrote %d records to %s.ffh/.ffd and %s.csv\n", records, base.c_str(), base.c_str());
  return 0;
}
