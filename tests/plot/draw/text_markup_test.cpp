#include "plot/draw/text_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recording_dc.h"
#include "plot/draw/plot_text.h"

namespace tavlin {
namespace {

// The recording context measures each character 0.6 x the font height wide: with a
// 20-unit font every character is 12 wide.
RecordingDC MarkupDC(int escapement = 0) {
  RecordingDC dc;
  Font font;
  font.height = -20;
  font.escapement = font.orientation = escapement;
  font.faceName = "Serif";
  dc.SelectFont(font);
  dc.Clear();
  return dc;
}

std::vector<std::string> Lines(const RecordingDC& dc, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& line : dc.lines()) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

TEST(TextMarkup, DrawsCharactersAtTheirPlaces) {
  const struct {
    const char* text;
    std::vector<std::string> drawn;
  } cases[] = {
      {"B\\U2\\Rx", {"TextOut 0,0 \"B\"", "TextOut 12,-10 \"2\"", "TextOut 24,0 \"x\""}},
      {"a\\Db", {"TextOut 0,0 \"a\"", "TextOut 12,10 \"b\""}},
      {"\\Gabg", {"TextOut 0,0 \"α\"", "TextOut 12,0 \"β\"", "TextOut 24,0 \"η\""}},
      {"\\GA1", {"TextOut 0,0 \"Α\"", "TextOut 12,0 \"1\""}},
      {"\\SW\\Oq", {"TextOut 0,0 \"Ω\"", "TextOut 12,0 \"q\""}},
      {"\\Ag\\wi", {"TextOut 0,0 \"→\"", "TextOut 12,0 \"↓\""}},
      {"5\\\\3", {"TextOut 0,0 \"5\"", "TextOut 12,0 \"\\\"", "TextOut 24,0 \"3\""}},
      {"a\\Nb", {"TextOut 0,0 \"a\"", "TextOut 0,20 \"b\""}},
      {"x\\Py", {"TextOut 0,0 \"x\"", "TextOut 0,0 \"y\""}},
      {"\\Hxy", {"TextOut 0,0 \"y\""}},  // the non-digit after \H is taken without effect
      {"ab\\", {"TextOut 0,0 \"a\"", "TextOut 12,0 \"b\""}},
      {"\\Qz", {"TextOut 0,0 \"z\""}},  // unknown codes are ignored
  };
  for (const auto& c : cases) {
    RecordingDC dc = MarkupDC();
    DrawRichText(dc, 0, 0, c.text, false);
    EXPECT_EQ(Lines(dc, "TextOut"), c.drawn) << c.text;
  }
}

// The Greek face takes each letter to a byte code by its rule and shows the letter of the
// face's Greek alphabet (capital and small in pairs from code 33, the WordPerfect order)
// at that code; everything but letters passes through.
TEST(TextMarkup, GreekFaceFollowsTheByteCodeOfEachLetter) {
  const std::u32string layout = U"ΑαΒβΒϐΓγΔδΕεΖζΗηΘθΙιΚκΛλΜμΝνΞξΟοΠπΡρΣσΣςΤτΥυΦφΧχΨψΩωΆάΈέ";
  for (char32_t c = U'A'; c <= U'z'; ++c) {
    if (c > U'Z' && c < U'a') continue;
    const int upper = static_cast<int>(c >= U'a' ? c - 32 : c);
    int code = ((upper < 'C' ? 159 : 161) + 2 * upper) % 256;
    if (upper >= 'U') code += 2;
    if (c >= U'a') code += 1;
    EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kGreek, c), layout.at(static_cast<size_t>(code - 33)))
        << static_cast<char>(c);
  }
  for (const char32_t c : {U'1', U' ', U'.', U'-', U'é'}) EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kGreek, c), c);
  // The symbol face keeps its own layout: g is gamma there, j the open phi.
  EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kSymbol, U'g'), U'γ');
  EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kSymbol, U'j'), U'ϕ');
  EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kSymbol, U'$'), U'∃');
  EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kArrows, U'h'), U'↑');
  EXPECT_EQ(TranslateMarkupCharacter(MarkupFace::kStart, U'g'), U'g');
}

TEST(TextMarkup, RotatedTextRunsUpwards) {
  RecordingDC dc = MarkupDC(900);
  DrawRichText(dc, 100, 100, "ab\\Uc\\Nd", false);
  EXPECT_EQ(Lines(dc, "TextOut"), (std::vector<std::string>{"TextOut 100,100 \"a\"", "TextOut 100,88 \"b\"",
                                                            "TextOut 90,76 \"c\"", "TextOut 110,100 \"d\""}));
}

TEST(TextMarkup, SizeBoldAndColourCodes) {
  RecordingDC dc = MarkupDC();
  DrawRichText(dc, 0, 0, "\\H12B\\R\\bs\\cRr", false);
  EXPECT_EQ(
      Lines(dc, "SelectFont"),
      (std::vector<std::string>{"SelectFont \"Serif\" height=-24", "SelectFont \"Serif\" height=-20",
                                "SelectFont \"Serif\" height=-20 weight=700", "SelectFont \"Serif\" height=-20"}));
  EXPECT_EQ(Lines(dc, "SetTextColor"), (std::vector<std::string>{"SetTextColor 0x0000FF", "SetTextColor 0x000000"}));
  RecordingDC mono = MarkupDC();
  DrawRichText(mono, 0, 0, "\\cRr", true);
  EXPECT_EQ(Lines(mono, "SetTextColor"), (std::vector<std::string>{"SetTextColor 0x000000"}));
}

TEST(TextMarkup, Measure) {
  const struct {
    const char* text;
    Size size;
  } cases[] = {
      {"Line 1\\NLine 2", {72, 40}},
      {"ab\\", {24, 20}},
      {"x\\Py", {12, 20}},
      {"a\\Db", {24, 26}},  // lowered by the width of A less half of it
      {"", {0, 0}},
  };
  for (const auto& c : cases) {
    RecordingDC dc = MarkupDC();
    EXPECT_EQ(MeasureRichText(dc, c.text), c.size) << c.text;
    EXPECT_EQ(dc.CurrentFont().height, -20);
  }
}

// A text cut short to a length keeps whole characters and whole markup codes before its
// "...": 72 units hold six characters of 12.
TEST(TextMarkup, ElidedTextsCutBetweenCharacters) {
  const struct {
    const char* text;
    const char* elided;
  } cases[] = {
      {"abcdef", "abcdef"},          {"abcdefg", "abc..."},
      {"\\cRabcdefg", "\\cRabc..."}, {"ab\\cRcdefg", "ab\\cRc..."},
      {"a\\\\bcdefg", "a\\\\b..."},  {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9..."},
  };
  for (const auto& c : cases) {
    RecordingDC dc = MarkupDC();
    EXPECT_EQ(ElideRichText(dc, c.text, 72), c.elided) << c.text;
  }
  RecordingDC dc = MarkupDC();
  EXPECT_EQ(ElideRichText(dc, "abcdef", 20), "...");
}

}  // namespace
}  // namespace tavlin
