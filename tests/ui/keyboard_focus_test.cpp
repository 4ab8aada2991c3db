// The main window's keyboard focus: the frame holds it at start, Tab moves
// nothing, a clicked control answers its own keys, and after a box or the
// Info dialog the focus is back where it was.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace fs = std::filesystem;

QWidget* WidgetFor(const Window* window) { return WidgetOf(window->HWindow()); }

// In a scratch folder of its own: a press of Make File writes there.
class Focus : public InScratchFolder {
 protected:
  void SetUp() override {
    frame = WidgetFor(&*w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(frame->windowHandle(), key, modifiers);
    Settle();
  }
  void ClickOn(const Control* control) {
    QWidget* widget = WidgetFor(control);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    Settle();
  }
  // A click on a bar's thumb gives it the focus; the thumb stays put.
  void ClickThumb(const ScrollBar* bar) {
    const QRect thumb = ScrollBarPart(bar->HWindow(), QStyle::SC_ScrollBarSlider);
    QTest::mouseClick(WidgetFor(bar), Qt::LeftButton, {}, thumb.center());
    Settle();
  }
  // There is no window manager here to give the activation back to the
  // window when a box closes.
  void Reactivate() {
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }

  LiveWindow<> w;
  QWidget* frame = nullptr;
};

TEST_F(Focus, TheFrameHasItAtStartAndTabEnterAndSpaceDoNothing) {
  EXPECT_EQ(Focused(), frame);
  const QImage before = Surface(*w);
  for (auto [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                std::pair{Qt::Key_Space, Qt::KeyboardModifiers()},
                                std::pair{Qt::Key_End, Qt::KeyboardModifiers()}}) {
    Key(key, modifiers);
    EXPECT_EQ(Focused(), frame) << "key " << key;
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Surface(*w), before);
  EXPECT_EQ(w->LengthBar->GetPosition(), 10);
}

TEST_F(Focus, TabLeavesTheFocusOnTheClickedControl) {
  const Control* controls[] = {w->LengthBar,     w->LeftFreqBar,     w->RightFreqBar,
                               w->FileNameEdit,  w->OutputModeButton, w->SampleSizeButton,
                               w->SampleRateButton, w->WaveShapeButton};
  for (const Control* control : controls) {
    auto* bar = dynamic_cast<const ScrollBar*>(control);
    if (bar != nullptr) {
      ClickThumb(bar);
    } else {
      ClickOn(control);
    }
    ASSERT_EQ(Focused(), WidgetFor(control)) << control->Id();
    Key(Qt::Key_Tab);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), WidgetFor(control)) << control->Id();
  }
}

struct BarKey {
  Qt::Key key;
  int start;
  int expected;
  const char* text;
};

TEST_F(Focus, AClickedLengthBarAnswersItsKeys) {
  const BarKey cases[] = {
      {Qt::Key_End, 10, 100, " 10.0 Sec"},   {Qt::Key_Home, 50, 1, "  0.1 Sec"},
      {Qt::Key_Right, 10, 11, "  1.1 Sec"},  {Qt::Key_Left, 1, 1, "  0.1 Sec"},
      {Qt::Key_PageDown, 95, 100, " 10.0 Sec"}, {Qt::Key_PageUp, 30, 20, "  2.0 Sec"},
  };
  ClickThumb(w->LengthBar);
  for (const BarKey& c : cases) {
    w->LengthBar->SetPosition(c.start);
    Key(c.key);
    EXPECT_EQ(w->LengthBar->GetPosition(), c.expected) << "key " << c.key;
    EXPECT_EQ(w->LengthSecs.ToDouble(), (Real::FromInt(c.expected) / Real::FromInt(10)).ToDouble())
        << "key " << c.key;
    EXPECT_STREQ(w->LengthText, c.text) << "key " << c.key;
  }
  // What the keys drew is what a repaint shows.
  const QImage drawn = Surface(*w);
  EXPECT_EQ(Repainted(*w), drawn);
}

TEST_F(Focus, SpacePressesTheClickedSmallButtonAndEnterDoesNot) {
  ClickOn(w->SampleSizeButton);
  ASSERT_TRUE(w->Bits8);
  Key(Qt::Key_Space);
  EXPECT_TRUE(w->Bits16);
  Key(Qt::Key_Return);
  Key(Qt::Key_Enter);
  EXPECT_TRUE(w->Bits16);
  EXPECT_EQ(w->Header.BitsPerSample, 16);
}

TEST_F(Focus, AfterTheConfirmationOrTheInfoDialogTheFocusIsBack) {
  for (const Control* button : {static_cast<const Control*>(w->MakeFileButton),
                                static_cast<const Control*>(w->InfoButton)}) {
    ModalSeen seen;
    AnswerNextModal(&seen, ModalAnswer::Escape);
    ClickOn(button);
    ASSERT_TRUE(seen.seen);
    Reactivate();
    EXPECT_EQ(Focused(), WidgetFor(button)) << button->Id();
    // Enter on the focused button does not press it again.
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(Focus, AfterARunTheFrameHasIt) {
  const fs::path path = "run.wav";
  ASSERT_TRUE(fs::is_empty(Scratch.Path()));
  w->FileNameEdit->SetText(path.c_str());
  ModalSeen seen;
  AnswerNextModal(&seen, ModalAnswer::Enter);
  ClickOn(w->MakeFileButton);
  ASSERT_TRUE(seen.seen);
  Reactivate();
  EXPECT_TRUE(fs::exists(path));
  // The button was hidden during the run with the focus on it: the focus
  // went to the window, and stays there when the button comes back.
  EXPECT_EQ(Focused(), frame);
}

}  // namespace
