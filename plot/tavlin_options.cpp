/*
 * Copies and persists the page-wide plot settings. Tagged blocks and themes are written straight
 * from their tables, but both are loaded through ReadBlock, which also converts values of earlier
 * format versions. The older binary record has its own reader, SerializeOptions, with a version
 * test for each group of fields added over time. Both readers can also change the application-wide
 * gap defaults in CGlobal, so loading a document's options reaches beyond this object.
 */
#include "plot/tavlin_options.h"

#include <array>

#include "plot/cglobal.h"
#include "plot/format/legacy_reader.h"
#include "plot/format/tag_attributes.h"

namespace tavlin {

namespace {

using T = CTavlinOptions;
using A = TagAttribute<T>;

// A key's number while reading is its row here, and the three gap keys continue after the last row
// as 46, 47 and 48.
constexpr std::array<A, 46> kAttributes = {{
    {"GraphCols", &T::GraphCols},
    {"NumCols", &T::NumCols},
    {"NumRows", &T::NumRows},
    {"SpanVarGaps", &T::SpanVarGaps},
    {"VarTolerance", &T::VarTolerance},
    {"VarUnits", &T::VarUnits},
    {"TitleString", &T::TitleString, TextKind::Raw},
    {"NumberFont", &T::NumberFont},
    {"LabelFont", &T::LabelFont},
    {"TitleFont", &T::TitleFont},
    {"FooterFont", &T::FooterFont},
    {"MarkerFont", &T::MarkerFont},
    {"NumberFontHeight", &T::NumberFontHeight},
    {"LabelFontHeight", &T::LabelFontHeight},
    {"TitleFontHeight", &T::TitleFontHeight},
    {"FooterFontHeight", &T::FooterFontHeight},
    {"MarkerFontHeight", &T::MarkerFontHeight},
    {"IntraPanelSpacing", &T::IntraPanelSpacing},
    {"ShowFooter", &T::ShowFooter},
    {"FooterString", &T::FooterString, TextKind::Raw},
    {"ShowTitle", &T::ShowTitle},
    {"ShowNames", &T::ShowNames},
    {"GutterWidth", &T::GutterWidth},
    {"DisplayGutter", &T::DisplayGutter},
    {"AltGutter", &T::AltGutter},
    {"EvenPage", &T::EvenPage},
    {"PageOrientation", &T::PageOrientation},
    {"Proportional", &T::Proportional},
    {"MaintainReadability", &T::MaintainReadability},
    {"SetSameYRange", &T::SetSameYRange},
    {"MajorTickDiv", &T::MajorTickDiv},
    {"MinorTickDiv", &T::MinorTickDiv},
    {"PanelShift", &T::PanelShift},
    {"RangeShift", &T::RangeShift},
    {"RangeShiftInc", &T::RangeShiftInc},
    {"Background", &T::Background},
    {"PageUp", &T::PageUp},
    {"PageMarginTop", &T::PageMarginTop},
    {"PageMarginBottom", &T::PageMarginBottom},
    {"PageMarginLeft", &T::PageMarginLeft},
    {"PageMarginRight", &T::PageMarginRight},
    {"VarMargin", &T::VarMargin},
    {"SkipBlankPages", &T::SkipBlankPages},
    {"TextColor", &T::TextColor},
    {"DefaultMarkerTitle", &T::DefaultMarkerTitle},
    {"LabeLeftMargin", &T::LabeLeftMargin},
}};

constexpr std::array<A, 11> kThemeAttributes = {{
    {"NumberFont", &T::NumberFont},
    {"LabelFont", &T::LabelFont},
    {"TitleFont", &T::TitleFont},
    {"FooterFont", &T::FooterFont},
    {"MarkerFont", &T::MarkerFont},
    {"NumberFontHeight", &T::NumberFontHeight},
    {"LabelFontHeight", &T::LabelFontHeight},
    {"TitleFontHeight", &T::TitleFontHeight},
    {"FooterFontHeight", &T::FooterFontHeight},
    {"MarkerFontHeight", &T::MarkerFontHeight},
    {"Background", &T::Background},
}};

// The keys that go into the application's gap defaults, after the table's.
enum GapKey { kSpanLineGaps = static_cast<int>(kAttributes.size()), kLineTolerance, kLineUnits };

// The key has to be tested as well as the type, because TextColor is a COLORREF too.
bool IsBackground(const A& a) {
  return std::get_if<COLORREF T::*>(&a.member) && a.key == std::string_view("Background");
}

}  // namespace

// Saves four values of the target, assigns the whole object and puts them back. A member added to
// the class is therefore copied unless it is saved here as well.
void CTavlinOptions::CopyOptions(const CTavlinOptions* from) {
  if (!from || from == this) return;
  const int spanVarGaps = SpanVarGaps;
  std::string defaultMarkerTitle = DefaultMarkerTitle;
  std::string dataFileName = DataFileName;
  const int printToFile = PrintToFile;
  *this = *from;
  SpanVarGaps = spanVarGaps;
  DefaultMarkerTitle = std::move(defaultMarkerTitle);
  DataFileName = std::move(dataFileName);
  PrintToFile = printToFile;
}

void CTavlinOptions::CopyStyle(const CTavlinOptions* from) {
  if (from) CopyTagAttributes<T>(*this, *from, kThemeAttributes);
}

// Index 2 gives 0xFFFFFF; -1 or 5 falls outside the table and gives kTransparentColor.
COLORREF CTavlinOptions::BackgroundFromIndex(int index) {
  static constexpr std::array<COLORREF, 5> kBackgrounds = {0xDEDFDF, 0x8FDBCA, 0xFFFFFF, 0xC9FDFF, 0x969664};
  return index >= 0 && index < 5 ? kBackgrounds[static_cast<size_t>(index)] : kTransparentColor;
}

void CTavlinOptions::SerializeTags(CArchive& ar, double version) {
  if (ar.IsLoading()) return ReadBlock(ar, version, false);
  SerializeAttributeBlock<T>(ar, "Options", *this, kAttributes);
}

void CTavlinOptions::SerializeTheme(CArchive& ar, double version) {
  if (ar.IsLoading()) return ReadBlock(ar, version, true);
  SerializeAttributeBlock<T>(ar, "Options", *this, kThemeAttributes);
}

// Loads both kinds of block. The key list and the table must be chosen alike, since a key's number
// is used directly as a row of the table.
void CTavlinOptions::ReadBlock(CArchive& ar, double version, bool theme) {
  static const CTokenList tags = MakeBlockTags("Options");
  static const CTokenList keys = MakeKeyList<T>(kAttributes, {"SpanLineGaps", "LineTolerance", "LineUnits"});
  static const CTokenList themeKeys = MakeKeyList<T>(kThemeAttributes);
  const TagAttributes<T> table = theme ? TagAttributes<T>(kThemeAttributes) : TagAttributes<T>(kAttributes);
  // Set before reading, so a block without a VarUnits line ends up with seconds.
  VarUnits = "seconds";
  CGlobal& global = ApplicationGlobal();
  const auto onAttribute = [&](int key, std::string_view line) {
    if (static_cast<size_t>(key) < table.size()) {
      const A& a = table[static_cast<size_t>(key)];
      // Up to 4.03 the line holds an index into the fixed backgrounds, later the colour itself: a
      // 2 in a 4.03 file becomes 0xFFFFFF. An unreadable index leaves Background unchanged.
      if (IsBackground(a) && version <= 4.03) {
        int index = 0;
        if (!CMarkup::GetIntValue(line, index)) return false;
        Background = BackgroundFromIndex(index);
        return true;
      }
      return ReadTagAttribute(*this, a, line);
    }
    // Reached only by the gap keys, which a theme's key list does not contain. The values go to
    // the application's defaults, and the last case takes kLineUnits.
    switch (key) {
      case kSpanLineGaps: return CMarkup::GetIntValue(line, global.GapSpan);
      case kLineTolerance: return CMarkup::GetDoubleValue(line, global.GapTolerance);
      default: return CMarkup::GetValue(line, global.GapUnits, true);
    }
  };
  CMarkup("Options").ReadBlock(ar, tags, theme ? themeKeys : keys, onAttribute);
  // Rescales the spacing and margin of earlier versions once the block is read: 30 becomes 45 for
  // IntraPanelSpacing and 60 for VarMargin. Themes hold neither value, so they must not be scaled.
  if (!theme && version < 4.05) {
    IntraPanelSpacing *= 1.5;
    VarMargin *= 2;
  }
}

// The version tests follow the layout of the record, so a wrong one would shift each later field.
// When the record runs short, the members read so far stay changed.
bool CTavlinOptions::SerializeOptions(CArchive& ar, double v) {
  CGlobal& global = ApplicationGlobal();
  LegacyReader in(ar);
  // Takes stored values that have no member here but must still be read to reach the next field.
  int ignored = 0;
  if (v >= 3.0) in.Int(GraphCols);
  in.Int(NumCols).Int(NumRows).Int(global.GapSpan).Int(SpanVarGaps).Double(global.GapTolerance).Double(VarTolerance);
  in.Text(TitleString).Text(NumberFont).Text(LabelFont).Text(TitleFont);
  if (v >= 2.82) in.Text(FooterFont);
  if (v >= 3.0) in.Text(MarkerFont);
  in.Double(NumberFontHeight).Double(LabelFontHeight).Double(TitleFontHeight);
  if (v >= 2.82) in.Double(FooterFontHeight);
  if (v >= 3.0) in.Double(MarkerFontHeight);
  // Checked before the conversion, so a record that has already run short fails without showing
  // the font warning.
  if (!in) return false;
  if (v < 2.82) {
    ar.Services().Prompts().Warn(
        "This file is an old version and stored font sizes in percents.\nFonts sizes are now given in points. Font "
        "sizes will be adjusted");
    NumberFontHeight = 14.0, LabelFontHeight = 14.0, TitleFontHeight = 18.0, FooterFontHeight = 12.0;
  }
  // Has to follow the block above: for version 2.5 LabelFontHeight has just been set to 14 points,
  // and the marker font must not inherit the old percentage.
  if (v < 3.0) MarkerFontHeight = LabelFontHeight;
  if (v >= 2.1) {
    in.Double(IntraPanelSpacing);
    // Before 3.01 the spacing was stored in a unit 60 times larger: 0.5 becomes 30.
    if (v < 3.01) IntraPanelSpacing *= 60.0;
  }
  if (v >= 2.0) in.Int(ShowFooter).Text(FooterString);
  if (v >= 2.82) in.Int(ShowTitle).Double(GutterWidth);
  if (v >= 2.83) in.Int(DisplayGutter);
  if (v >= 2.87) in.Int(AltGutter);
  if (v >= 2.88) in.Int(EvenPage).Int(PageOrientation).Int(Proportional);
  if (v >= 2.91) in.Int(MaintainReadability);
  // Four integers follow Proportional either way. From 2.88 up to 2.91 all four are dropped; from
  // 2.91 the first has already been read as MaintainReadability, leaving three.
  if (v >= 2.88) {
    if (v < 2.91) in.Int(ignored);
    in.Int(ignored).Int(ignored).Int(ignored);
  }
  if (v >= 2.61) in.Int(SetSameYRange).Int(MajorTickDiv).Int(MinorTickDiv).Int(PanelShift).Int(RangeShift);
  if (v >= 2.61) in.Int(RangeShiftInc);
  if (v >= 2.91) in.Int(ignored).Int(PageUp);
  // From 3.0 the marker font and its height occur twice in the record, and this later pair
  // replaces the one read with the other fonts.
  if (v >= 3.0) in.Text(MarkerFont).Double(MarkerFontHeight);
  if (v >= 3.01) in.Double(PageMarginTop).Double(PageMarginBottom).Double(PageMarginLeft).Double(PageMarginRight);
  if (v >= 3.05) in.Double(VarMargin);
  return in.ok();
}

}  // namespace tavlin
