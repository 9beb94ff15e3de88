/*
 * Checks the small platform services one by one: progress percentages, scripted and gathered
 * prompts, the settings store and the recording device context. They run without a window or a
 * user, with answers queued beforehand and calls read back from a log. The settings tests write
 * with one store and read with a second on the same path, so the values must pass through the
 * file. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/profile_store.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/recording_dc.h"
#include "tests/support/test_support.h"

namespace tavlin {
namespace {

TEST(ProgressPercent, WrapsPastTheUpperBoundAndSurvivesAnEmptyRange) {
  struct Case {
    int position, lower, upper, percent;
  };
  // The upper bound itself gives 100, and only positions past it wrap: 150 gives 50 and 200 gives
  // 0. An empty range such as 7 to 7 gives 0 rather than dividing by zero. Fractions are cut off,
  // so 60000 of 65535, about 91.55, gives 91.
  for (const Case& c : {Case{0, 0, 100, 0}, Case{37, 0, 100, 37}, Case{100, 0, 100, 100}, Case{150, 0, 100, 50},
                        Case{200, 0, 100, 0}, Case{5, 0, 10, 50}, Case{7, 7, 7, 0}, Case{60000, 0, 65535, 91}}) {
    EXPECT_EQ(ProgressPercent(c.position, c.lower, c.upper), c.percent) << c.position << " of " << c.upper;
  }
}

TEST(HeadlessProgress, CancelsOnlyAtTheCheckItWasToldAndSteps) {
  HeadlessProgress progress;
  progress.CancelAtCheck(3);
  progress.SetStep(5);
  // StepIt returns the position before the step, hence 0 first and 5 second.
  EXPECT_EQ(progress.StepIt(), 0);
  EXPECT_EQ(progress.StepIt(), 5);
  EXPECT_FALSE(progress.CheckCancel());
  EXPECT_FALSE(progress.CheckCancel());
  // Cancels at the third check only. The fourth is false again, so a caller has to act on the
  // answer when it gets it.
  EXPECT_TRUE(progress.CheckCancel());
  EXPECT_FALSE(progress.CheckCancel());
}

TEST(ScriptedPrompter, AnswersFromItsQueueThenWithTheFirstButton) {
  ScriptedPrompter prompts;
  prompts.QueueAnswer(PromptAnswer::No);
  // Uses up the one queued answer. The next question finds the queue empty and gets the first
  // button, which is yes.
  EXPECT_FALSE(prompts.AskYesNo("Cancel data read?"));
  EXPECT_TRUE(prompts.AskYesNo("Run stored programs?"));
  prompts.Inform("Done.");
  EXPECT_EQ(prompts.texts(), (std::vector<std::string>{"Cancel data read?", "Run stored programs?", "Done."}));
  // Index 2 is the Inform call: messages and questions are recorded in one list, in the order they
  // came.
  EXPECT_EQ(prompts.asked()[2].buttons, PromptButtons::Ok);
}

TEST(IniProfileStore, RoundTripsIntsStringsAndDoublesThroughTheFile) {
  test::TempDir dir;
  const std::string path = (dir / "settings.ini").string();
  {
    // The inner scope ends this store before the second one opens the same path.
    IniProfileStore store(path);
    store.SetInt("Settings", "PageUp", 2);
    // The value holds an equals sign and a semicolon, so only the first equals sign of a line may
    // separate, and a semicolon in a value may not start a comment.
    store.SetString("Ascii", "Delimiter", "a=b;c");
    // The sum is 0.30000000000000004, not 0.3, so the exact comparison below holds only if the
    // file keeps enough digits, up to 17.
    store.SetDouble("FFT", "Overlap", 0.1 + 0.2);
    std::string error;
    ASSERT_TRUE(store.Flush(&error)) << error;
  }
  IniProfileStore store(path);
  EXPECT_EQ(store.GetInt("Settings", "PageUp", 0), 2);
  EXPECT_EQ(store.GetString("Ascii", "Delimiter", ""), "a=b;c");
  EXPECT_EQ(store.GetDouble("FFT", "Overlap", 0), 0.1 + 0.2);
  EXPECT_EQ(store.GetInt("Settings", "Missing", -7), -7);
  EXPECT_EQ(store.GetInt("Ascii", "Delimiter", 9), 9);  // not a number: the fallback
  EXPECT_FALSE(store.Contains("Settings", "Missing"));
}

// Line breaks, backslashes and equals signs anywhere come back as they were, and a value
// cannot write a key or a section of its own.
TEST(IniProfileStore, LineBreaksInValuesCannotWriteKeys) {
  test::TempDir dir;
  const std::string path = (dir / "settings.ini").string();
  // Written raw, this would end its own line and add a key and a whole section to the file.
  const std::string injected = "x\nInjected=1\r\n[Other]\nKey=2";
  {
    IniProfileStore store(path);
    store.SetString("Recent", "File1", injected);
    // Contains a backslash followed by n and ends in a backslash. Backslashes must therefore be
    // escaped too, or reading would turn part of the path into a line break.
    store.SetString("Recent", "Path", "C:\\new\\data\\");
    // Section and key names need the same care as values: an equals sign in the key must not be
    // taken for the separator.
    store.SetString("Odd=Section\n", "key=with\\=equals", "v");
    std::string error;
    ASSERT_TRUE(store.Flush(&error)) << error;
  }
  const std::string text = test::ReadFileBytes(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;  // two sections, three keys, one gap
  IniProfileStore store(path);
  EXPECT_EQ(store.GetString("Recent", "File1", ""), injected);
  EXPECT_EQ(store.GetString("Recent", "Path", ""), "C:\\new\\data\\");
  EXPECT_EQ(store.GetString("Odd=Section\n", "key=with\\=equals", ""), "v");
  EXPECT_FALSE(store.Contains("Recent", "Injected"));
  EXPECT_FALSE(store.Contains("Other", "Key"));
}

TEST(IniProfileStore, ReportsAFileThatCannotBeWritten) {
  IniProfileStore store("/nonexistent-folder/settings.ini");
  // Setting a value reports nothing here. The failure comes from Flush, and its message names the
  // path.
  store.SetInt("Settings", "A", 1);
  std::string error;
  EXPECT_FALSE(store.Flush(&error));
  EXPECT_NE(error.find("/nonexistent-folder/settings.ini"), std::string::npos);
}

TEST(RecordingDC, LogsCallsAndRestoresSavedState) {
  RecordingDC dc;
  const int level = dc.SaveDC();
  // Selecting returns the previous pen, which shows that a new context starts with the stock black
  // one.
  const Pen old = dc.SelectPen(Pen{PS_DASH | PS_GEOMETRIC | PS_ENDCAP_SQUARE, 3, MakeRGB(255, 0, 0)});
  EXPECT_EQ(old, Pen::Stock(BLACK_PEN));
  dc.SetBkMode(TRANSPARENT);
  dc.MoveTo({1, 2});
  dc.LineTo({10, 2});
  dc.SelectFont(Font{.height = -12, .escapement = 900, .weight = FW_BOLD, .faceName = "Times New Roman"});
  dc.TextOut({5, 5}, "B\xC2\xB5");
  // The text is three bytes but two characters, and each counts as 7 wide, so the extent is 14.
  EXPECT_EQ(dc.GetTextExtent("B\xC2\xB5").cx, 2 * 7);
  EXPECT_TRUE(dc.RestoreDC(level));
  EXPECT_EQ(dc.CurrentPen(), Pen::Stock(BLACK_PEN));
  EXPECT_EQ(dc.State().bkMode, OPAQUE);
  EXPECT_EQ(dc.State().position, (Point{0, 0}));  // the position is part of the saved state
  // The first restore used up the saved level, so the same number is no longer valid.
  EXPECT_FALSE(dc.RestoreDC(level));
  // The refused restore and the text measurement leave no line in the log. The style 0x010101
  // combines geometric, square cap and dash, and red is the low byte of the colour.
  EXPECT_EQ(dc.Text(),
            "SaveDC\n"
            "SelectPen style=0x010101 width=3 color=0x0000FF\n"
            "SetBkMode TRANSPARENT\n"
            "MoveTo 1,2\n"
            "LineTo 10,2\n"
            "SelectFont \"Times New Roman\" height=-12 escapement=900 weight=700\n"
            "TextOut 5,5 \"B\xC2\xB5\"\n"
            "RestoreDC 1\n");
}

TEST(RecordingDC, RestoresRelativeLevelsAndClipBoxes) {
  RecordingDC dc(DeviceCaps{.horzRes = 100, .vertRes = 50});
  dc.SaveDC();
  dc.IntersectClipRect({10, 10, 90, 40});
  dc.SaveDC();
  dc.IntersectClipRect({0, 0, 50, 50});
  // Clips only ever narrow: 10,10,90,40 cut with 0,0,50,50 leaves 10,10,50,40.
  EXPECT_EQ(dc.GetClipBox(), (Rect{10, 10, 50, 40}));
  // A level of -1 undoes the most recent save. Two saves allow two such calls, and the third below
  // has nothing left to restore.
  EXPECT_TRUE(dc.RestoreDC(-1));
  EXPECT_EQ(dc.GetClipBox(), (Rect{10, 10, 90, 40}));
  EXPECT_TRUE(dc.RestoreDC(-1));
  EXPECT_EQ(dc.GetClipBox(), (Rect{0, 0, 100, 50}));
  EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(Prompts, AGathererPassesAFewMessagesAndQuestionsAndSumsUpTheRest) {
  struct Case {
    int messages;
    std::vector<std::string> expected;
  };
  // The first three messages pass at once and the question does not count among them. The rest are
  // held back and summed up, so 1002 messages leave 999 and 10003 leave 10,000.
  const Case cases[] = {
      {2, {"m1", "Go on?", "m2"}},
      {4, {"m1", "Go on?", "m2", "m3", "m4"}},  // one held back is shown itself
      {1002, {"m1", "Go on?", "m2", "m3", "... and 999 more lines could not be read."}},
      {10003, {"m1", "Go on?", "m2", "m3", "... and 10,000 more lines could not be read."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    ScriptedPrompter target;
    {
      // The summary reaches the target when this object is destroyed, so the texts are compared
      // only after the scope ends, and the target has to outlive it.
      GatheringPrompter gathering(target);
      for (int k = 1; k <= c.messages; ++k) {
        gathering.Warn("m" + std::to_string(k));
        if (k == 1) {
          EXPECT_TRUE(gathering.AskYesNo("Go on?"));
        }
      }
    }
    EXPECT_EQ(target.texts(), c.expected);
  }
  EXPECT_EQ(CountWithSeparators(0), "0");
  EXPECT_EQ(CountWithSeparators(1234567), "1,234,567");
}

}  // namespace
}  // namespace tavlin
