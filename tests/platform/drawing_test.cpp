/*
 * Draws text, lines and bitmaps through device contexts of a shown window, then compares the
 * window's client surface with the expected pixels. Drawing goes between GetDC and ReleaseDC, and
 * the surface is read as an image after the release. InkBounds finds the rectangle of pixels that
 * differ from a given background colour, so tests can pin down both where something was drawn and
 * that its surroundings stayed untouched. Handle checks compare live counts with a baseline taken
 * at the start of the test.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <memory>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/resource_store.h"
#include "platform/system_font.h"
#include "platform/window_services.h"
#include "tests/support/live_handles.h"
#include "test_support.h"

namespace {

const QColor Grey(192, 192, 192);

class Drawing : public ShownTestWindow {
 protected:
  QImage Surface() const { return ClientSurface(hwnd); }
};

struct TextCase {
  const char* text;
  unsigned align;
  bool ink;  // whether glyphs show
};

// A right-aligned text ends at x, so its cells start at 100 minus its width; a left-aligned one
// starts at 100. The blank cases prove that spaces still paint their background.
TEST_F(Drawing, TextFillsItsCellsAndAlignsByTheGivenEdge) {
  const TextCase cases[] = {
      {"Stereo", TA_LEFT, true},   {"  8 Bit", TA_RIGHT, true},
      {"     ", TA_LEFT, false},   {"\xA0\xA0\xA0", TA_RIGHT, false},
  };
  QFontMetrics metrics(SystemFont());
  // Rows start at 4, 24, 44 and 64. The three-pixel margin checked around a row must not reach the
  // row drawn before it, which holds for a font up to 17 pixels high.
  int y = 4;
  for (const TextCase& c : cases) {
    const int x = 100;
    HDC dc = GetDC(hwnd);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, c.align);
    ASSERT_TRUE(TextOut(dc, x, y, c.text, int(std::strlen(c.text))));
    ReleaseDC(hwnd, dc);
    QImage image = Surface();
    // Latin-1 turns each byte into one character, so the no-break spaces (0xA0) are measured as
    // the three cells that TextOut draws.
    int width = metrics.horizontalAdvance(QString::fromLatin1(c.text));
    int left = c.align == TA_RIGHT ? x - width : x;
    QRect cells(left, y, width, metrics.height());
    SCOPED_TRACE(c.text);
    // The cells are covered exactly: background or ink inside, nothing out.
    EXPECT_EQ(InkBounds(image, cells.adjusted(-3, -3, 3, 3), Grey), cells);
    // Measured against the blue text background, only glyph pixels count as ink.
    EXPECT_EQ(InkBounds(image, cells, Qt::blue).isValid(), c.ink);
    y += 20;
  }
}

TEST_F(Drawing, FreshContextDrawsBlackOnWhiteAndCountZeroDrawsNothing) {
  HDC dc = GetDC(hwnd);
  // Each setter returns the value it replaces, so these calls read the defaults of a fresh context
  // while changing them.
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextAlign(dc, TA_RIGHT), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetNearestColor(dc, 0x00C0C0C0), 0x00C0C0C0u);
  ReleaseDC(hwnd, dc);
  QImage before = Surface();
  dc = GetDC(hwnd);
  // The string has three characters but the count rules: zero succeeds and leaves the whole
  // surface as it was.
  EXPECT_TRUE(TextOut(dc, 10, 10, "abc", 0));
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(Surface(), before);
  // The first context was left with other colours and right alignment. This one must start from
  // the defaults again, or the W would not show black on white.
  dc = GetDC(hwnd);
  TextOut(dc, 10, 10, "W", 1);
  ReleaseDC(hwnd, dc);
  QImage image = Surface();
  QRect cell = InkBounds(image, QRect(0, 0, 60, 40), Grey);
  EXPECT_TRUE(InkBounds(image, cell, Qt::white).isValid());  // black ink
  EXPECT_TRUE(InkBounds(image, cell, Qt::black).isValid());  // white background
}

struct LineCase {
  POINT from, to;
};

TEST_F(Drawing, PolylineLeavesOutItsFinalPoint) {
  const LineCase cases[] = {
      {{10, 10}, {40, 10}}, {{40, 20}, {10, 20}}, {{50, 10}, {50, 40}}, {{60, 40}, {60, 10}}};
  HDC dc = GetDC(hwnd);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  for (const LineCase& c : cases) {
    POINT points[] = {c.from, c.to};
    Polyline(dc, points, 2);
  }
  // The pen has to be deselected first, as a selected pen is not deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(hwnd, dc);
  QImage image = Surface();
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y);
    // A QRect made from two points includes both: (10,10) to (40,10) is 31 pixels wide. Dropping
    // the final point leaves 10 to 39. Drawn from (40,20) to (10,20), the lost pixel is on the
    // left, leaving 11 to 40.
    QRect expected(QPoint(std::min(c.from.x, c.to.x), std::min(c.from.y, c.to.y)),
                   QPoint(std::max(c.from.x, c.to.x), std::max(c.from.y, c.to.y)));
    // Without the final point the line is one pixel shorter at its end.
    if (c.to.x > c.from.x) expected.setRight(expected.right() - 1);
    if (c.to.x < c.from.x) expected.setLeft(expected.left() + 1);
    if (c.to.y > c.from.y) expected.setBottom(expected.bottom() - 1);
    if (c.to.y < c.from.y) expected.setTop(expected.top() + 1);
    QRect around = expected.adjusted(-2, -2, 2, 2);
    EXPECT_EQ(InkBounds(image, around, Grey), expected);
    // The bounds alone would accept a line with gaps, so each pixel is checked too.
    EXPECT_TRUE(AllOf(image, expected, Qt::red));
  }
}

// The main window's sunken frame: grey left and top, white right and bottom.
TEST_F(Drawing, SunkenFrameCorners) {
  const int x = 20, y = 30, w = 120, h = 70;
  HDC dc = GetDC(hwnd);
  // Each polyline omits its last point, which decides the corners: grey stops before (140,30),
  // where white starts, and white stops before (20,100), which stays grey.
  POINT shadow[] = {{x, y + h}, {x, y}, {x + w, y}};
  POINT light[] = {{x + w, y}, {x + w, y + h}, {x, y + h}};
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, grey);
  Polyline(dc, shadow, 3);
  // Selecting the white pen frees the grey one, so that it can be deleted on the next line.
  SelectObject(dc, white);
  EXPECT_TRUE(DeleteObject(grey));
  Polyline(dc, light, 3);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(white));
  ReleaseDC(hwnd, dc);
  QImage image = Surface();
  const QColor dark(128, 128, 128);
  EXPECT_EQ(Pixel(image, x, y), dark);
  EXPECT_EQ(Pixel(image, x + w, y), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, x + w, y + h), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, x, y + h), dark);
  // Both end coordinates are drawn, 20 to 140 and 30 to 100, hence 121 by 71 pixels.
  EXPECT_EQ(InkBounds(image, QRect(0, 0, 200, 150), Grey), QRect(x, y, w + 1, h + 1));
  EXPECT_TRUE(AllOf(image, QRect(x + 1, y + 1, w - 1, h - 1), Grey));
}

struct BitmapCase {
  bool fourBit;
  int bits;
  POINT at;
};

TEST_F(Drawing, BitmapCopiesPixelForPixelAtItsPlace) {
  const BitmapCase cases[] = {{false, 8, {5, 7}}, {true, 4, {100, 60}}};
  const int bitmaps = LiveHandles(HandleKind::Bitmap);
  for (const BitmapCase& c : cases) {
    SCOPED_TRACE(c.bits);
    // Registered bytes are read where they are: they outlive the test.
    static std::vector<std::uint8_t> bytes;
    bytes = SampleBmp(32, 20, c.fourBit);
    // The assignment above may move the buffer, so the second round registers the name again, and
    // the new bytes must replace the old.
    RegisterBitmapResource("Sample", bytes.data(), bytes.size());
    // Resource names match whatever their case.
    HBITMAP bitmap = LoadBitmap(0, "sAMPLE");
    ASSERT_NE(bitmap, 0);
    EXPECT_EQ(LiveHandles(HandleKind::Bitmap), bitmaps + 1);
    HDC dc = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(dc);
    EXPECT_NE(SelectObject(memory, bitmap), 0);
    BITMAP info{};
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 32);
    EXPECT_EQ(info.bmHeight, 20);
    EXPECT_EQ(info.bmBitsPixel, c.bits);
    EXPECT_TRUE(BitBlt(dc, c.at.x, c.at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY));
    EXPECT_TRUE(DeleteDC(memory));
    ReleaseDC(hwnd, dc);
    QImage image = Surface();
    // The probe is the 32 by 20 bitmap with two pixels of margin on each side, so a shifted or
    // stretched copy fails.
    EXPECT_EQ(InkBounds(image, QRect(c.at.x - 2, c.at.y - 2, 36, 24), Grey),
              QRect(c.at.x, c.at.y, 32, 20));
    // Four different corner colours reveal a flipped or mirrored image, and the white pixel one
    // step inside a shift by one.
    EXPECT_EQ(Pixel(image, c.at.x, c.at.y), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, c.at.x + 31, c.at.y), QColor(Qt::green));
    EXPECT_EQ(Pixel(image, c.at.x, c.at.y + 19), QColor(Qt::blue));
    EXPECT_EQ(Pixel(image, c.at.x + 31, c.at.y + 19), QColor(Qt::black));
    EXPECT_EQ(Pixel(image, c.at.x + 1, c.at.y + 1), QColor(Qt::white));
    // The bitmap outlives the memory DC.
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
    // Deleting the memory DC ended the selection, so the bitmap can go now; its handle then no
    // longer answers GetObject.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), 0);
  }
  EXPECT_EQ(LoadBitmap(0, "missing"), 0);
}

TEST_F(Drawing, HandlesAreCountedUntilReleased) {
  // Counts are taken relative to the start, so handles that are already alive do not matter.
  const int windowDCs = LiveHandles(HandleKind::WindowDC);
  const int memoryDCs = LiveHandles(HandleKind::MemoryDC);
  const int pens = LiveHandles(HandleKind::Pen);
  const int all = LiveHandles();
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_EQ(LiveHandles(HandleKind::WindowDC), windowDCs + 1);
  EXPECT_EQ(LiveHandles(HandleKind::MemoryDC), memoryDCs + 1);
  EXPECT_EQ(LiveHandles(HandleKind::Pen), pens + 1);
  EXPECT_EQ(LiveHandles(), all + 3);
  HGDIOBJ old = SelectObject(dc, pen);
  // A pen still selected is not deleted.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(LiveHandles(HandleKind::Pen), pens + 1);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(GetStockObject(LTGRAY_BRUSH)));  // ignored
  EXPECT_TRUE(DeleteDC(memory));
  // The first release returns 1 and ends the handle; a second one finds nothing to release and
  // returns 0.
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
  EXPECT_EQ(LiveHandles(), all);
}

}  // namespace
