// An exposed part of a window is erased with the class background and
// painted again, clipped to that part; the screen then shows the surface.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/window_widget.h"
#include "test_support.h"

namespace {

const QColor Grey(192, 192, 192);

void Fill(HDC dc, int x, int y, int cells, COLORREF colour) {
  SetBkColor(dc, colour);
  std::string blanks(std::size_t(cells), '\xA0');
  TextOut(dc, x, y, blanks.c_str(), cells);
}

class Exposure : public ShownTestWindow {
 protected:
  void Prepare(TestWindow& w) override {
    // Paint draws one red band at the top; everything else is background.
    w.onPaint = [](HDC dc, const PaintInfo&) { Fill(dc, 0, 0, 40, RGB(255, 0, 0)); };
  }
  void SetUp() override {
    ShownTestWindow::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
    Settle();
    // Pixels that only a response drew, which Paint does not draw: blue
    // over the band's left end, green cells lower down.
    HDC dc = GetDC(hwnd);
    Fill(dc, 0, 0, 2, RGB(0, 0, 255));
    Fill(dc, 0, 60, 4, RGB(0, 255, 0));
    Fill(dc, 0, 110, 4, RGB(0, 255, 0));
    ReleaseDC(hwnd, dc);
    window->painted.clear();
  }

  QWidget* Widget() const { return WidgetOf(hwnd); }
  QImage Screen() const {
    QWidget* w = Widget();
    return w->screen()
        ->grabWindow(w->winId(), 0, 0, w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage Surface() const { return ClientSurface(hwnd).convertToFormat(QImage::Format_RGB32); }
};

TEST_F(Exposure, TheExposedPartIsErasedAndPaintedClippedToIt) {
  // Two strips: one across the band's top rows, one across the upper green
  // cells.
  const QRegion exposed = QRegion(0, 0, 200, 4) + QRegion(0, 55, 200, 20);
  QExposeEvent event(exposed);
  QCoreApplication::sendEvent(Widget()->windowHandle(), &event);
  Settle();

  ASSERT_EQ(window->painted.size(), 1u);
  const RECT r = window->painted[0];
  EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), exposed.boundingRect());
  QImage image = Surface();
  // Inside: the band painted again over the blue, the green erased.
  EXPECT_EQ(Pixel(image, 2, 2), QColor(Qt::red));
  EXPECT_TRUE(AllOf(image, QRect(0, 60, 20, 10), Grey));
  // Outside: untouched, though Paint drew the band there too.
  EXPECT_EQ(Pixel(image, 2, 8), QColor(Qt::blue));
  EXPECT_EQ(Pixel(image, 2, 115), QColor(Qt::green));
  EXPECT_EQ(Screen(), image);
}

TEST_F(Exposure, ANoLongerExposedWindowIsNotPainted) {
  QExposeEvent event{QRegion()};
  QCoreApplication::sendEvent(Widget()->windowHandle(), &event);
  Settle();
  EXPECT_TRUE(window->painted.empty());
  EXPECT_EQ(Pixel(Surface(), 2, 65), QColor(Qt::green));
}

// On a display server: another window covers this one and goes away; the
// server reports the uncovered part exposed.
TEST_F(Exposure, UncoveringAWindowRepaintsIt) {
  if (QGuiApplication::platformName() != "xcb") {
    GTEST_SKIP() << "needs a display server that reports exposures";
  }
  QWidget cover;
  cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  cover.setGeometry(QRect(Widget()->mapToGlobal(QPoint(0, 0)), Widget()->size()));
  cover.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
  cover.hide();
  QElapsedTimer waited;
  waited.start();
  while (window->painted.empty() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  Settle();
  ASSERT_EQ(window->painted.size(), 1u);
  const RECT r = window->painted[0];
  EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QRect(0, 0, 200, 160));

  QImage image = Surface();
  EXPECT_EQ(Pixel(image, 2, 2), QColor(Qt::red));
  EXPECT_TRUE(AllOf(image, QRect(0, 60, 20, 10), Grey));
  EXPECT_TRUE(AllOf(image, QRect(0, 110, 20, 10), Grey));
  EXPECT_EQ(Screen(), image);
}

}  // namespace
