#include <gtest/gtest.h>

#include <QWidget>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "tests/support/live_handles.h"
#include "test_support.h"

namespace {

const QColor Grey(192, 192, 192);

void Fill(HDC dc, int x, int y, int w, COLORREF colour) {
  // A row of opaque blanks is a filled rectangle of the background colour.
  SetBkColor(dc, colour);
  std::string blanks(std::size_t(w), '\xA0');
  TextOut(dc, x, y, blanks.c_str(), int(blanks.size()));
}

class PaintModel : public ShownTestWindow {
 protected:
  void Prepare(TestWindow& w) override {
    // Paint covers the whole client area with one red band.
    w.onPaint = [](HDC dc, const PaintInfo&) { Fill(dc, 0, 0, 40, RGB(255, 0, 0)); };
  }
};

TEST_F(PaintModel, FirstShowErasesAndPaintsTheWholeClientArea) {
  QImage image = ClientSurface(hwnd);
  EXPECT_EQ(image.size(), QSize(200, 160));  // a 208 x 184 frame
  ASSERT_FALSE(window->painted.empty());
  RECT r = window->painted.back();
  EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QRect(0, 0, 200, 160));
  EXPECT_EQ(Pixel(image, 2, 2), QColor(Qt::red));
  EXPECT_EQ(Pixel(image, 150, 100), Grey);
}

// Resized again before events ran, while its first size was still on the
// way to its surface: the whole final area is erased and painted.
TEST(PaintModelFirstSize, ResizedBeforeItsFirstPaintIsPaintedWhole) {
  const int handles = LiveHandles();
  auto* window = new TestWindow;
  window->onPaint = [](HDC dc, const PaintInfo&) { Fill(dc, 0, 0, 40, RGB(255, 0, 0)); };
  ASSERT_TRUE(window->Create());
  window->Show(SW_SHOWNORMAL);
  WidgetOf(window->HWindow())->resize(260, 200);
  Settle();
  QImage image = ClientSurface(window->HWindow());
  EXPECT_EQ(image.size(), QSize(260, 200));
  ASSERT_FALSE(window->painted.empty());
  RECT r = window->painted.back();
  EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QRect(0, 0, 260, 200));
  EXPECT_EQ(Pixel(image, 2, 2), QColor(Qt::red));
  EXPECT_EQ(Pixel(image, 250, 190), Grey);
  delete window;
  Settle();
  EXPECT_EQ(LiveHandles(), handles);
}

TEST_F(PaintModel, ImmediateDrawingSurvivesAPaintOfAnotherArea) {
  HDC dc = GetDC(hwnd);
  Fill(dc, 0, 60, 10, RGB(0, 0, 255));
  ReleaseDC(hwnd, dc);
  // What the response drew is on screen at once, no events processed.
  QImage shown = WidgetOf(hwnd)->grab().toImage();
  EXPECT_EQ(Pixel(shown, 3, 65), QColor(Qt::blue));

  window->painted.clear();
  RECT other{0, 100, 200, 160};
  InvalidateRect(hwnd, &other, true);
  Settle();
  ASSERT_EQ(window->painted.size(), 1u);
  EXPECT_EQ(window->painted[0].top, 100);
  QImage image = ClientSurface(hwnd);
  EXPECT_EQ(Pixel(image, 3, 65), QColor(Qt::blue));
  // The paint was clipped to the invalid area: the red band covers rows
  // from the top, but only those inside the area changed.
  EXPECT_EQ(Pixel(image, 3, 120), Grey);

  RECT top{0, 60, 200, 80};
  InvalidateRect(hwnd, &top, true);
  Settle();
  EXPECT_EQ(Pixel(ClientSurface(hwnd), 3, 65), Grey);  // erased, then painted over nothing
}

TEST_F(PaintModel, ContextsHeldTogetherBothDraw) {
  HDC first = GetDC(hwnd);
  HDC second = GetDC(hwnd);
  Fill(first, 0, 60, 5, RGB(0, 0, 255));
  Fill(second, 100, 60, 5, RGB(0, 255, 0));
  Fill(first, 0, 90, 5, RGB(0, 0, 255));
  ReleaseDC(hwnd, second);
  ReleaseDC(hwnd, first);
  QImage image = ClientSurface(hwnd);
  EXPECT_EQ(Pixel(image, 2, 65), QColor(Qt::blue));
  EXPECT_EQ(Pixel(image, 102, 65), QColor(Qt::green));
  EXPECT_EQ(Pixel(image, 2, 95), QColor(Qt::blue));

  // A window DC taken inside Paint draws as well as the paint DC, and both
  // reach the screen.
  window->onPaint = [this](HDC paint, const PaintInfo&) {
    HDC own = GetDC(hwnd);
    Fill(own, 100, 120, 5, RGB(255, 0, 255));
    Fill(paint, 0, 120, 5, RGB(255, 255, 0));
    ReleaseDC(hwnd, own);
  };
  InvalidateRect(hwnd, nullptr, true);
  Settle();
  image = ClientSurface(hwnd);
  EXPECT_EQ(Pixel(image, 102, 125), QColor(Qt::magenta));
  EXPECT_EQ(Pixel(image, 2, 125), QColor(Qt::yellow));
  QImage shown = WidgetOf(hwnd)->grab().toImage();
  EXPECT_EQ(Pixel(shown, 102, 125), QColor(Qt::magenta));
}

TEST_F(PaintModel, ChangeOfSizeRepaintsTheWholeClientArea) {
  HDC dc = GetDC(hwnd);
  Fill(dc, 0, 60, 5, RGB(0, 0, 255));
  ReleaseDC(hwnd, dc);
  window->painted.clear();
  WidgetOf(hwnd)->resize(220, 160);
  Settle();
  ASSERT_FALSE(window->painted.empty());
  RECT r = window->painted.back();
  EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QRect(0, 0, 220, 160));
  EXPECT_EQ(Pixel(ClientSurface(hwnd), 2, 65), Grey);
}

}  // namespace
