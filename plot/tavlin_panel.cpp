/*
 * Builds and copies a panel's traces and markers, composes its descriptive texts, and moves it to
 * and from tag blocks and the older binary record. One attribute table drives tag writing and
 * reading, and the theme form uses a slice of it; axes, traces and markers handle their own nested
 * blocks. The binary reader has no names to go by, so it depends on field order and on version
 * tests. Both readers append to the lists already present, and both bound the rectangles they
 * read.
 */
#include "plot/tavlin_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "data/tavlin_data.h"
#include "plot/draw/draw_support.h"
#include "plot/draw/plot_text.h"
#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"
#include "plot/time_units.h"

namespace tavlin {

namespace {

using T = PanelAttributes;
using A = TagAttribute<T>;

// A row's position is its key number in ReadBlock, and kThemeAttributes cuts its rows out by
// position. A row inserted before PanelThickness therefore shifts that slice, which starts at
// index 15, Background. The array length has to grow with each added row.
constexpr std::array<A, 40> kAttributes = {{
    {"ID", &T::ID},
    {"Row", &T::Row},
    {"Column", &T::Column},
    {"RowSpan", &T::RowSpan},
    {"ColumnSpan", &T::ColumnSpan},
    {"Title", &T::Title, TextKind::Markup},
    {"AllowSubset", &T::AllowSubset},
    {"FrameRect", &T::FrameRect},
    {"BoundsRect", &T::BoundsRect},
    {"Clip", &T::Clip},
    {"ShowFrameTop", &T::ShowFrameTop},
    {"ShowFrameBottom", &T::ShowFrameBottom},
    {"ShowFrameLeft", &T::ShowFrameLeft},
    {"ShowFrameRight", &T::ShowFrameRight},
    {"GraphType", &T::GraphType},
    {"Background", &T::Background},
    {"FrameColor", &T::FrameColor},
    {"LabelColor", &T::LabelColor},
    {"PanelThickness", &T::PanelThickness},
    {"LabelTextY", &T::LabelTextY, TextKind::Raw},
    {"LabelTextX", &T::LabelTextX, TextKind::Raw},
    {"LabelOrientationY", &T::LabelOrientationY},
    {"LabelOrientationX", &T::LabelOrientationX},
    {"LabelMarginY", &T::LabelMarginY},
    {"LabelMarginX", &T::LabelMarginX},
    {"EqualScaling", &T::EqualScaling},
    {"Delta", &T::Delta},
    {"RelativeScale", &T::RelativeScale},
    {"LockedYRange", &T::LockedYRange},
    {"UseFixedWidth", &T::UseFixedWidth},
    {"FixedWidth", &T::FixedWidth},
    {"UseFixedHeight", &T::UseFixedHeight},
    {"FixedHeight", &T::FixedHeight},
    {"UseFixedTop", &T::UseFixedTop},
    {"FixedTop", &T::FixedTop},
    {"UseFixedLeft", &T::UseFixedLeft},
    {"FixedLeft", &T::FixedLeft},
    {"OverlayOnPanel", &T::OverlayOnPanel},
    {"PanelShift", &T::PanelShift},
    {"RangeShift", &T::RangeShift},
}};

// Background, FrameColor, LabelColor, PanelThickness.
const TagAttributes<T> kThemeAttributes = TagAttributes<T>(kAttributes).subspan(15, 4);
// Kept out of kAttributes so that it is accepted when a full block is read but not written.
constexpr A kColorBarRect = {"ColorBarRect", &T::ColorBarRect};

// The values are positions in PanelTags. The three axis tags must stay consecutive and in X, Y, Z
// order, because ReadBlock subtracts kAxisXTag to get the axis number: AxisZ gives 5 - 3 = 2.
enum PanelTag { kTraceTag = 2, kAxisXTag, kAxisYTag, kAxisZTag, kMarkerTag };

const CTokenList& PanelTags() {
  static const CTokenList tags = MakeTokenList({"Panel", "/Panel", "Trace", "AxisX", "AxisY", "AxisZ", "Marker"});
  return tags;
}

// The colour codes of the text markup for the trace style colours.
const char* ColorEscape(COLORREF color) {
  // COLORREF keeps red in its low byte, so 0x0000FF is red and 0xFF0000 is blue.
  static constexpr std::array<std::pair<COLORREF, const char*>, 12> kEscapes = {{{0x000000, "\\cl"},
                                                                                 {0x0000FF, "\\cr"},
                                                                                 {0xFF0000, "\\cb"},
                                                                                 {0x00E100, "\\cg"},
                                                                                 {0x808080, "\\ca"},
                                                                                 {0xFFFF00, "\\cc"},
                                                                                 {0xFF00FF, "\\cm"},
                                                                                 {0xC86FAA, "\\cp"},
                                                                                 {0xC1A2F5, "\\ci"},
                                                                                 {0x5183E7, "\\co"},
                                                                                 {0x8FF8F8, "\\cy"},
                                                                                 {0x214388, "\\cw"}}};
  for (const auto& [value, escape] : kEscapes) {
    if (value == color) return escape;
  }
  // Matching is exact; a colour outside the table adds no code, and its text is left unmarked.
  return "";
}

// The separator depends on the text so far and not on the item, so an empty first item leaves no
// stray separator in front of the second.
void AppendJoined(std::string& text, std::string_view item, std::string_view separator) {
  if (!text.empty()) text += separator;
  text += item;
}

// Later names are compared with the first one only, so repeats among themselves stay: A, B, A, B
// gives "A, B, B".
std::string NamesExceptFirst(const std::vector<std::unique_ptr<CTavlinTrace>>& traces,
                             std::string TraceAttributes::*name) {
  if (traces.empty()) return "";
  const std::string& first = (*traces.front()).*name;
  std::string text = first;
  for (size_t i = 1; i < traces.size(); ++i) {
    const std::string& item = (*traces[i]).*name;
    if (item != first) text += ", " + item;
  }
  return text;
}

}  // namespace

CTavlinPanel::CTavlinPanel(const COptions& settings) { SetDefaults(true, settings); }

void CTavlinPanel::SetDefaults(bool timeX, const COptions& settings) {
  DeleteAllTraces();
  DeleteAllMarkers();
  // This resets the ID to -1 and replaces the axes, geometry and labels as well, so the settings'
  // values and the axis defaults have to follow it.
  static_cast<PanelAttributes&>(*this) = PanelAttributes();
  PanelThickness = settings.DefaultPanelThickness;
  LabelMarginX = settings.DefaultXLabelMargin;
  LabelMarginY = settings.DefaultYLabelMargin;
  XAxis.SetDefaults(timeX ? kTimeAxis : kValueAxis);
  YAxis.SetDefaults(kValueAxis);
  ZAxis.AnnotateStyle = 17;
  // The colour tables are not part of PanelAttributes, so the assignment above does not touch
  // them.
  BuildColorTables();
}

// The style follows the last trace's and not the number of traces. With a kTraceStyleCount of 5,
// style 3 is followed by 4 and style 4 by 0. The panel keeps ownership of the returned trace.
CTavlinTrace* CTavlinPanel::AppendStyledTrace() {
  const int style = Traces.empty() ? 0 : (Traces.back()->TraceStyle + 1) % kTraceStyleCount;
  Traces.push_back(std::make_unique<CTavlinTrace>());
  Traces.back()->SetStyleIndex(style);
  return Traces.back().get();
}

CTavlinTrace* CTavlinPanel::AddTraceByFields(const CTavlinField* x, const CTavlinField* y, const CTavlinField* z,
                                             const CTavlinField* w) {
  CTavlinTrace* trace = AppendStyledTrace();
  const auto take = [](const CTavlinField* field, std::string& name, std::string& units, int& type) {
    // Each field may be null; the matching name, units and type then keep the new trace's own
    // defaults.
    if (!field) return;
    name = field->Name;
    units = field->Units;
    type = field->Type;
  };
  take(x, trace->DataNameX, trace->DataUnitsX, trace->DataTypeX);
  take(y, trace->DataNameY, trace->DataUnitsY, trace->DataTypeY);
  take(z, trace->DataNameZ, trace->DataUnitsZ, trace->DataTypeZ);
  take(w, trace->DataNameW, trace->DataUnitsW, trace->DataTypeW);
  if (z) trace->BarLabel = z->Name;
  return trace;
}

// Sets names and the bar label alone; units and data types stay as the new trace has them, unlike
// in AddTraceByFields.
CTavlinTrace* CTavlinPanel::AddTraceByNames(std::string_view x, std::string_view y, std::string_view z,
                                            std::string_view w) {
  CTavlinTrace* trace = AppendStyledTrace();
  trace->DataNameX = x;
  trace->DataNameY = y;
  trace->DataNameZ = z;
  trace->DataNameW = w;
  trace->BarLabel = z;
  return trace;
}

// The marker is looked up by address. Erasing it destroys it, so the caller's pointer must not be
// used afterwards.
void CTavlinPanel::DeleteMarker(const CTavlinMarker* marker, Prompter& prompter) {
  const auto found = std::find_if(Markers.begin(), Markers.end(), [&](const auto& m) { return m.get() == marker; });
  if (found == Markers.end()) {
    prompter.Warn("Cannot find specified marker");
    return;
  }
  Markers.erase(found);
}

// Both ends have to match, limits included, and the first match in list order wins. With a
// tolerance of 0.5 a marker from 10 to 20 is found by 10.4 to 19.6, but not by 10.4 to 21.
CTavlinMarker* CTavlinPanel::FindMarkerByRange(double start, double end, double tolerance) const {
  for (const auto& marker : Markers) {
    if (marker->Start >= start - tolerance && marker->Start <= start + tolerance && marker->End >= end - tolerance &&
        marker->End <= end + tolerance) {
      return marker.get();
    }
  }
  return nullptr;
}

bool CTavlinPanel::IsMarkerInXRange(const CTavlinMarker* marker) const {
  const auto inside = [&](double v) { return v >= XAxis.Min && v <= XAxis.Max; };
  // The last test catches a marker wider than the axis: from -5 to 15 over an axis of 0 to 10,
  // neither end is inside.
  return inside(marker->Start) || inside(marker->End) || (marker->Start <= XAxis.Min && marker->End >= XAxis.Max);
}

double CTavlinPanel::IntervalToSeconds(const CTavlinField* timeField, int64_t reference, double amount, int unit) {
  if (!std::isfinite(amount)) return 0.0;  // a nudge that is not a number moves nothing
  if (unit != 4) return ConvertTimeUnits(amount, unit, 0);
  if (!timeField || !timeField->Values()) return 0.0;
  // Taking the smaller of the two counts keeps the index within the values held. An empty field
  // gives -1 and returns below, before a clamp whose upper bound would lie under its lower one.
  const int64_t last = std::min(timeField->DataPoints, timeField->ValueCount()) - 1;
  if (last < 0) return 0.0;
  const auto clamped = [&](double index) {
    // Clamped as a double before the cast, since converting a double beyond the integer's range is
    // undefined. The cast drops the fraction, so index 2.7 reads record 2.
    return static_cast<int64_t>(std::clamp(index, 0.0, static_cast<double>(last)));
  };
  const double* times = timeField->Values();
  // With times 0, 10, 20, 30, reference 1 and amount 5, index 6 is clamped to 3 and the result is
  // 30 - 10 = 20.
  return times[clamped(static_cast<double>(reference) + amount)] - times[clamped(static_cast<double>(reference))];
}

int CTavlinPanel::AutoAnnotationStyle(int axis, int dataType) const {
  // A nonzero data type settles the style before the span is looked at.
  if (dataType != 0) return 27;
  const double span = Axis(axis).GetSpan();
  // The limits are inclusive and tested in rising order: a span of 60 gives 39, 61 gives 36, and
  // anything above 3600 gives 4.
  if (span <= 1) return 41;
  if (span <= 60) return 39;
  if (span <= 3600) return 36;
  return 4;
}

void CTavlinPanel::CopyPanel(const CTavlinPanel* from, bool copyMarkers, bool copyTraces) {
  // A self-copy has to end here, because deleting the traces or markers below would also empty the
  // source.
  if (!from || from == this) return;
  std::string title = Title;
  const int allowSubset = AllowSubset;
  const int autoLabelY = AutoLabelY;
  const Rect pageRect = PageRect;
  // Takes over all the plain members, ID, Row, Column and AlignPanel among them; the four saved
  // above are put back afterwards. A caller that needs a distinct ID or place has to set it after
  // the copy.
  static_cast<PanelAttributes&>(*this) = *from;
  Title = std::move(title);
  AllowSubset = allowSubset;
  AutoLabelY = autoLabelY;
  PageRect = pageRect;
  if (copyTraces) {
    DeleteAllTraces();
    for (const auto& trace : from->Traces) {
      // Each trace is a new object, so the two panels share none and either can be deleted first.
      Traces.push_back(std::make_unique<CTavlinTrace>());
      Traces.back()->CopyTrace(trace.get());
    }
  }
  if (copyMarkers) {
    DeleteAllMarkers();
    for (const auto& marker : from->Markers) {
      Markers.push_back(std::make_unique<CTavlinMarker>());
      Markers.back()->CopyMarker(marker.get());
    }
  }
}

void CTavlinPanel::CopyStyle(const CTavlinPanel* from) {
  if (!from) return;
  Background = from->Background;
  FrameColor = from->FrameColor;
  PanelThickness = from->PanelThickness;
  XAxis.CopyStyle(&from->XAxis);
  YAxis.CopyStyle(&from->YAxis);
  ZAxis.CopyStyle(&from->ZAxis);
  // Paired by position without repeating, unlike the page's cyclic pairing of panels: with three
  // traces here and two in the source, the third keeps its look.
  for (size_t i = 0; i < std::min(Traces.size(), from->Traces.size()); ++i) {
    Traces[i]->CopyAppearance(from->Traces[i].get());
  }
  for (size_t i = 0; i < std::min(Markers.size(), from->Markers.size()); ++i) {
    Markers[i]->CopyStyle(from->Markers[i].get());
  }
}

std::string CTavlinPanel::DescribePanel() const {
  // An OverlayOnPanel of -1 means no overlay; an overlay is described by its host panel instead of
  // by row and column.
  if (OverlayOnPanel != -1) return format_text("Panel %d (Overlay on Panel %d)", ID, OverlayOnPanel);
  return format_text("Panel %d (%d, %d)", ID, Row, Column);
}

std::string CTavlinPanel::XDataNames() const { return NamesExceptFirst(Traces, &TraceAttributes::DataNameX); }
std::string CTavlinPanel::YDataNames() const { return NamesExceptFirst(Traces, &TraceAttributes::DataNameY); }

std::string CTavlinPanel::BuildYLabelText(bool withUnits) const {
  std::string text;
  for (size_t i = 0; i < Traces.size(); ++i) {
    const CTavlinTrace& trace = *Traces[i];
    if (i > 0) text += ", ";
    // A lone trace needs no colour to tell it apart. Y names that repeat are kept here, since each
    // stands for its own trace.
    if (Traces.size() > 1) text += ColorEscape(trace.TraceColor);
    text += NameWithUnits(trace.DataNameY, withUnits ? std::string_view(trace.DataUnitsY) : std::string_view());
  }
  return text;
}

// Line traces with the same X name share one group "Y1, Y2 vs. X", placed where the
// first of them stands.
std::string CTavlinPanel::PanelTitle() const {
  // xName points into a trace's own string, which is sound because the parts do not outlive this
  // call and no trace changes during it.
  struct Part {
    std::string text;
    const std::string* xName = nullptr;  // null for a spectra contribution
  };
  std::vector<Part> parts;
  for (const auto& trace : Traces) {
    // Traces of any other plot style than 1 and 0 do not appear in the title.
    if (trace->PlotStyle == 1) {
      parts.push_back({trace->DataNameZ});
    } else if (trace->PlotStyle == 0) {
      const auto group = std::find_if(parts.begin(), parts.end(),
                                      [&](const Part& p) { return p.xName && *p.xName == trace->DataNameX; });
      if (group == parts.end()) {
        parts.push_back({trace->DataNameY, &trace->DataNameX});
      } else {
        group->text += ", " + trace->DataNameY;
      }
    }
  }
  std::string title;
  // Line traces A and B over T, C over S, and a spectra trace D standing between A and B give "A,
  // B vs. T; D; C vs. S".
  for (const Part& part : parts) AppendJoined(title, part.xName ? part.text + " vs. " + *part.xName : part.text, "; ");
  return title;
}

// ------------------------------------------------------------------ tag blocks

void CTavlinPanel::SerializeTags(CArchive& ar, double version) { Serialize(ar, version, false); }

void CTavlinPanel::SerializeTheme(CArchive& ar, double version) { Serialize(ar, version, true); }

// The archive sets the direction. The version is used for reading; writing passes the current
// format version to the nested blocks.
void CTavlinPanel::Serialize(CArchive& ar, double version, bool theme) {
  if (ar.IsLoading()) return ReadBlock(ar, version, theme);
  const CMarkup markup("Panel");
  ar.WriteString(markup.FormatStartTag());
  WriteTagAttributes<T>(ar, markup, *this, theme ? kThemeAttributes : TagAttributes<T>(kAttributes));
  // ReadBlock goes by tag and does not rely on axes coming first, but the order of the trace and
  // marker blocks becomes the order of the lists.
  for (int axis = 0; axis < 3; ++axis) SerializeAxis(ar, axis, kTagFormatVersion, theme);
  for (const auto& trace : Traces) SerializeForm(*trace, ar, kTagFormatVersion, theme);
  for (const auto& marker : Markers) SerializeForm(*marker, ar, kTagFormatVersion, theme);
  ar.WriteString(markup.FormatEndTag());
}

// The axis number indexes kLetters unchecked, so it must be 0, 1 or 2.
void CTavlinPanel::SerializeAxis(CArchive& ar, int axis, double version, bool theme) {
  static constexpr std::array<std::string_view, 3> kLetters = {"X", "Y", "Z"};
  if (theme) {
    Axis(axis).SerializeTheme(ar, kLetters[static_cast<size_t>(axis)], version);
  } else {
    Axis(axis).SerializeTags(ar, kLetters[static_cast<size_t>(axis)], version);
  }
}

void CTavlinPanel::ReadBlock(CArchive& ar, double version, bool theme) {
  static const CTokenList keys = MakeKeyList<T>(kAttributes, {kColorBarRect.key});
  static const CTokenList themeKeys = MakeKeyList<T>(kThemeAttributes);
  const TagAttributes<T> table = theme ? kThemeAttributes : TagAttributes<T>(kAttributes);
  // AutoLabelY is not in the attribute table, so it is off after a full block is read, whatever it
  // was when the panel was written. A theme leaves it alone.
  if (!theme) AutoLabelY = 0;
  const auto onAttribute = [&](int key, std::string_view line) {
    // The extra key comes after the table's 40, so key 40 lies outside the table and selects
    // kColorBarRect.
    const A& a = static_cast<size_t>(key) < table.size() ? table[static_cast<size_t>(key)] : kColorBarRect;
    return ReadTagAttribute<T>(*this, a, line);
  };
  const auto onNested = [&](int tag) {
    switch (tag) {
      case kTraceTag: {
        auto trace = std::make_unique<CTavlinTrace>();
        // Theme traces are kept without a test for names. Dropping one would shift those after it,
        // and CopyStyle pairs traces by position.
        if (theme) {
          trace->TraceStyle = static_cast<int>(Traces.size()) + 1;
          trace->SerializeTheme(ar, version);
          Traces.push_back(std::move(trace));
          break;
        }
        trace->TraceStyle = static_cast<int>(Traces.size());
        trace->SerializeTags(ar, version);
        // A trace without X and Y fields shows nothing: it is dropped.
        if (!trace->DataNameX.empty() || !trace->DataNameY.empty()) Traces.push_back(std::move(trace));
        break;
      }
      case kAxisXTag:
      case kAxisYTag:
      case kAxisZTag: SerializeAxis(ar, tag - kAxisXTag, version, theme); break;
      default:
        // Marker is the tag left over in PanelTags; another nested tag added there needs its own
        // case, or it would be read as a marker.
        Markers.push_back(std::make_unique<CTavlinMarker>());
        SerializeForm(*Markers.back(), ar, version, theme);
        break;
    }
    return true;
  };
  // The key list has to belong to the table chosen above, because the key number is used as an
  // index into that table.
  CMarkup("Panel").ReadBlock(ar, PanelTags(), theme ? themeKeys : keys, onAttribute, onNested);
  BoundRectangles();
}

// Rectangles of a document far outside any device would overflow the drawing's integer
// arithmetic; the view lays the panels out again before it draws.
void CTavlinPanel::BoundRectangles() {
  // These are the rectangles that a document can set; PageRect and ReadoutRect are in neither
  // form.
  FrameRect = BoundedDeviceRect(FrameRect);
  BoundsRect = BoundedDeviceRect(BoundsRect);
  ColorBarRect = BoundedDeviceRect(ColorBarRect);
}

// ------------------------------------------------------------------ older binary form

bool CTavlinPanel::SerializePanel(CArchive& ar, double v) {
  // Every read must stand exactly where its version stored the value, as one read too many or too
  // few shifts all that follows. When the result is false, the panel keeps what was read up to
  // then.
  LegacyReader in(ar);
  in.RectValue(FrameRect).RectValue(BoundsRect);
  BoundRectangles();
  // Documents before 2.88 store no clip setting and get clipping at both the top and the bottom.
  Clip = 3;
  if (v >= 2.88) in.Int(Clip);
  in.Int(ShowFrameTop).Int(ShowFrameBottom).Int(ShowFrameLeft).Int(ShowFrameRight).Int(GraphType);
  int count = 0;
  in.Int(count);
  // Tested before the count is put to use.
  if (!in) return false;
  // Documents before 3.0 always hold 16 trace slots, of which the named ones count.
  const int64_t records = v < 3.0 ? 16 : std::max(count, 0);
  for (int64_t i = 0; i < records; ++i) {
    auto trace = std::make_unique<CTavlinTrace>();
    if (!trace->SerializeTrace(ar, v)) return false;
    // An unnamed slot of an older document is read in full to get past it, then dropped; from 3.0
    // on every record is kept.
    if (v >= 3.0 || !trace->DataNameX.empty() || !trace->DataNameY.empty()) Traces.push_back(std::move(trace));
  }
  // The surplus goes from the front: a count of 2 with five named slots removes the first three
  // and keeps the last two. A negative count is taken as 0.
  if (v < 3.0 && static_cast<int64_t>(Traces.size()) > std::max(count, 0)) {
    Traces.erase(Traces.begin(), Traces.begin() + static_cast<ptrdiff_t>(Traces.size() - std::max(count, 0)));
  }
  if (v >= 2.88) {
    // Versions from 2.88 up to 2.92 store the thickness as an integer, later ones as a double;
    // before 2.88 the panel's own default stands.
    if (v >= 2.92) {
      in.Double(PanelThickness);
    } else {
      in.IntAsDouble(PanelThickness);
    }
  }
  // The tests run from left to right and stop at the first failure, which also keeps the X axis
  // read ahead of the Y axis.
  if (!in || !XAxis.SerializeLegacy(ar, v, true) || !YAxis.SerializeLegacy(ar, v, v > 2.9)) return false;
  if (v >= 3.02 && !ZAxis.SerializeLegacy(ar, v, true)) return false;
  in.Text(LabelTextY).Text(LabelTextX).Int(LabelOrientationY).Int(LabelOrientationX);
  if (v >= 2.88) {
    in.Int(LabelMarginY).Int(LabelMarginX);
  } else {
    // These come from the archive's services, not from the settings the panel was built with.
    LabelMarginY = ar.Services().Options().DefaultYLabelMargin;
    LabelMarginX = ar.Services().Options().DefaultXLabelMargin;
  }
  in.Int(EqualScaling);
  // The value is read to keep the position in the record, then discarded for these versions.
  if (v < 2.1) EqualScaling = 0;
  in.Skip(20).SkipStringList();
  int first = 0, last = 0;
  // Version 2.61 holds both this pair and the fixed height group below, so the two tests overlap
  // on purpose at that value. Versions 2.6 and 2.61 read the pair without using it.
  if (v <= 2.61) in.Int(first).Int(last);
  in.Int(Delta);
  if (v > 2.0) in.Double(RelativeScale);
  if (v > 2.1) in.Int(LockedYRange);
  if (v >= 2.13) in.Int(UseFixedWidth).Int(FixedWidth);
  if (v >= 2.61) in.Int(UseFixedHeight).Int(FixedHeight).Int(PanelShift).Int(RangeShift);
  int markers = 0;
  in.Int(markers);
  // Testing the reader in the condition keeps a failed count from starting the loop; a negative
  // count reads no markers.
  for (int i = 0; in && i < markers; ++i) {
    auto marker = std::make_unique<CTavlinMarker>();
    if (!marker->SerializeLegacy(ar, v)) return false;
    Markers.push_back(std::move(marker));
  }
  // Catches a failure in any of the plain fields since the axes, which are not tested one by one.
  if (!in) return false;
  // Runs after the axes are read, since it replaces their stored style. The X axis goes by the
  // first trace alone, the Y axis by any trace with a nonzero type.
  if (v == 1.0 && !Traces.empty()) {
    if (Traces.front()->DataTypeX != 0) XAxis.AnnotateStyle = 25;
    for (const auto& trace : Traces) {
      if (trace->DataTypeY != 0) YAxis.AnnotateStyle = 25;
    }
  }
  if (v < 2.6) {
    // The point range was stored once for the whole panel, after the traces, so it is handed to
    // each of them here. The comma makes both assignments the loop's body.
    for (const auto& trace : Traces) trace->FirstPoint = first, trace->LastPoint = last;
  }
  return true;
}

}  // namespace tavlin
