/*
 * Checks a scroll bar and an edit field both from the program's side and from the user's, through
 * the Qt widgets behind them. Scrolling goes through the bar's response, which records code and
 * position in one list; the tests clear that list before each gesture and compare it afterwards.
 * The edit tests type, commit and set text, then read it back as UTF-8, with limits counted in
 * bytes and characters kept whole. The fixture builds a new window for each test, so no position
 * or text carries over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "test_support.h"

namespace {

QString U(const char16_t* text) { return QString::fromUtf16(text); }

class ControlWindow : public TestWindow {
 public:
  ControlWindow() {
    bar = new ScrollBar(this, 502, 10, 10, 160, 0);
    edit = new Edit(this, 301, "anyname.wav", 10, 40, 160, 24, 8);
    BindResponse(502, [this](const Message& m) {
      EXPECT_EQ(m.id, 502);
      // The thumb has moved before the response runs.
      EXPECT_EQ(m.position, bar->GetPosition());
      // Messages are kept in order of arrival, so the tests can check the sequence as well as the
      // positions.
      got.push_back({m.code, m.position});
    });
  }
  ScrollBar* bar;
  Edit* edit;
  std::vector<std::pair<int, int>> got;

 protected:
  void SetupWindow() override {
    bar->SetRange(0, 10000);
    bar->SetPosition(440);
  }
};

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new ControlWindow;
    ASSERT_TRUE(window->Create());
    window->Show(SW_SHOWNORMAL);
    Settle();
    // The casts give null if the control is not backed by the expected Qt widget, and the
    // assertion below then stops the test before it uses them.
    bar = qobject_cast<QScrollBar*>(WidgetOf(window->bar->HWindow()));
    edit = qobject_cast<QLineEdit*>(WidgetOf(window->edit->HWindow()));
    ASSERT_TRUE(bar && edit);
  }
  void TearDown() override {
    delete window;
    Settle();
  }
  QRect Part(QStyle::SubControl part) { return ScrollBarPart(window->bar->HWindow(), part); }
  ControlWindow* window = nullptr;
  QScrollBar* bar = nullptr;
  QLineEdit* edit = nullptr;
};

struct ScrollCase {
  int start, action, thumb, expected;
};

// Steps are 1 and pages 10, held to the range 0 to 10000: a page down from 9995 would be 10005 and
// stops at 10000. The thumb value counts only for the two thumb actions, so SB_ENDSCROLL with 5
// leaves 440 alone. A move that is blocked, such as a line up from 0, still sends its one message.
TEST_F(Controls, ScrollActionsMoveTheThumbThenNotify) {
  const ScrollCase cases[] = {
      {440, SB_LINEDOWN, 0, 441},     {440, SB_LINEUP, 0, 439},   {440, SB_PAGEDOWN, 0, 450},
      {440, SB_PAGEUP, 0, 430},       {9995, SB_PAGEDOWN, 0, 10000}, {0, SB_LINEUP, 0, 0},
      {440, SB_THUMBTRACK, 777, 777}, {440, SB_THUMBPOSITION, 20000, 10000},
      {440, SB_TOP, 0, 0},            {440, SB_BOTTOM, 0, 10000}, {440, SB_ENDSCROLL, 5, 440},
  };
  for (const ScrollCase& c : cases) {
    window->bar->SetPosition(c.start);
    window->got.clear();
    window->bar->Scroll(c.action, c.thumb);
    ASSERT_EQ(window->got.size(), 1u);
    EXPECT_EQ(window->got[0], std::make_pair(c.action, c.expected)) << c.start << " " << c.action;
  }
}

TEST_F(Controls, StandardHeightAndSteps) {
  EXPECT_EQ(bar->height(), 17);
  EXPECT_EQ(bar->singleStep(), 1);
  EXPECT_EQ(bar->pageStep(), 10);
}

using Got = std::vector<std::pair<int, int>>;

// The gestures build on each other until the drag: the arrow goes from 440 to 441, the page to
// 451, Left to 450 and End to 10000.
TEST_F(Controls, MouseAndKeysEndEachGestureWithEndScroll) {
  QRect addLine = Part(QStyle::SC_ScrollBarAddLine);
  QTest::mouseClick(bar, Qt::LeftButton, {}, addLine.center());
  EXPECT_EQ(window->got, (Got{{SB_LINEDOWN, 441}, {SB_ENDSCROLL, 441}}));

  window->got.clear();
  QRect addPage = Part(QStyle::SC_ScrollBarAddPage);
  QTest::mouseClick(bar, Qt::LeftButton, {}, addPage.center());
  EXPECT_EQ(window->got, (Got{{SB_PAGEDOWN, 451}, {SB_ENDSCROLL, 451}}));

  window->got.clear();
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Left);
  QTest::keyClick(bar, Qt::Key_End);
  EXPECT_EQ(window->got,
            (Got{{SB_LINEUP, 450}, {SB_ENDSCROLL, 450}, {SB_BOTTOM, 10000}, {SB_ENDSCROLL, 10000}}));

  window->got.clear();
  window->bar->SetPosition(5000);
  QRect thumb = Part(QStyle::SC_ScrollBarSlider);
  QPoint from = thumb.center();
  QTest::mousePress(bar, Qt::LeftButton, {}, from);
  QTest::mouseMove(bar, from - QPoint(20, 0));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, from - QPoint(20, 0));
  // How many track messages a drag gives is left open; there must be at least one, followed by
  // SB_THUMBPOSITION and SB_ENDSCROLL. The final position depends on the bar's pixels, so it is
  // taken from the last message and only has to lie below 5000.
  ASSERT_GE(window->got.size(), 3u);
  int dragged = window->got.back().second;
  EXPECT_LT(dragged, 5000);
  for (std::size_t i = 0; i + 2 < window->got.size(); ++i) {
    EXPECT_EQ(window->got[i].first, SB_THUMBTRACK);
  }
  EXPECT_EQ(window->got[window->got.size() - 2], std::make_pair(SB_THUMBPOSITION, dragged));
  EXPECT_EQ(window->got.back(), std::make_pair(SB_ENDSCROLL, dragged));
}

TEST_F(Controls, EditLimitsTypingToItsBytes) {
  // Text length 8 is a buffer: seven bytes.
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "abcdefghij");
  EXPECT_EQ(edit->text(), "abcdefg");

  // Any script; a character that does not fit whole is refused, and a
  // smaller one after it still goes in.
  const struct {
    std::vector<QString> typed;
    QString shown;
    const char* bytes;
  } cases[] = {
      {{U(u"\u00E9"), U(u"\u20AC"), U(u"\u0100"), U(u"x")}, U(u"\u00E9\u20AC\u0100"), "\xC3\xA9\xE2\x82\xAC\xC4\x80"},
      {{U(u"\u0442"), U(u"\u0435"), U(u"\u0441"), U(u"\u0442"), U(u"x")}, U(u"\u0442\u0435\u0441x"), "\xD1\x82\xD0\xB5\xD1\x81x"},
      {{U(u"ab"), U(u"\U0001F3B5"), U(u"\U0001F3B5"), U(u"c")}, U(u"ab\U0001F3B5c"), "ab\xF0\x9F\x8E\xB5" "c"},
      {{U(u"abcde"), U(u"\u4E2D"), U(u"\u00E9")}, U(u"abcde\u00E9"), "abcde\xC3\xA9"},
      {{U(u"\x0080"), U(u"\x009B"), U(u"\x007F"), U(u"\u0142")}, U(u"\u0142"), "\xC5\x82"},
      // An accent typed after its letter that does not fit is refused; the
      // letter stays.
      {{U(u"abcde"), U(u"e"), U(u"\u0301"), U(u"x")}, U(u"abcdeex"), "abcdeex"},
      {{U(u"abcd"), U(u"e"), U(u"\u0301"), U(u"x")}, U(u"abcde\u0301"), "abcde\xCC\x81"},
  };
  // Seven bytes are the limit. In the first case 2 + 3 + 2 fill it and the x is refused; in the
  // second a fourth two-byte letter would make 8, but the one-byte x still fits. Control
  // characters are refused whatever room is left.
  for (const auto& c : cases) {
    edit->clear();
    for (const QString& typed : c.typed) {
      // Sends the text itself with the key event, so characters without a key code of their own
      // can be typed.
      QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key_unknown, typed, Qt::NoModifier);
    }
    EXPECT_EQ(edit->text(), c.shown);
    char buffer[80];
    EXPECT_EQ(window->edit->GetText(buffer, sizeof buffer), int(std::strlen(c.bytes)));
    EXPECT_STREQ(buffer, c.bytes);
  }

  // An input method's commit keeps its whole characters that fit.
  const struct {
    QString commit;
    QString shown;
  } commits[] = {
      {U(u"xe\u0301"), U(u"abcdex")},
      {U(u"\U0001F1E9\U0001F1EA"), U(u"abcde")},
      {U(u"\u00E9\u00E9"), U(u"abcde\u00E9")},
  };
  // Five bytes are taken, so two are left. From the first commit x goes in, but e with its accent
  // needs three bytes and is refused as one, not cut to a bare e. The flag is a single character
  // of eight bytes, so neither half of it appears.
  for (const auto& c : commits) {
    edit->setText("abcde");
    edit->setCursorPosition(5);
    QInputMethodEvent commit;
    commit.setCommitString(c.commit);
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), c.shown) << c.commit.toStdString();
  }

  // A short buffer gets whole characters only.
  edit->setText(U(u"a\u00E9\u20AC"));
  struct { int size; const char* expected; } reads[] = {
      {80, "a\xC3\xA9\xE2\x82\xAC"}, {6, "a\xC3\xA9"}, {4, "a\xC3\xA9"}, {3, "a"}, {2, "a"}, {1, ""}};
  // The size includes the closing zero. The text takes 1 + 2 + 3 = 6 bytes, so size 6 leaves room
  // for five and drops the whole euro sign, and size 3 leaves two, too few for the a and the é
  // together.
  for (const auto& r : reads) {
    char buffer[80];
    // Filled with a visible character so that a missing closing zero shows up in the comparison.
    std::memset(buffer, '#', sizeof buffer);
    int count = window->edit->GetText(buffer, r.size);
    EXPECT_STREQ(buffer, r.expected) << r.size;
    EXPECT_EQ(count, int(std::strlen(r.expected)));
  }
  window->edit->SetText("n\xC3\xB6m\xC3\xA9");
  char buffer[20];
  window->edit->GetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "n\xC3\xB6m\xC3\xA9");
  // Set from the program, the text is cut to the limit like any other.
  window->edit->SetText("\xD1\x82\xD0\xB5\xD1\x81\xD1\x82");
  // Four letters of two bytes make 8, one over the limit, so the last is dropped whole and 6 bytes
  // remain.
  window->edit->GetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "\xD1\x82\xD0\xB5\xD1\x81");
}

}  // namespace
