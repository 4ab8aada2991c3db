// Drawing on a screen whose device pixel ratio is above 1 (QT_SCALE_FACTOR
// set for the run): the surface holds the screen's pixels, everything keeps
// its logical place, and text is drawn at the scaled size rather than
// enlarged. At ratio 1 the same checks hold of the plain surface.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QtMath>
#include <cstring>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/resource_store.h"
#include "platform/system_font.h"
#include "test_support.h"

namespace {

const QColor Grey(192, 192, 192);

class ScaledDrawing : public ShownTestWindow {
 protected:
  void SetUp() override {
    ShownTestWindow::SetUp();
    ratio = WidgetOf(hwnd)->devicePixelRatioF();
    // The run's scale must have reached the window, or nothing here is
    // tested at it.
    ASSERT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
  }
  QImage Surface() const { return ClientSurface(hwnd); }
  // The screen pixel at the centre of logical pixel (x, y).
  QColor At(const QImage& image, int x, int y) const {
    return image.pixelColor(int((x + 0.5) * ratio), int((y + 0.5) * ratio));
  }
  // The screen pixels that a fill of a logical rectangle covers.
  QRect Device(const QRect& r) const {
    const auto first = [this](int logical) { return qRound(logical * ratio); };
    return QRect(QPoint(first(r.left()), first(r.top())),
                 QPoint(first(r.right() + 1) - 1, first(r.bottom() + 1) - 1));
  }
  // Copies the whole bitmap to (x, y) through a memory DC, then deletes it.
  void DrawAndDelete(HBITMAP bitmap, int x, int y) {
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
    DeleteObject(bitmap);
  }
  qreal ratio = 1;
};

TEST_F(ScaledDrawing, SurfaceHoldsTheScreensPixels) {
  const QImage image = Surface();
  const QSize logical = WidgetOf(hwnd)->size();
  EXPECT_EQ(image.devicePixelRatio(), ratio);
  EXPECT_EQ(image.size(), QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)));
}

// A text's cells are its 1x cells, scaled: its background covers exactly
// them, and the ink lies inside.
TEST_F(ScaledDrawing, TextKeepsItsOneTimesCells) {
  const struct {
    const char* text;
    unsigned align;
  } cases[] = {{"Filename:", TA_RIGHT}, {"Samples|Sec", TA_LEFT}, {"1000 Hz", TA_RIGHT}};
  const int x = 90;
  static QImage reference(1, 1, QImage::Format_RGB32);
  const QFontMetrics metrics(SystemFont(), &reference);
  int y = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    HDC dc = GetDC(hwnd);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, c.align);
    TextOut(dc, x, y, c.text, int(std::strlen(c.text)));
    ReleaseDC(hwnd, dc);
    const int width = metrics.horizontalAdvance(QString::fromLatin1(c.text));
    const QRect cells(c.align == TA_RIGHT ? x - width : x, y, width, metrics.height());
    const QImage image = Surface();
    const QRect device = Device(cells);
    EXPECT_EQ(InkBounds(image, device.adjusted(-4, -4, 4, 4), Grey), device);
    const QRect ink = InkBounds(image, device, Qt::blue);
    ASSERT_TRUE(ink.isValid());
    // Letters as tall as the scaled font's: more than 1x ones enlarged
    // would leave, and no fewer rows.
    EXPECT_GE(ink.height(), int(9 * ratio));
    y += 30;
  }
}

// At 2, letters have detail finer than a logical pixel: they are drawn at
// 26 pixels, not 13 enlarged.
TEST_F(ScaledDrawing, TextIsDrawnAtTheScaledSize) {
  if (ratio != 2.0) GTEST_SKIP() << "shown at ratio 2";
  HDC dc = GetDC(hwnd);
  SetBkColor(dc, RGB(192, 192, 192));
  TextOut(dc, 10, 10, "Output Mode", 11);
  ReleaseDC(hwnd, dc);
  const QImage image = Surface();
  int uniform = 0, mixed = 0;
  for (int y = 20; y < 50; y += 2) {
    for (int x = 20; x < 200; x += 2) {
      const QColor block[] = {image.pixelColor(x, y), image.pixelColor(x + 1, y),
                              image.pixelColor(x, y + 1), image.pixelColor(x + 1, y + 1)};
      bool panel = true, same = true;
      for (const QColor& p : block) {
        panel = panel && p == Grey;
        same = same && p == block[0];
      }
      if (panel) continue;
      (same ? uniform : mixed)++;
    }
  }
  EXPECT_GT(mixed, 20) << uniform << " uniform blocks";
}

