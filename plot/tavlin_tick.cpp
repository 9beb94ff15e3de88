/*
 * Keeps an axis's tick settings, works out time intervals for the parts left automatic, and stores
 * the settings as a tagged block or reads them from a binary record. The tagged form finds members
 * by name through a table, while the binary form depends on the order of its reads.
 */
#include "plot/tavlin_tick.h"

#include <array>

#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"
#include "plot/time_units.h"

namespace tavlin {

void CTavlinTick::SetTimeIntervalsForSpan(double span) {
  if (AutoscaleMajor) IncMajor = NiceTimeStep(span);
  // Uses IncMajor after the line above may have changed it, so the order matters; with a fixed
  // major interval, the minor one is half of that.
  if (AutoscaleMinor) IncMinor = IncMajor * 0.5;
}

namespace {
using T = CTavlinTick;
constexpr std::array<TagAttribute<T>, 14> kAttributes = {{
    {"IncMajor", &T::IncMajor},
    {"IncMinor", &T::IncMinor},
    {"LenMajor", &T::LenMajor},
    {"LenMinor", &T::LenMinor},
    {"NumMajor", &T::NumMajor},
    {"NumMinor", &T::NumMinor},
    {"Placement", &T::Placement},
    {"ShowLeft", &T::ShowLeft},
    {"ShowRight", &T::ShowRight},
    {"FirstTick", &T::FirstTick},
    {"AutoscaleMajor", &T::AutoscaleMajor},
    {"AutoscaleMinor", &T::AutoscaleMinor},
    {"AutoscaleAnnotate", &T::AutoscaleAnnotate},
    {"AutoscaleFirstTick", &T::AutoscaleFirstTick},
}};
}  // namespace

void CTavlinTick::SerializeTags(CArchive& ar, double /*version*/) {
  SerializeAttributeBlock<T>(ar, "Tick", *this, kAttributes);
}

bool CTavlinTick::SerializeLegacy(CArchive& ar, double v) {
  LegacyReader in(ar);
  in.Int(AutoscaleMajor).Int(AutoscaleAnnotate).Int(AutoscaleMinor).Int(AutoscaleFirstTick);
  in.Double(IncMajor).Double(IncMinor).Int(LenMajor).Int(LenMinor);
  // Records up to 2.61 go straight on to Placement, so NumMajor and NumMinor keep their values.
  if (v > 2.61) in.Int(NumMajor).Int(NumMinor);
  in.Int(Placement).Int(ShowLeft).Int(ShowRight).Double(FirstTick);
  return in.ok();
}

}  // namespace tavlin
