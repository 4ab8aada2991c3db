// Keyboard focus in a plain window: the frame holds it at first, a click
// gives it to a control, Tab moves nothing, and the focused control answers
// its own keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <utility>
#include <vector>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "test_support.h"

namespace {

using Got = std::vector<std::pair<int, int>>;  // (id, code)

class FocusWindow : public ControlsWindow {
 public:
  FocusWindow() : ControlsWindow("Second", 100, 24) {}
};

// Tests name framework objects while Qt reports focus by widget; the window handle links the two,
// so the window must have been created.
QWidget* WidgetFor(const Window* window) { return WidgetOf(window->HWindow()); }

// Runs each test on an active window, since Qt gives no widget the focus while the application's
// window is inactive.
class Focus : public ActiveWindowTest<FocusWindow> {
 protected:
  // A negative x, as in the default point, means the centre of the control. Events are settled
  // before returning, so the caller can check the focus at once.
  void ClickOn(const Window* control, QPoint at = QPoint(-1, -1)) {
    QWidget* widget = WidgetFor(control);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.x() < 0 ? widget->rect().center() : at);
    Settle();
  }
  // A click on the bar's thumb gives it the focus without moving it.
  void ClickThumb() {
    ClickOn(window->bar, ScrollBarPart(window->bar->HWindow(), QStyle::SC_ScrollBarSlider).center());
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
};

TEST_F(Focus, TheFrameHasItAtStart) {
  EXPECT_EQ(Focused(), frame);
  EXPECT_TRUE(window->got.empty());
}

TEST_F(Focus, AClickGivesEachControlTheFocus) {
  const Control* controls[] = {window->bar, window->edit, window->first, window->second};
  for (const Control* control : controls) {
    ClickOn(control);
    EXPECT_EQ(Focused(), WidgetFor(control)) << control->Id();
  }
}

// Shift+Tab is tried both as Backtab and as Tab with Shift, since a key event can carry either
// form.
TEST_F(Focus, TabAndShiftTabMoveNothing) {
  const Window* holders[] = {window, window->bar, window->edit, window->first, window->second};
  for (const Window* holder : holders) {
    // The frame has the focus from the start and needs no click.
    if (holder != window) ClickOn(holder);
    QWidget* before = Focused();
    ASSERT_EQ(before, WidgetFor(holder));
    for (auto [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                  std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                  std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
      // The click that gave a button the focus may itself have reported a response, so the record
      // is emptied before the key.
      window->got.clear();
      Key(key, modifiers);
      EXPECT_EQ(Focused(), before) << "key " << key << " with focus on " << before->metaObject()->className();
      EXPECT_TRUE(window->got.empty());
    }
  }
  // Tab was not typed into the edit as a character either.
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetFor(window->edit))->text(), "anyname.wav");
}

// One key press: the position set before it, the scroll code reported and the position afterwards.
struct BarKey {
  Qt::Key key;
  int start;
  int action;
  int expected;
};