// A one-pixel line stays one logical pixel thick on its logical pixels;
// its final point is still left out.
TEST_F(ScaledDrawing, LinesCoverTheirLogicalPixels) {
  HDC dc = GetDC(hwnd);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, pen);
  const POINT path[] = {{20, 90}, {20, 30}, {140, 30}};
  Polyline(dc, path, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(hwnd, dc);
  const QImage image = Surface();
  const QColor line(128, 128, 128);
  for (int y = 30; y <= 90; ++y) EXPECT_EQ(At(image, 20, y), line) << y;
  for (int x = 20; x < 140; ++x) EXPECT_EQ(At(image, x, 30), line) << x;
  EXPECT_EQ(At(image, 140, 30), Grey);
  EXPECT_EQ(At(image, 21, 31), Grey);
  EXPECT_EQ(At(image, 19, 29), Grey);
  EXPECT_EQ(InkBounds(image, Device(QRect(10, 20, 150, 80)), Grey), Device(QRect(20, 30, 120, 61)));
}

// The progress bar's cells: the red ones cover exactly their share of the
// grey ones, at every scale.
TEST_F(ScaledDrawing, ProgressCellsCoverTheirShare) {
  const char bar[] = "\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0";
  HDC dc = GetDC(hwnd);
  SetBkColor(dc, RGB(128, 128, 128));
  TextOut(dc, 30, 100, bar, 20);
  SetBkColor(dc, RGB(255, 0, 0));
  TextOut(dc, 30, 100, bar, 7);
  ReleaseDC(hwnd, dc);
  static QImage reference(1, 1, QImage::Format_RGB32);
  const QFontMetrics metrics(SystemFont(), &reference);
  const int cell = metrics.horizontalAdvance(QChar(0xA0));
  const QImage image = Surface();
  const QRect all = Device(QRect(30, 100, 20 * cell, metrics.height()));
  const QRect red = Device(QRect(30, 100, 7 * cell, metrics.height()));
  EXPECT_EQ(InkBounds(image, all.adjusted(-4, -4, 4, 4), Grey), all);
  EXPECT_TRUE(AllOf(image, red, Qt::red));
  EXPECT_TRUE(AllOf(image, QRect(QPoint(red.right() + 1, all.top()), all.bottomRight()), QColor(128, 128, 128)));
}

// A picture covers its logical area and keeps its corner colours.
TEST_F(ScaledDrawing, PicturesCoverTheirLogicalArea) {
  // Registered bytes are read where they are: they outlive the test.
  static const std::vector<std::uint8_t> bytes = SampleBmp(32, 32, true);
  RegisterBitmapResource("SCALEDSAMPLE", bytes.data(), bytes.size());
  HBITMAP bitmap = LoadBitmap(0, "ScaledSample");
  ASSERT_NE(bitmap, 0);
  DrawAndDelete(bitmap, 40, 50);
  const QImage image = Surface();
  const QRect device = Device(QRect(40, 50, 32, 32));
  EXPECT_EQ(InkBounds(image, Device(QRect(30, 40, 52, 52)), Grey), device);
  // Each corner pixel of the screen lies wholly in the picture's corner
  // pixel (scaled smoothly, pixels inside blend their neighbours).
  EXPECT_EQ(image.pixelColor(device.topLeft()), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(device.topRight()), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(device.bottomLeft()), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(device.bottomRight()), QColor(0, 0, 0));
  EXPECT_EQ(At(image, 55, 65), QColor(255, 255, 255));
}

// A picture with a 2x drawing is drawn from it at 2, and from its 1x
// pixels at 1.
TEST_F(ScaledDrawing, PicturesDrawFromTheirTwiceSizeDrawing) {
  if (ratio != 1.0 && ratio != 2.0) GTEST_SKIP() << "shown at ratios 1 and 2";
  static const std::vector<std::uint8_t> one = SampleBmp(8, 8, true);
  static const std::vector<std::uint8_t> two = SampleBmp(16, 16, true);
  RegisterBitmapResource("FINESAMPLE", one.data(), one.size());
  RegisterBitmapResource("FINESAMPLE@2X", two.data(), two.size());
  HBITMAP bitmap = LoadBitmap(0, "FineSample");
  ASSERT_NE(bitmap, 0);
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 8);  // the picture's size stays its 1x size
  DrawAndDelete(bitmap, 40, 50);
  const QImage image = Surface();
  const QImage drawn = image.copy(Device(QRect(40, 50, 8, 8))).convertToFormat(QImage::Format_RGB32);
  QImage expected = QImage::fromData(ratio == 2.0 ? two.data() : one.data(),
                                     int(ratio == 2.0 ? two.size() : one.size()), "BMP")
                        .convertToFormat(QImage::Format_RGB32);
  expected.setDevicePixelRatio(drawn.devicePixelRatio());
  EXPECT_EQ(drawn, expected);
}

}  // namespace
