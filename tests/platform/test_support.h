// Helpers shared by the platform tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework.h"
#include "platform/handle_count.h"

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
    EXPECT_EQ(LiveHandles(), 0);
  }
  // Runs before the window is created.
  virtual void Prepare(TestWindow&) {}

  TestWindow* window = nullptr;
  HWND hwnd = 0;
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
