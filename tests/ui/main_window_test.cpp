// Construction and set-up of the main window: screen-dependent geometry,
// the eleven controls and the defaults.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <iterator>
#include <cstring>
#include <set>
#include <string>

#include "engine/tone_settings.h"
#include "platform/framework.h"
#include "tests/ui/ui_test_support.h"

namespace {

// The expected shift is checked against the real screen first, since both sizes below are built on
// it: it must be 4 exactly when the screen is wider than 800 pixels. At 4 the window is 580 + 16 =
// 596 wide and 340 + 12 = 352 high.
TEST(MainWindow, SizeFollowsTheScreenWidth) {
  LiveWindow w;
  const int shift = ExpectedShift();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) > 800, shift == 4);
  EXPECT_EQ(w->LayoutShift, shift);
  EXPECT_EQ(w->Attr.x, 30);
  EXPECT_EQ(w->Attr.y, 40);
  EXPECT_EQ(w->Attr.width, 580 + 4 * shift);
  EXPECT_EQ(w->Attr.height, 340 + 3 * shift);
  EXPECT_EQ(w->Attr.style, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
  EXPECT_STREQ(w->Caption(), "Orvanta");
}

TEST(MainWindow, ElevenControlsInCreationOrder) {
  LiveWindow w;
  const int shift = ExpectedShift();
  // The bars take the system's scroll bar height, so it is read here; a fixed number would hold
  // for one system only.
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  struct Row {
    const Control* control;
    int id, x, y, width, height;
    const char* text;  // nullptr: not a button
  };
  // The order of the rows matters: row i is compared with the window's i-th child, so a control
  // created earlier or later needs its row moved too. An empty text is still compared, as only
  // nullptr skips the button check.
  const Row rows[] = {
      {w->LengthBar, 501, 180, 80, 160, barHeight, nullptr},
      {w->LeftFreqBar, 502, 180, 120, 160, barHeight, nullptr},
      {w->RightFreqBar, 503, 180, 160, 160, barHeight, nullptr},
      {w->FileNameEdit, 301, 110, 40, 160, 24 + shift, nullptr},
      {w->MakeFileButton, 101, 20, 272, 100, 24, "Make File"},
      {w->ExitButton, 102, 140, 272, 100, 24, "Exit"},
      {w->InfoButton, 106, 260, 272, 100, 24, "Info"},
      {w->OutputModeButton, 103, 444, 10, 12, 18, ""},
      {w->SampleSizeButton, 104, 444, 102, 12, 18, ""},
      {w->SampleRateButton, 105, 444, 194, 12, 18, ""},
      {w->WaveShapeButton, 107, 351, 10, 12, 18, ""},
  };
  QWidget* main = WidgetOf(w->HWindow());
  QList<QWidget*> children;
  // children() can also return objects that are not widgets, and widgets without a handle; both
  // are left out, and the rest keep the order in which they were added.
  for (QObject* o : main->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child != nullptr && HandleOf(child) != 0) children.append(child);
  }
  // This has to stop the test, as the loop indexes children up to 10 and would read past the end
  // of a shorter list.
  ASSERT_EQ(children.size(), 11);
  for (int i = 0; i < 11; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(r.control->Id(), r.id);
    QWidget* widget = WidgetOf(r.control->HWindow());
    EXPECT_EQ(widget, children[i]);  // creation order is child order
    EXPECT_EQ(widget->geometry(), QRect(r.x, r.y, r.width, r.height));
    EXPECT_TRUE(IsWindowVisible(r.control->HWindow()));
    if (r.text != nullptr) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), QString(r.text));
    }
  }
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(w->FileNameEdit->HWindow()));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "anyname.wav");
  // Text length 78 is a buffer: the edit takes 77 bytes.
  edit->setText(QString(90, 'n'));
  EXPECT_EQ(edit->text(), QString(77, 'n'));
}

// The controls keep the system font and the classic style, as a classic
// window's do: whatever font or style sheet the desktop gives the toolkit,
// the window is the same to the pixel, from the smallest desktop font to
// the largest.
TEST(MainWindow, LooksTheSameWhateverTheDesktopSets) {
  LiveWindow w;
  QWidget* widget = WidgetOf(w->HWindow());
  // Taken before any font or style sheet is set, so every later picture is held against the
  // undisturbed window.
  const QImage plain = widget->grab().toImage();
  for (const char* name : kDesktopFonts) {
    QFont font;
    // A description that cannot be parsed gives no font to test with, and the comparison below
    // would then prove nothing about that entry.
    ASSERT_TRUE(font.fromString(name));
    // Lives for one pass of the loop, so it is gone before the next font's object is made.
    DesktopFont desktop(font);
    Settle();
    EXPECT_EQ(widget->grab().toImage(), plain) << name;
  }
  {
    // The loop's font objects are gone by now, so the style sheet is tried by itself.
    DesktopStyleSheet sheet;
    Settle();
    EXPECT_EQ(widget->grab().toImage(), plain) << "under a style sheet";
  }
}