// The bar runs from 1 to 100 with a line of 1 and a page of 10. PageUp from 10 would reach 0 and
// stops at 1; PageDown from 95 would reach 105 and stops at 100. Left at 1 moves nothing but still
// reports its action and the end of the scroll.
TEST_F(Focus, AClickedBarAnswersItsKeysEachEndedWithEndScroll) {
  const BarKey cases[] = {
      {Qt::Key_Left, 10, SB_LINEUP, 9},       {Qt::Key_Right, 10, SB_LINEDOWN, 11},
      {Qt::Key_Up, 10, SB_LINEUP, 9},         {Qt::Key_Down, 10, SB_LINEDOWN, 11},
      {Qt::Key_PageUp, 10, SB_PAGEUP, 1},     {Qt::Key_PageDown, 10, SB_PAGEDOWN, 20},
      {Qt::Key_Home, 50, SB_TOP, 1},          {Qt::Key_End, 50, SB_BOTTOM, 100},
      {Qt::Key_Left, 1, SB_LINEUP, 1},        {Qt::Key_PageDown, 95, SB_PAGEDOWN, 100},
  };
  // A click elsewhere on the bar could scroll it; the thumb takes the focus without a move.
  ClickThumb();
  ASSERT_EQ(Focused(), WidgetFor(window->bar));
  for (const BarKey& c : cases) {
    // The position is set before the record is cleared, so that only the key's own reports are
    // compared.
    window->bar->SetPosition(c.start);
    window->got.clear();
    Key(c.key);
    EXPECT_EQ(window->got, (Got{{IdBar, c.action}, {IdBar, SB_ENDSCROLL}})) << "key " << c.key;
    EXPECT_EQ(window->bar->GetPosition(), c.expected) << "key " << c.key;
  }
  // Keys the bar does not know do nothing.
  window->got.clear();
  Key(Qt::Key_Space);
  Key(Qt::Key_Return);
  EXPECT_TRUE(window->got.empty());
}

TEST_F(Focus, WithoutTheFocusTheBarIgnoresItsKeys) {
  // The casts give both entries one pointer type, which the braced list needs.
  for (const Window* holder : {static_cast<const Window*>(window), static_cast<const Window*>(window->first)}) {
    if (holder != window) ClickOn(holder);
    window->got.clear();
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_PageDown}) Key(key);
    EXPECT_TRUE(window->got.empty());
    EXPECT_EQ(window->bar->GetPosition(), 10);
  }
}

// A press by Space arrives as the button's id with code 0, and Return and the keypad's Enter are
// both tried for no effect.
TEST_F(Focus, SpacePressesTheFocusedButtonAndEnterNone) {
  ClickOn(window->second);
  window->got.clear();
  Key(Qt::Key_Space);
  EXPECT_EQ(window->got, (Got{{IdSecond, 0}}));
  window->got.clear();
  Key(Qt::Key_Return);
  Key(Qt::Key_Enter);
  EXPECT_TRUE(window->got.empty());
  EXPECT_EQ(Focused(), WidgetFor(window->second));
}

TEST_F(Focus, OneClickIntoTheEditAndTypingReachesIt) {
  ClickOn(window->edit);
  // Select-all is sent to the native window, so it reaches the edit only through the focus. The
  // typed name then replaces the old text instead of joining it.
  QTest::keyClick(frame->windowHandle(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(Focused(), "tone.wav");
  char text[80];
  window->edit->GetText(text, sizeof text);
  EXPECT_STREQ(text, "tone.wav");
}

TEST_F(Focus, AfterAMessageBoxTheFocusIsBackWhereItWas) {
  for (const Window* holder : {static_cast<const Window*>(window), static_cast<const Window*>(window->bar),
                               static_cast<const Window*>(window->first)}) {
    if (holder != window) ClickOn(holder);
    // The answer is arranged beforehand because MessageBox does not return until its box is
    // closed.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    MessageBox(window->HWindow(), "Question", "ATTENTION", MB_OKCANCEL | MB_ICONEXCLAMATION);
    Settle();
    // There is no window manager here to hand the activation back to the
    // box's owner.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    EXPECT_EQ(Focused(), WidgetFor(holder));
  }
}

// Showing the control again does not give the focus back: it stays with the frame, so Space
// presses no button.
TEST_F(Focus, AHiddenFocusedControlHandsTheFocusToItsWindow) {
  ClickOn(window->first);
  ShowWindow(window->first->HWindow(), SW_HIDE);
  Settle();
  EXPECT_EQ(Focused(), frame);
  ShowWindow(window->first->HWindow(), SW_SHOW);
  Settle();
  EXPECT_EQ(Focused(), frame);
  window->got.clear();
  Key(Qt::Key_Space);
  EXPECT_TRUE(window->got.empty());
}

}  // namespace
