// Helpers shared by the platform tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "tests/support/live_handles.h"

// A top-level window whose Paint the test supplies; created and shown.
class TestWindow : public Window {
 public:
  explicit TestWindow(int width = 208, int height = 184);
  std::function<void(HDC, const PaintInfo&)> onPaint;
  std::vector<RECT> painted;

 protected:
  void GetClassSettings(ClassSettings& settings) override;
  void Paint(HDC dc, const PaintInfo& info) override;
};

// Processes events until nothing is pending, including deferred deletes.
void Settle();

// A TestWindow created and shown for each test; at the end it must leave no
// device context, pen or bitmap behind.
class ShownTestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    handlesAtStart = LiveHandles();
    window = new TestWindow;
    Prepare(*window);
    ASSERT_TRUE(window->Create());
    window->Show(SW_SHOWNORMAL);
    Settle();
    hwnd = window->HWindow();
  }
  void TearDown() override {
    delete window;
    Settle();
    EXPECT_EQ(LiveHandles(), handlesAtStart);
  }
  // Runs before the window is created.
  virtual void Prepare(TestWindow&) {}

  TestWindow* window = nullptr;
  HWND hwnd = 0;
  int handlesAtStart = 0;
};

// The ids of a ControlsWindow's controls.
inline constexpr int IdBar = 501;
inline constexpr int IdEdit = 301;
inline constexpr int IdFirst = 101;
inline constexpr int IdSecond = 102;

// A window with a scroll bar (range 1..100, at 10), an edit field and two
// buttons, the second with the caption and size given. Every notification a
// control sends is kept: (id, code) in got, the position it carries in
// positions.
class ControlsWindow : public TestWindow {
 public:
  ControlsWindow(const char* secondText, int secondWidth, int secondHeight);
  ScrollBar* bar;
  Edit* edit;
  Button* first;
  Button* second;
  std::vector<std::pair<int, int>> got;
  std::vector<int> positions;

 protected:
  void SetupWindow() override;
};

// A W (a window class) created and shown for each test, which must become
// the active window before the test runs.
template <class W>
class ActiveWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new W;
    ASSERT_TRUE(window->Create());
    window->Show(SW_SHOWNORMAL);
    frame = WidgetOf(window->HWindow());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    Settle();
  }
  void TearDown() override {
    delete window;
    Settle();
  }
  // Keys reach the program through its window, as from the keyboard.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(frame->windowHandle(), key, modifiers);
    Settle();
  }

  W* window = nullptr;
  QWidget* frame = nullptr;
};

QColor Pixel(const QImage& image, int x, int y);
// True when every pixel of rect is colour.
bool AllOf(const QImage& image, const QRect& rect, QColor colour);
// The smallest rectangle holding pixels that are not background.
QRect InkBounds(const QImage& image, const QRect& area, QColor background);

// Calls answer with the active modal widget once one shows.
void WhenModal(std::function<void(QWidget*)> answer);

// BMP file bytes for a small indexed picture with distinct corners.
std::vector<std::uint8_t> SampleBmp(int width, int height, bool fourBit);
