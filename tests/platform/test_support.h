// Helpers shared by the platform tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/framework.h"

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

QColor Pixel(const QImage& image, int x, int y);
// True when every pixel of rect is colour.
bool AllOf(const QImage& image, const QRect& rect, QColor colour);
// The smallest rectangle holding pixels that are not background.
QRect InkBounds(const QImage& image, const QRect& area, QColor background);

// Calls answer with the active modal widget once one shows.
void WhenModal(std::function<void(QWidget*)> answer);

// BMP file bytes for a small indexed picture with distinct corners.
std::vector<std::uint8_t> SampleBmp(int width, int height, bool fourBit);
