// The seven responses: settings, texts, header values, immediate drawing
// and the handles they get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/live_handles.h"
#include "tests/ui/ui_test_support.h"

namespace {

constexpr COLORREF Panel = 0x00C0C0C0;

enum class Bar { Length, Left, Right };

ScrollBar* BarOf(ToneWindow& w, Bar bar) {
  return bar == Bar::Length ? w.LengthBar : bar == Bar::Left ? w.LeftFreqBar : w.RightFreqBar;
}

// A row sets the bar to start, sends action and expects a position in the bar's own units: tenths
// of a second for Length, hertz for the other two. So position 57 goes with 5.7 Sec.
struct ScrollCase {
  Bar bar;
  int start;
  int action;
  int thumb;
  int expected;
  const char* text;
};

// Each action is followed by the end-of-scroll notification, as from the
// system.
const ScrollCase scrollCases[] = {
    {Bar::Length, 1, SB_LINEUP, 0, 1, "  0.1 Sec"},
    {Bar::Length, 10, SB_LINEDOWN, 0, 11, "  1.1 Sec"},
    {Bar::Length, 100, SB_LINEDOWN, 0, 100, " 10.0 Sec"},
    {Bar::Length, 5, SB_PAGEUP, 0, 1, "  0.1 Sec"},
    {Bar::Length, 95, SB_PAGEDOWN, 0, 100, " 10.0 Sec"},
    {Bar::Length, 50, SB_TOP, 0, 1, "  0.1 Sec"},
    {Bar::Length, 50, SB_BOTTOM, 0, 100, " 10.0 Sec"},
    {Bar::Length, 10, SB_THUMBTRACK, 57, 57, "  5.7 Sec"},
    {Bar::Length, 10, SB_ENDSCROLL, 0, 10, "  1.0 Sec"},
    {Bar::Left, 440, SB_PAGEDOWN, 0, 450, "   450 Hz"},
    {Bar::Left, 440, SB_PAGEUP, 0, 430, "   430 Hz"},
    {Bar::Left, 9995, SB_PAGEDOWN, 0, 10000, " 10000 Hz"},
    {Bar::Left, 0, SB_LINEUP, 0, 0, "     0 Hz"},
    {Bar::Left, 440, SB_TOP, 0, 0, "     0 Hz"},
    {Bar::Left, 440, SB_THUMBPOSITION, 1234, 1234, "  1234 Hz"},
    {Bar::Right, 1000, SB_LINEUP, 0, 999, "   999 Hz"},
    {Bar::Right, 5, SB_PAGEUP, 0, 0, "     0 Hz"},
    {Bar::Right, 10000, SB_LINEDOWN, 0, 10000, " 10000 Hz"},
    {Bar::Right, 1000, SB_BOTTOM, 0, 10000, " 10000 Hz"},
    {Bar::Right, 1000, SB_ENDSCROLL, 0, 1000, "  1000 Hz"},
};

class ScrollActions : public testing::TestWithParam<ScrollCase> {};

// Every row gets a new window, so no position carries over. A page moves the left bar by 10, as
// 440 to 450 shows; from 9995 that would give 10005, but position, setting and text must all stop
// at 10000.
TEST_P(ScrollActions, MoveClampStoreAndWriteTheText) {
  const ScrollCase& c = GetParam();
  LiveWindow w;
  ScrollBar* bar = BarOf(*w, c.bar);
  bar->SetPosition(c.start);
  bar->Scroll(c.action, c.thumb);
  // Ending the scroll must leave the position alone: a row whose action is SB_ENDSCROLL sends it
  // twice and still expects its start.
  bar->Scroll(SB_ENDSCROLL);
  EXPECT_EQ(bar->GetPosition(), c.expected);
  switch (c.bar) {
    case Bar::Length:
      EXPECT_STREQ(w->LengthText, c.text);
      EXPECT_NEAR(w->LengthSecs.ToDouble(), c.expected / 10.0, 1e-9);  // a 40-bit Real
      break;
    case Bar::Left:
      EXPECT_STREQ(w->LeftText, c.text);
      EXPECT_EQ(w->LeftFreq, c.expected);
      break;
    case Bar::Right:
      EXPECT_STREQ(w->RightText, c.text);
      EXPECT_EQ(w->RightFreq, c.expected);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EachBar, ScrollActions, testing::ValuesIn(scrollCases));

// A value text drawn over a wider one repaints only its own cells: left of
// them stays whatever the wider text left there. Everything else the
// response drew must be what Paint draws.
void ExpectSameAsRepaint(const QImage& immediate, const QImage& repainted) {
  // The loops index both images by one size, so a mismatch must end the comparison here; the
  // calling test goes on.
  ASSERT_EQ(immediate.size(), repainted.size());
  int differing = 0;
  for (int y = 0; y < immediate.height(); ++y) {
    for (int x = 0; x < immediate.width(); ++x) {
      const COLORREF now = PixelAt(immediate, x, y);
      const COLORREF later = PixelAt(repainted, x, y);
      if (now == later) continue;
      // The three value texts end at x 164 and start at rows 80, 120 and 160. A difference at
      // 100,85 is accepted as leftover, one at 164,85 is not.
      const bool leftover = x >= 60 && x < 164 &&
                            ((y >= 80 && y < 100) || (y >= 120 && y < 140) || (y >= 160 && y < 180));
      EXPECT_TRUE(leftover) << "pixel " << x << "," << y;
      // Accepted leftovers do not count; the sixth real difference ends the scan, so that one
      // wrong area does not flood the log.
      if (!leftover && ++differing > 5) return;
    }
  }
}

struct Step {
  const char* name;
  void (*act)(ToneWindow&);
};

// The steps share one window and run in this order, so a name tells the state reached: the first
// press of IdOutputMode gives mono, the second brings stereo back.
const Step steps[] = {
    {"length line", [](ToneWindow& w) { w.LengthBar->Scroll(SB_LINEDOWN); }},
    {"length to 1", [](ToneWindow& w) { w.LengthBar->Scroll(SB_TOP); }},
    {"left to 10000", [](ToneWindow& w) { w.LeftFreqBar->Scroll(SB_BOTTOM); }},
    {"left to 0", [](ToneWindow& w) { w.LeftFreqBar->Scroll(SB_TOP); }},
    {"right page", [](ToneWindow& w) { w.RightFreqBar->Scroll(SB_PAGEDOWN); }},
    {"right to 1", [](ToneWindow& w) { w.RightFreqBar->Scroll(SB_THUMBTRACK, 1); }},
    {"mono", [](ToneWindow& w) { Press(w, IdOutputMode); }},
    {"stereo", [](ToneWindow& w) { Press(w, IdOutputMode); }},
    {"8 bit", [](ToneWindow& w) { Press(w, IdSampleSize); }},
    {"16 bit", [](ToneWindow& w) { Press(w, IdSampleSize); }},
    {"44100", [](ToneWindow& w) { Press(w, IdSampleRate); }},
    {"11025", [](ToneWindow& w) { Press(w, IdSampleRate); }},
    {"22050", [](ToneWindow& w) { Press(w, IdSampleRate); }},
    {"square", [](ToneWindow& w) { Press(w, IdWaveShape); }},
    {"sine", [](ToneWindow& w) { Press(w, IdWaveShape); }},
};

TEST(Responses, DrawNowWhatALaterRepaintShowsAndReleaseAll) {
  LiveWindow w;
  // Starts from a full paint, so that later differences come from a step. The repaint that ends
  // each step clears its leftovers for the next one.
  Repainted(*w);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const int handles = LiveHandles();
    s.act(*w);
    EXPECT_EQ(LiveHandles(), handles);
    // Taken in its own statement: as two arguments of one call, the repaint could run first and
    // the immediate drawing would be gone.
    const QImage immediate = Surface(*w);
    ExpectSameAsRepaint(immediate, Repainted(*w));
  }
}

TEST(Responses, MonoHidesTheRightBarAndKeepsRightFreq) {
  LiveWindow w;
  w->RightFreqBar->Scroll(SB_THUMBPOSITION, 777);
  Press(*w, IdOutputMode);
  EXPECT_TRUE(w->Mono);
  EXPECT_FALSE(w->Stereo);
  EXPECT_EQ(w->Header.Channels, 1);
  EXPECT_FALSE(IsWindowVisible(w->RightFreqBar->HWindow()));
  EXPECT_EQ(w->RightFreq, 777);
  EXPECT_STREQ(w->RightText, "   777 Hz");
  Press(*w, IdOutputMode);
  EXPECT_TRUE(w->Stereo);
  EXPECT_EQ(w->Header.Channels, 2);
  EXPECT_TRUE(IsWindowVisible(w->RightFreqBar->HWindow()));
  EXPECT_EQ(w->RightFreq, 777);
  EXPECT_EQ(w->RightFreqBar->GetPosition(), 777);
}

TEST(Responses, SampleRateCycles) {
  LiveWindow w;
  struct Expect {
    std::uint32_t rate;
    bool r11025, r22050, r44100;
  };
  // The presses go on in one window, so the order of the rows matters: the rate wraps from 44100
  // to 11025, then reaches 22050.
  for (const Expect& e : {Expect{44100, false, false, true}, Expect{11025, true, false, false},
                          Expect{22050, false, true, false}}) {
    Press(*w, IdSampleRate);
    EXPECT_EQ(w->Header.SampleRate, e.rate);
    EXPECT_EQ(w->Rate11025, e.r11025);
    EXPECT_EQ(w->Rate22050, e.r22050);
    EXPECT_EQ(w->Rate44100, e.r44100);
  }
}

struct Flags {
  // An array lets the defaulted comparison go through all nine flags element by element; FlagsOf
  // fixes their order.
  bool v[9];
  bool operator==(const Flags&) const = default;
};
Flags FlagsOf(const ToneWindow& w) {
  return {{w.Rate11025, w.Rate22050, w.Rate44100, w.SquareWave, w.SineWave, w.Bits8, w.Bits16,
           w.Mono, w.Stereo}};
}

TEST(Responses, AFullCycleRestoresStateHeaderAndPicture) {
  struct Cycle {
    int id;
    int presses;
  };
  for (const Cycle& c : {Cycle{IdOutputMode, 2}, Cycle{IdSampleSize, 2}, Cycle{IdWaveShape, 2},
                         Cycle{IdSampleRate, 3}}) {
    SCOPED_TRACE(c.id);
    LiveWindow w;
    const QImage before = Repainted(*w);
    const Flags flags = FlagsOf(*w);
    WaveHeader header = w->Header;
    Press(*w, c.id);
    // Without this check a button that does nothing would pass all the comparisons below.
    EXPECT_FALSE(FlagsOf(*w) == flags);
    // One press is already made, so the rate's cycle of 3 needs two more and the others one.
    for (int i = 1; i < c.presses; ++i) Press(*w, c.id);
    EXPECT_TRUE(FlagsOf(*w) == flags);
    // Compares bytes, so a header field changed and not put back fails even if no flag shows it.
    EXPECT_EQ(std::memcmp(&header, &w->Header, sizeof(WaveHeader)), 0);
    // No repaint is asked for: what the presses drew at once must equal the full paint taken
    // before them.
    EXPECT_EQ(Surface(*w), before);
  }
}

TEST(Responses, SampleSizeWritesTheHeader) {
  LiveWindow w;
  Press(*w, IdSampleSize);
  EXPECT_TRUE(w->Bits8);
  EXPECT_FALSE(w->Bits16);
  EXPECT_EQ(w->Header.BitsPerSample, 8);
  Press(*w, IdWaveShape);
  EXPECT_TRUE(w->SquareWave);
  EXPECT_FALSE(w->SineWave);
}

}  // namespace
