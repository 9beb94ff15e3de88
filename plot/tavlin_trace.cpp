/*
 * Manages one plotted series: its defaults and style, its copies, its text description, its stored
 * forms and the value it shows at a point. Attribute tables tie key names to members and drive
 * tagged reading, tagged writing and the copying of appearance, so these stay in step. Thresholds
 * are owned by the trace and are handled beside the tables, as nested blocks. The binary reader
 * uses no table and follows the record's field order by version. The value lookup at the end turns
 * x into a record, and for spectra also y into an element, before it reads the field.
 */
#include "plot/tavlin_trace.h"

#include <algorithm>
#include <array>
#include <variant>

#include "data/tavlin_data.h"
#include "plot/cglobal.h"
#include "plot/draw/color_tables.h"
#include "plot/draw/named_colors.h"
#include "plot/draw/plot_text.h"
#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"
#include "plot/trace_names.h"

namespace tavlin {

namespace {

using T = TraceAttributes;
using A = TagAttribute<T>;

// An entry's position is also its key number in ReadBlock, which uses it to index this table.
// Entries can be added as long as the array size follows, since the extra keys are numbered from
// size().
constexpr std::array<A, 70> kAttributes = {{
    {"DataTypeX", &T::DataTypeX},
    {"DataTypeY", &T::DataTypeY},
    {"DataTypeZ", &T::DataTypeZ},
    {"DataTypeW", &T::DataTypeW},
    {"DataNameX", &T::DataNameX},
    {"DataNameY", &T::DataNameY},
    {"DataNameZ", &T::DataNameZ},
    {"DataNameW", &T::DataNameW},
    {"DataUnitsX", &T::DataUnitsX, TextKind::Markup},
    {"DataUnitsY", &T::DataUnitsY, TextKind::Markup},
    {"DataUnitsZ", &T::DataUnitsZ, TextKind::Markup},
    {"DataUnitseW", &T::DataUnitsW, TextKind::Markup},
    {"XIndex", &T::XIndex},
    {"YIndex", &T::YIndex},
    {"TraceName", &T::TraceName},
    {"TraceStyle", &T::TraceStyle},
    {"TraceSymbol", &T::TraceSymbol},
    {"LineStyle", &T::LineStyle},
    {"LineThickness", &T::LineThickness},
    {"TraceColor", &T::TraceColor},
    {"SymbolColor", &T::SymbolColor},
    {"PlotSymbol", &T::PlotSymbol},
    {"PlotLine", &T::PlotLine},
    {"FirstPoint", &T::FirstPoint},
    {"LastPoint", &T::LastPoint},
    {"SymbolSize", &T::SymbolSize},
    {"Mirrored", &T::Mirrored},
    {"MinVal", &T::MinVal},
    {"MaxVal", &T::MaxVal},
    {"PlotStyle", &T::PlotStyle},
    {"ColorTableID", &T::ColorTableID},
    {"DataScale", &T::DataScale},
    {"ColorBarPlace", &T::ColorBarPlace},
    {"ColorBarWidth", &T::ColorBarWidth},
    {"ColorBarHeight", &T::ColorBarHeight},
    {"Nudge", &T::Nudge},
    {"NudgeUnits", &T::NudgeUnits},
    {"JoinStyle", &T::JoinStyle},
    {"SymbolFilled", &T::SymbolFilled},
    {"BarShow", &T::BarShow},
    {"BarPositiveName", &T::BarPositiveName},
    {"BarPositiveRelative", &T::BarPositiveRelative},
    {"BarNegativeName", &T::BarNegativeName},
    {"BarNegativeRelative", &T::BarNegativeRelative},
    {"BarMarkerShape", &T::BarMarkerShape},
    {"BarMarkerSize", &T::BarMarkerSize},
    {"BarMarkerFilled", &T::BarMarkerFilled},
    {"BarLineThickness", &T::BarLineThickness},
    {"BarLineColor", &T::BarLineColor},
    {"BarAnnotateStyle", &T::BarAnnotateStyle},
    {"BarLabel", &T::BarLabel, TextKind::Markup},
    {"PlotPoints", &T::PlotPoints},
    {"PlotEvery", &T::PlotEvery},
    {"MarkLine", &T::MarkLine},
    {"MarkWhenY", &T::MarkWhenY},
    {"MarkValue", &T::MarkValue},
    {"MarkEvery", &T::MarkEvery},
    {"MarkSymbol", &T::MarkSymbol},
    {"MarkFormat", &T::MarkFormat},
    {"MarkEnds", &T::MarkEnds},
    {"SymbolAxis", &T::SymbolAxis},
    {"LabelWithValue", &T::LabelWithValue},
    {"LabelWithAxis", &T::LabelWithAxis},
    {"SetBackground", &T::SetBackground},
    {"RangeLimit", &T::RangeLimit},
    {"RangeMin", &T::RangeMin},
    {"RangeMax", &T::RangeMax},
    {"GapTolerance", &T::GapTolerance},
    {"GapUnits", &T::GapUnits},
    {"GapSpan", &T::GapSpan},
}};

// Shared by theme reading, theme writing and CopyAppearance, so an entry added here changes all
// three. Each member also has an entry in kAttributes, which keeps it in the full form.
constexpr std::array<A, 18> kThemeAttributes = {{
    {"TraceStyle", &T::TraceStyle},
    {"TraceSymbol", &T::TraceSymbol},
    {"LineStyle", &T::LineStyle},
    {"LineThickness", &T::LineThickness},
    {"TraceColor", &T::TraceColor},
    {"SymbolColor", &T::SymbolColor},
    {"PlotSymbol", &T::PlotSymbol},
    {"PlotLine", &T::PlotLine},
    {"SymbolSize", &T::SymbolSize},
    {"ColorTableID", &T::ColorTableID},
    {"JoinStyle", &T::JoinStyle},
    {"SymbolFilled", &T::SymbolFilled},
    {"BarMarkerShape", &T::BarMarkerShape},
    {"BarMarkerSize", &T::BarMarkerSize},
    {"BarMarkerFilled", &T::BarMarkerFilled},
    {"BarLineThickness", &T::BarLineThickness},
    {"BarLineColor", &T::BarLineColor},
    {"BarAnnotateStyle", &T::BarAnnotateStyle},
}};

struct TraceStyleEntry {
  COLORREF color;
  int symbol;
};

// Colours are COLORREF values with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
// If kTraceStyleCount grew without new rows here, the added styles would be zero-filled: black
// with symbol 0.
constexpr std::array<TraceStyleEntry, kTraceStyleCount> kTraceStyleTable = {{
    {0x000000, 0},
    {0x0000FF, 3},
    {0x00E100, 1},
    {0xFF0000, 2},
    {0x808080, 4},
    {0xFFFF00, 3},
    {0xFF00FF, 0},
    {0xC86FAA, 1},
    {0xC1A2F5, 2},
    {0x5183E7, 4},
    {0x8FF8F8, 3},
    {0x214388, 0},
}};

// The older single-threshold keys, after the table's.
enum LegacyThresholdKey {
  // Comes to 70 with the present table, and the next three follow as 71 to 73. The order must
  // match the extra names given to MakeKeyList for the full form in ReadBlock.
  kNudgeSeconds = static_cast<int>(kAttributes.size()),
  kBackgroundColor,
  kBackgroundRelat,
  kBackgroundValue
};

// DataName returns a reference, so its empty answer needs an object that outlives the call.
const std::string kNoName;

}  // namespace

CTavlinTrace::CTavlinTrace() { SetDefaults(); }

// Resets the TraceAttributes part and the thresholds. ColorField, ColorByField and the highlight
// limit members lie outside that part and keep their values.
void CTavlinTrace::SetDefaults() {
  static_cast<TraceAttributes&>(*this) = TraceAttributes();
  SetStyleIndex(0);
  // The gap settings come from the application's globals and must be set after the assignment
  // above, which would otherwise put the struct's initial values back.
  const CGlobal& global = ApplicationGlobal();
  GapTolerance = global.GapTolerance;
  GapUnits = global.GapUnits;
  GapSpan = global.GapSpan;
  DeleteThresholds();
}

// Index 14 gives style 2, with colour 0x00E100 and symbol 1. The remainder keeps the sign of the
// index, so -1 stays -1 and takes the gray entry with symbol 0, while -12 gives 0 and the first
// table row.
void CTavlinTrace::SetStyleIndex(int index) {
  TraceStyle = index % kTraceStyleCount;
  const TraceStyleEntry entry =
      TraceStyle < 0 ? TraceStyleEntry{0x808080, 0} : kTraceStyleTable[static_cast<size_t>(TraceStyle)];
  TraceColor = SymbolColor = entry.color;
  TraceSymbol = entry.symbol;
}

void CTavlinTrace::DeleteThresholds() { Thresholds.clear(); }

// The trace keeps ownership of the returned threshold. The pointer survives further additions
// because the vector holds unique_ptrs, but it dangles after DeleteThresholds.
CTavlinThreshold* CTavlinTrace::AddThreshold() {
  Thresholds.push_back(std::make_unique<CTavlinThreshold>());
  return Thresholds.back().get();
}

void CTavlinTrace::CopyTrace(const CTavlinTrace* from) {
  // Copying a trace onto itself must stop here, because DeleteThresholds below would empty the
  // source before its thresholds were read.
  if (!from || from == this) return;
  // Assigns just the base part, which includes the unsaved Selected and AllRecords. Thresholds
  // can't be assigned, being unique_ptrs, so they are rebuilt one by one as separate objects;
  // ColorField and the highlight limit state are not taken over.
  static_cast<TraceAttributes&>(*this) = *from;
  DeleteThresholds();
  for (const auto& threshold : from->Thresholds) AddThreshold()->CopyThreshold(threshold.get());
  CopyStyle(from);
}

// Covers a different set from CopyAppearance: this one takes Mirrored and the mark, label and gap
// settings, but not the colour table, the bar settings or the threshold colours.
void CTavlinTrace::CopyStyle(const CTavlinTrace* from) {
  if (!from) return;
  TraceStyle = from->TraceStyle;
  TraceSymbol = from->TraceSymbol;
  LineStyle = from->LineStyle;
  LineThickness = from->LineThickness;
  TraceColor = from->TraceColor;
  SymbolColor = from->SymbolColor;
  PlotSymbol = from->PlotSymbol;
  PlotLine = from->PlotLine;
  SymbolSize = from->SymbolSize;
  Mirrored = from->Mirrored;
  JoinStyle = from->JoinStyle;
  SymbolFilled = from->SymbolFilled;
  LabelWithValue = from->LabelWithValue;
  LabelWithAxis = from->LabelWithAxis;
  MarkLine = from->MarkLine;
  MarkSymbol = from->MarkSymbol;
  SymbolAxis = from->SymbolAxis;
  MarkEvery = from->MarkEvery;
  MarkValue = from->MarkValue;
  MarkWhenY = from->MarkWhenY;
  GapSpan = from->GapSpan;
  GapTolerance = from->GapTolerance;
  GapUnits = from->GapUnits;
}

void CTavlinTrace::CopyAppearance(const CTavlinTrace* from) {
  if (!from) return;
  // The theme subset is exactly the appearance.
  CopyTagAttributes<TraceAttributes>(*this, *from, kThemeAttributes);
  // Thresholds are matched by position and none are added or removed. With three here and two in
  // the source, the first two take the source's colours and the third keeps its own.
  const size_t pairs = std::min(Thresholds.size(), from->Thresholds.size());
  for (size_t i = 0; i < pairs; ++i) Thresholds[i]->CopyStyle(from->Thresholds[i].get());
}

const std::string& CTavlinTrace::DataName(int axis) const {
  switch (axis) {
    case 0: return DataNameX;
    case 1: return DataNameY;
    case 2: return DataNameZ;
    default: return kNoName;
  }
}

int CTavlinTrace::DataType(int axis) const {
  switch (axis) {
    case 0: return DataTypeX;
    case 1: return DataTypeY;
    case 2: return DataTypeZ;
    case 3: return DataTypeW;
    default: return -1;
  }
}

// An axis outside 0 to 3 is ignored without notice, matching the range for which DataType returns
// a stored type.
void CTavlinTrace::SetDataType(int axis, int type) {
  int* const types[] = {&DataTypeX, &DataTypeY, &DataTypeZ, &DataTypeW};
  if (axis >= 0 && axis <= 3) *types[axis] = type;
}

// Only X and Y can be given as an index, so every other axis yields 0.
int CTavlinTrace::DataIndexFlag(int axis) const {
  if (axis == 0) return XIndex;
  return axis == 1 ? YIndex : 0;
}

// Builds the text in two steps: a head naming the fields, then details that depend on PlotStyle.
// With headOnly the head comes back without the closing full stop. Styles other than 0, 1 and 2
// get the Z name and no details.
std::string CTavlinTrace::DescribeTrace(bool headOnly, Prompter& prompter) const {
  std::string text;
  switch (PlotStyle) {
    case 0: text = DataNameY + " -vs- " + DataNameX + " (line)"; break;
    case 1: text = DataNameZ + " (spectra)"; break;
    case 2: text = DataNameY + " -vs- " + DataNameX + " (highlight)"; break;
    default: text = DataNameZ; break;
  }
  if (headOnly) return text;
  if (PlotStyle == 0) {
    if (PlotLine) {
      text += format_text("; drawn as a %g point %s %s line", LineThickness, ColorName(TraceColor, prompter).c_str(),
                          LineStyleName(LineStyle).c_str());
    }
    if (PlotSymbol) {
      text += format_text("; with %g point %s %s symbols", SymbolSize, ColorName(SymbolColor, prompter).c_str(),
                          SymbolName(TraceSymbol).c_str());
    }
    if (Mirrored) text += "; line is mMirrored";
  } else if (PlotStyle == 1) {
    text += "; drawn as spectra with " + ColorTableName(ColorTableID) + " color table";
    text += format_text("; Range of color table is %g to %g", MinVal, MaxVal);
    text += DataScale == 1   ? "; Data scaling in Log10"
            : DataScale == 2 ? "; Data scaling in natural Log"
                             : "; Data scaling is linear";
  } else if (PlotStyle == 2) {
    if (MarkLine) {
      text += format_text("; marked with a %g point %s %s line when %s is equal to %g", LineThickness,
                          ColorName(TraceColor, prompter).c_str(), LineStyleName(LineStyle).c_str(), DataNameY.c_str(),
                          MarkValue);
    }
    if (SetBackground) {
      const size_t count = Thresholds.size();
      text += format_text("; background is set at %zu threshold%s", count, count == 1 ? "" : "s");
    }
  }
  return text + ".";
}

// ------------------------------------------------------------------ tag blocks

void CTavlinTrace::SerializeTags(CArchive& ar, double version) { Serialize(ar, version, false); }

void CTavlinTrace::SerializeTheme(CArchive& ar, double version) { Serialize(ar, version, true); }

// The archive's direction decides between reading and writing; theme picks the table. Nested
// thresholds are written with kTagFormatVersion whatever version was passed in, while reading
// hands on the caller's version. NudgeSeconds and the Background keys are not in either table, so
// they are read but never written.
void CTavlinTrace::Serialize(CArchive& ar, double version, bool theme) {
  if (ar.IsLoading()) return ReadBlock(ar, version, theme);
  const CMarkup markup("Trace");
  ar.WriteString(markup.FormatStartTag());
  WriteTagAttributes<TraceAttributes>(
      ar, markup, *this,
      theme ? TagAttributes<TraceAttributes>(kThemeAttributes) : TagAttributes<TraceAttributes>(kAttributes));
  for (const auto& threshold : Thresholds) SerializeForm(*threshold, ar, kTagFormatVersion, theme);
  ar.WriteString(markup.FormatEndTag());
}

// Numbers each attribute line by its key's place in the key list: the table's keys come first,
// then the extra ones. A number below table.size() goes to the table's member and the rest are
// handled by hand. Thresholds already present are not cleared, so nested blocks add to them.
void CTavlinTrace::ReadBlock(CArchive& ar, double version, bool theme) {
  static const CTokenList tags = MakeTokenList({"Trace", "/Trace", "Threshold"});
  static const CTokenList keys = MakeKeyList<TraceAttributes>(
      kAttributes, {"NudgeSeconds", "BackgroundColor", "BackgroundRelat", "BackgroundValue"});
  static const CTokenList themeKeys = MakeKeyList<TraceAttributes>(kThemeAttributes, {"BackgroundColor"});
  const TagAttributes<TraceAttributes> table =
      theme ? TagAttributes<TraceAttributes>(kThemeAttributes) : TagAttributes<TraceAttributes>(kAttributes);
  // The older single-threshold keys fill the threshold read last, made when there is none.
  const auto lastThreshold = [this] { return Thresholds.empty() ? AddThreshold() : Thresholds.back().get(); };
  const auto onAttribute = [&](int key, std::string_view line) {
    if (static_cast<size_t>(key) < table.size()) {
      return ReadTagAttribute<TraceAttributes>(*this, table[static_cast<size_t>(key)], line);
    }
    // This must come before the switch. The theme list has a single extra key, BackgroundColor,
    // numbered 18 after the 18 theme entries, whereas the switch's constants start at 70.
    if (theme) return ReadVersionedColor(line, version, lastThreshold()->Color);
    switch (key) {
      case kNudgeSeconds: return CMarkup::GetDoubleValue(line, NudgeSeconds);
      case kBackgroundColor: return ReadVersionedColor(line, version, lastThreshold()->Color);
      case kBackgroundRelat: return CMarkup::GetIntValue(line, lastThreshold()->Relat);
      // The key left over is kBackgroundValue.
      default: return CMarkup::GetDoubleValue(line, lastThreshold()->Value);
    }
  };
  // The new threshold joins the list before its block is read, so it is also the one that later
  // Background keys of this trace would fill.
  const auto onNested = [&](int) {
    SerializeForm(*AddThreshold(), ar, version, theme);
    return true;
  };
  CMarkup("Trace").ReadBlock(ar, tags, theme ? themeKeys : keys, onAttribute, onNested);
}

// ------------------------------------------------------------------ older binary form

bool CTavlinTrace::SerializeTrace(CArchive& ar, double v) {
  LegacyReader in(ar);
  in.Int(DataTypeX).Int(DataTypeY);
  if (v >= 3.02) in.Int(DataTypeZ);
  if (v >= 3.04) in.Int(DataTypeW);
  in.Text(DataNameX).Text(DataNameY);
  if (v >= 3.02) in.Text(DataNameZ);
  if (v >= 3.04) in.Text(DataNameW);
  // Worked out once the names are in, for the symbol size rule further down.
  const bool named = !DataNameX.empty() || !DataNameY.empty();
  if (v >= 3.1) in.Int(XIndex).Int(YIndex);
  in.Text(TraceName);
  if (v >= 3.07) in.Int(TraceStyle);
  in.Int(TraceSymbol).Int(LineStyle);
  // Thickness is an integer in records before 2.92 and a double from then on.
  if (v >= 2.92) {
    in.Double(LineThickness);
  } else {
    in.IntAsDouble(LineThickness);
  }
  // Before 2.9 the stored number is scaled by an eighth and kept at 1 or more: 20 becomes 2.5,
  // while 4 would be 0.5 and becomes 1. Versions from 2.9 up to 2.92 also hold an integer, but it
  // is used unscaled.
  if (v < 2.9) LineThickness = std::max(LineThickness * 0.125, 1.0);
  in.Color(TraceColor).Color(SymbolColor).Int(PlotSymbol).Int(PlotLine);
  if (v >= 2.6) in.Int(FirstPoint).Int(LastPoint);
  if (v >= 2.76) {
    in.Double(SymbolSize);
    // A size below 1 is taken as a hundredth of the real one, so 0.05 becomes 5. Without an X or Y
    // name the size stays as stored.
    if (named && SymbolSize < 1.0) SymbolSize *= 100;
  }
  if (v >= 2.88) in.Int(Mirrored);
  if (v >= 3.0) {
    in.Double(MinVal).Double(MaxVal).Int(PlotStyle).Int(ColorTableID).Int(DataScale).Int(ColorBarPlace);
    in.Double(ColorBarWidth).Double(ColorBarHeight);
  }
  if (v >= 3.03) in.Double(Nudge).Int(NudgeUnits);
  if (v >= 3.04) in.Int(JoinStyle);
  if (v >= 3.08) {
    in.Int(SymbolFilled).Int(BarShow).Text(BarPositiveName).Int(BarPositiveRelative).Text(BarNegativeName);
    in.Int(BarNegativeRelative).Int(BarMarkerShape).Double(BarMarkerSize).Int(BarMarkerFilled);
    in.Double(BarLineThickness).Color(BarLineColor);
  }
  if (v >= 3.09) in.Int(PlotPoints).Int(PlotEvery);
  return in.ok();
}

// ------------------------------------------------------------------ value at a point

namespace {

// An index given as a coordinate; -1 when it is not one.
int64_t IndexAt(double value) { return value >= 0 && value < 9e18 ? static_cast<int64_t>(value) : -1; }

// The record offset from `first` at x; -1 when there is none.
int64_t RecordOffsetAt(const CTavlinField& xField, double x, int64_t first, int64_t count) {
  // Uses the smaller of the two counts, so that a field declaring more points than it holds values
  // is not read past its end.
  const int64_t records = std::min(xField.DataPoints, xField.ValueCount());
  const double* xs = xField.Values();
  if (!xs || first < 0 || first >= records) return -1;
  // A negative count means up to the last record. The cap keeps first + d within the array: with
  // 100 records and first 10, d is at most 89.
  const int64_t d = (count < 0 || first + count >= records) ? records - first - 1 : count;
  // Values of this type may rise or fall, so neighbouring pairs are tested in both directions and
  // the first pair enclosing x wins. The result is the pair's start, not the nearer end: for 5, 3,
  // 8, 9 and x = 4, the pair 5, 3 gives offset 0.
  if (xField.Type == 1) {
    for (int64_t i = first; i <= first + d - 2; ++i) {
      if ((x >= xs[i] && x <= xs[i + 1]) || (x <= xs[i] && x >= xs[i + 1])) return i - first;
    }
    return -1;
  }
  // The other types are treated as ascending, which lets the two ends decide whether x is in range
  // before the nearest record is sought. The search starts at xs + first, so its result is already
  // an offset.
  if (d < 0 || first + d >= records || x < xs[first] || x > xs[first + d]) return -1;
  return NearestIndex(x, xs + first, d);
}

}  // namespace

double GetTraceValueAt(const CTavlinDataset& dataset, double x, double y, const CTavlinTrace& trace, int64_t first,
                       int64_t count) {
  // Zero records is an empty window, unlike a negative count, which means all the rest.
  if (count == 0) return kNotFoundValue;
  int64_t a = -1;
  if (trace.XIndex) {
    // Here x itself is the offset from first, with its fraction dropped: 7.9 gives 7.
    a = IndexAt(x);
  } else if (const CTavlinField* xField = dataset.FindField(trace.DataNameX)) {
    a = RecordOffsetAt(*xField, x, first, count);
  }
  // Tests first again because the index path above does not go through RecordOffsetAt, which has
  // its own test.
  if (a < 0 || first < 0) return kNotFoundValue;
  const int64_t record = first + a;
  // Every style but spectra shows the Y field's value at the record, and y plays no part.
  if (trace.PlotStyle != 1) {
    const CTavlinField* yField = dataset.FindField(trace.DataNameY);
    if (!yField || !yField->Values() || record >= std::min(yField->DataPoints, yField->ValueCount())) {
      return kNotFoundValue;
    }
    return yField->Values()[record];
  }
  const CTavlinField* zField = dataset.FindField(trace.DataNameZ);
  if (!zField || !zField->Values()) return kNotFoundValue;
  int64_t element = 0;
  if (trace.YIndex) {
    element = IndexAt(y);
  } else if (const CTavlinField* yField = dataset.FindField(trace.DataNameY); yField && yField->Values()) {
    // Walks up to the first Y value not below y and stops at the last one. With 10, 20, 30, a y of
    // 15 gives element 1 and a y of 99 gives element 2. This relies on ascending Y values; if
    // there is no Y field, element stays 0.
    const int64_t last = yField->ValueCount() - 1;
    while (element < last && y > yField->Values()[element]) ++element;
  }
  // The Z values lie record after record: with 24 elements each, record 3 and element 5 give index
  // 77.
  const int64_t index = record * zField->DataElements + element;
  // A negative element needs its own test, since the index can still look valid: record 3 with
  // element -1 gives 71, which belongs to record 2.
  if (element < 0 || index < 0 || index >= zField->ValueCount()) return kNotFoundValue;
  return zField->Values()[index];
}

}  // namespace tavlin