TEST(MainWindow, DefaultsAfterSetUp) {
  LiveWindow w;
  EXPECT_STREQ(w->LengthText, "1.0 Sec");
  EXPECT_STREQ(w->LeftText, "440 Hz");
  EXPECT_STREQ(w->RightText, "1000 Hz");
  EXPECT_EQ(w->LengthBar->GetPosition(), 10);
  EXPECT_EQ(w->LeftFreqBar->GetPosition(), 440);
  EXPECT_EQ(w->RightFreqBar->GetPosition(), 1000);

  // Both arrays share one order, and i pairs them. The true ones are SineWave, Rate22050, Bits16
  // and Stereo, one for each choice the window offers. A flag added here needs its value at the
  // same place in expected and a larger loop count.
  const bool flags[] = {w->SquareWave, w->SineWave, w->Rate22050, w->Rate11025, w->Rate44100,
                        w->Bits8,      w->Bits16,   w->Mono,      w->Stereo};
  const bool expected[] = {false, true, true, false, false, false, true, false, true};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(flags[i], expected[i]) << i;

  EXPECT_EQ(w->Header.Channels, 2);
  EXPECT_EQ(w->Header.BitsPerSample, 16);
  EXPECT_EQ(w->Header.SampleRate, 22050u);
  // The length bar counts tenths of a second, so its position of 10 is a length of 1.
  EXPECT_EQ(w->LengthSecs, Real::FromInt(1));
  EXPECT_EQ(w->LeftFreq, 440);
  EXPECT_EQ(w->RightFreq, 1000);

  EXPECT_NE(w->WaveBitmap, 0);
  EXPECT_NE(w->SineBitmap, 0);
  EXPECT_NE(w->SquareBitmap, 0);
  EXPECT_FALSE(WidgetOf(w->HWindow())->windowIcon().isNull());
}

// The ranges of set-up: top and bottom reach them.
TEST(MainWindow, ScrollRanges) {
  LiveWindow w;
  struct Row {
    ScrollBar* bar;
    int min, max;
  };
  for (const Row& r : {Row{w->LengthBar, 1, 100}, Row{w->LeftFreqBar, 0, 10000},
                       Row{w->RightFreqBar, 0, 10000}}) {
    // No bar starts at either end of its range (10 in 1 to 100, 440 and 1000 in 0 to 10000), so a
    // command that moved nothing would be noticed.
    r.bar->Scroll(SB_TOP);
    EXPECT_EQ(r.bar->GetPosition(), r.min);
    r.bar->Scroll(SB_BOTTOM);
    EXPECT_EQ(r.bar->GetPosition(), r.max);
  }
}

// The settings shared with orvanta-cli: the window starts from their
// defaults, its bars span their ranges, and its small buttons step through
// their values.
TEST(MainWindow, StartsFromAndKeepsToTheSharedSettings) {
  LiveWindow w;
  // The values are given by position and must follow the member order of ToneSettings. The casts
  // are there because braces refuse a silent narrowing to 16 bits.
  const ToneSettings shown{w->Header.Channels, w->Header.BitsPerSample, w->Header.SampleRate,
                           w->LengthBar->GetPosition(),
                           static_cast<std::int16_t>(w->LeftFreqBar->GetPosition()),
                           static_cast<std::int16_t>(w->RightFreqBar->GetPosition()), w->SquareWave};
  EXPECT_TRUE(shown == ToneSettings{});
  EXPECT_EQ(w->LeftFreq, shown.Left);
  EXPECT_EQ(w->RightFreq, shown.Right);
  EXPECT_EQ(w->LengthSecs, Real::FromInt(shown.Tenths) / Real::FromInt(10));
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(w->FileNameEdit->HWindow()));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), DefaultFileName);

  // The start-up texts are the ones the bars' responses write, without
  // their leading blanks.
  const auto trimmed = [](const char* text) { return std::string(text + std::strspn(text, " ")); };
  // Copied into strings because the scrolls below make the bars write these same texts again;
  // pointers would show the new text on both sides.
  const std::string startTexts[] = {w->LengthText, w->LeftText, w->RightText};
  // SB_ENDSCROLL asks for no movement, so each response runs at the start-up position and its text
  // can be compared with the first one.
  w->LengthBar->Scroll(SB_ENDSCROLL);
  w->LeftFreqBar->Scroll(SB_ENDSCROLL);
  w->RightFreqBar->Scroll(SB_ENDSCROLL);
  // Only the rewritten text is trimmed, so a leading blank in a start-up text fails here.
  EXPECT_EQ(startTexts[0], trimmed(w->LengthText));
  EXPECT_EQ(startTexts[1], trimmed(w->LeftText));
  EXPECT_EQ(startTexts[2], trimmed(w->RightText));

  struct Range {
    ScrollBar* bar;
    int min, max;
  };
  for (const Range& r : {Range{w->LengthBar, MinTenths, MaxTenths}, Range{w->LeftFreqBar, MinFrequency, MaxFrequency},
                         Range{w->RightFreqBar, MinFrequency, MaxFrequency}}) {
    r.bar->Scroll(SB_TOP);
    EXPECT_EQ(r.bar->GetPosition(), r.min);
    r.bar->Scroll(SB_BOTTOM);
    EXPECT_EQ(r.bar->GetPosition(), r.max);
  }

  // Each button, pressed as often as it has values, shows every one of them.
  const auto visited = [&w](int id, int presses, auto value) {
    // A set drops repeats, so a button that shows one value twice leaves the result short. The
    // value is read after each press: from 22050 three presses give 44100, 11025 and 22050 again,
    // and the start value counts only because the last press comes back to it.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < presses; ++i) {
      Press(*w, id);
      seen.insert(value());
    }
    return seen;
  };
  // Made a set of the same type as the visited values, so the order in which a table lists them
  // does not matter.
  const auto listed = [](const auto& values) { return std::set<std::uint32_t>(std::begin(values), std::end(values)); };
  // The reader is passed as a function, not as a value, because it must look at the header anew
  // after each press.
  EXPECT_EQ(visited(IdOutputMode, int(std::size(ChannelCounts)), [&w] { return w->Header.Channels; }),
            listed(ChannelCounts));
  EXPECT_EQ(visited(IdSampleSize, int(std::size(SampleSizes)), [&w] { return w->Header.BitsPerSample; }),
            listed(SampleSizes));
  EXPECT_EQ(visited(IdSampleRate, int(std::size(SampleRates)), [&w] { return w->Header.SampleRate; }),
            listed(SampleRates));
}

}  // namespace
