// A released window DC puts on the screen what it changed, at once, and
// costs no screen update when it changed nothing.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <string>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/shown_pixels.h"
#include "platform/window_widget.h"
#include "test_support.h"

namespace {

using platform_detail::WindowWidget;

// Counts the paint events a widget gets. Each one outside a grab() puts
// pixels on the screen; the counts below are taken where nothing grabs.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

const COLORREF Blue = RGB(0, 0, 255);
const COLORREF Panel = RGB(192, 192, 192);

class ScreenUpdate : public ShownTestWindow {
 protected:
  void SetUp() override {
    ShownTestWindow::SetUp();
    // On a display server the window is mapped and painted asynchronously.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
    Settle();
    Widget()->installEventFilter(&counter_);
  }
  void TearDown() override {
    if (QWidget* widget = Widget()) widget->removeEventFilter(&counter_);
    ShownTestWindow::TearDown();
  }

  WindowWidget* Widget() const { return qobject_cast<WindowWidget*>(WidgetOf(hwnd)); }
  int ScreenPaints() const { return counter_.paints; }

  // What the window system shows of the client area: its backing store,
  // read without sending the widget a paint event.
  QImage Screen() const {
    QWidget* w = Widget();
    return w->screen()->grabWindow(w->winId(), 0, 0, w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage Surface() const { return ClientSurface(hwnd).convertToFormat(QImage::Format_RGB32); }

  // Draws a row of cells of colour at (x, y) through a DC of its own.
  void DrawCells(int x, int y, int cells, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    Fill(dc, x, y, cells, colour);
    ReleaseDC(hwnd, dc);
  }
  static void Fill(HDC dc, int x, int y, int cells, COLORREF colour) {
    SetBkColor(dc, colour);
    std::string blanks(std::size_t(cells), '\xA0');
    TextOut(dc, x, y, blanks.c_str(), cells);
  }

 private:
  PaintCounter counter_;
};

TEST_F(ScreenUpdate, OnlyAReleaseThatChangedPixelsUpdatesTheScreen) {
  ASSERT_EQ(Screen(), Surface());
  struct Step {
    const char* what;
    int x, cells;
    COLORREF colour;
    int screenPaints;  // expected screen updates for the release
  };
  const Step steps[] = {
      {"cells drawn over the panel", 10, 6, Blue, 1},
      {"the same cells again", 10, 6, Blue, 0},
      {"twice as many cells, half of them new", 10, 12, Blue, 1},
      {"panel over panel", 120, 5, Panel, 0},
      {"the first cells back to panel", 10, 3, Panel, 1},
      {"the same once more", 10, 3, Panel, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = ScreenPaints();
    DrawCells(step.x, 60, step.cells, step.colour);
    EXPECT_EQ(ScreenPaints() - before, step.screenPaints);
    EXPECT_EQ(Screen(), Surface());
  }
}

TEST_F(ScreenUpdate, AGrabWhileAContextIsHeldDoesNotCountAsShown) {
  HDC dc = GetDC(hwnd);
  Fill(dc, 10, 60, 6, Blue);
  // grab() paints the surface into a picture of its own, not on the screen.
  QImage grabbed = Widget()->grab().toImage();
  EXPECT_EQ(Pixel(grabbed, 12, 62), QColor(Qt::blue));
  EXPECT_NE(Screen(), Surface());
  const int before = ScreenPaints();
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(ScreenPaints() - before, 1);
  EXPECT_EQ(Screen(), Surface());
}

TEST_F(ScreenUpdate, PixelsUncoveredByAHiddenChildAreShownAgain) {
  auto* child = new QWidget(Widget());
  child->setAutoFillBackground(true);
  QPalette palette = child->palette();
  palette.setColor(QPalette::Window, Qt::green);
  child->setPalette(palette);
  child->setGeometry(100, 100, 40, 20);
  child->show();
  Settle();
  ASSERT_EQ(Pixel(Screen(), 110, 110), QColor(Qt::green));

  // Hidden with no events processed, the child's pixels stay on the screen
  // until something shows the window's own there again.
  child->hide();
  DrawCells(100, 100, 2, Panel);
  EXPECT_EQ(Screen(), Surface());
}

QImage Panelled() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(192, 192, 192));
  return image;
}

TEST(ShownPixels, DifferingBoundsThePixelsNotShownYet) {
  platform_detail::ShownPixels shown;
  QImage surface = Panelled();
  const QRect all = surface.rect();
  EXPECT_EQ(shown.Differing(surface, all), all);  // nothing recorded yet

  shown.Record(surface, QRegion(all));
  EXPECT_EQ(shown.Differing(surface, all), QRect());
  surface.setPixel(5, 7, qRgb(255, 0, 0));
  surface.setPixel(9, 3, qRgb(255, 0, 0));
  EXPECT_EQ(shown.Differing(surface, all), QRect(QPoint(5, 3), QPoint(9, 7)));
  EXPECT_EQ(shown.Differing(surface, QRect(0, 0, 8, 30)), QRect(5, 7, 1, 1));
  EXPECT_EQ(shown.Differing(surface, QRect(20, 0, 20, 30)), QRect());

  shown.Record(surface, QRegion(QRect(0, 0, 8, 30)));
  EXPECT_EQ(shown.Differing(surface, all), QRect(9, 3, 1, 1));
  shown.Forget(QRect(30, 20, 4, 4));
  EXPECT_EQ(shown.Differing(surface, QRect(20, 10, 20, 20)), QRect(30, 20, 4, 4));
  shown.ForgetAll();
  EXPECT_EQ(shown.Differing(surface, QRect(1, 1, 3, 3)), QRect(1, 1, 3, 3));
}

TEST(ShownPixels, ASurfaceOfAnotherSizeCountsAsNotShown) {
  platform_detail::ShownPixels shown;
  QImage surface = Panelled();
  shown.Record(surface, QRegion(surface.rect()));
  QImage wider(60, 30, QImage::Format_RGB32);
  wider.fill(QColor(192, 192, 192));
  EXPECT_EQ(shown.Differing(wider, QRect(0, 0, 10, 10)), QRect(0, 0, 10, 10));
  // Recording the new size starts over: only what it copies is known.
  shown.Record(wider, QRegion(QRect(0, 0, 10, 10)));
  EXPECT_EQ(shown.Differing(wider, QRect(0, 0, 10, 10)), QRect());
  EXPECT_EQ(shown.Differing(wider, QRect(0, 0, 20, 10)), QRect(10, 0, 10, 10));
}

}  // namespace
