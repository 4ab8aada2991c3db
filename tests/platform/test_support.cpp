/*
 * Gives the platform tests windows that log what reaches them, a way to run pending events, pixel
 * checks on captured images and BMP bytes built in memory. Tests usually act on a window, call
 * Settle so that queued events run, then read the logs or examine an image. The logs only grow
 * until a test clears them.
 */
#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <initializer_list>
#include <memory>

#include "platform/drawing.h"

TestWindow::TestWindow(int width, int height) : Window(nullptr, "Test") {
  Attr.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  Attr.x = 30;
  Attr.y = 40;
  Attr.width = width;
  Attr.height = height;
}

void TestWindow::GetClassSettings(ClassSettings& settings) {
  settings.background = GetStockObject(LTGRAY_BRUSH);
}

// The area is logged before the callback runs and even when none is set, so painted.back() is the
// latest paint's area.
void TestWindow::Paint(HDC dc, const PaintInfo& info) {
  painted.push_back(info.paint);
  if (onPaint) onPaint(dc, info);
}

ControlsWindow::ControlsWindow(const char* secondText, int secondWidth, int secondHeight)
    : TestWindow(320, 200) {
  bar = new ScrollBar(this, IdBar, 10, 10, 160, 0);
  edit = new Edit(this, IdEdit, "anyname.wav", 10, 40, 160, 24, 78);
  first = new Button(this, IdFirst, "First", 10, 80, 100, 24);
  second = new Button(this, IdSecond, secondText, 120, 80, secondWidth, secondHeight);
  // Both lists grow in the same response, so equal indexes describe the same message.
  for (int id : {IdBar, IdEdit, IdFirst, IdSecond}) {
    BindResponse(id, [this](const Message& m) {
      got.push_back({m.id, m.code});
      positions.push_back(m.position);
    });
  }
}

void ControlsWindow::SetupWindow() {
  bar->SetRange(1, 100);
  bar->SetPosition(10);
}

// processEvents alone can leave deferred deletes pending, so they are sent explicitly. Handling
// one event may post another, hence several rounds; timers not yet due are not waited for.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

bool AllOf(const QImage& image, const QRect& rect, QColor colour) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (Pixel(image, x, y) != colour) return false;
    }
  }
  return true;
}

// Coordinates are image pixels and both edges are inclusive: differing pixels at (5, 3) and (9, 7)
// give a 5 x 5 rectangle at (5, 3). If nothing differs the result is a null QRect, whose isValid()
// is false.
QRect InkBounds(const QImage& image, const QRect& area, QColor background) {
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Pixel(image, x, y) != background) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// Call this before the code that blocks in a modal dialog: the dialog's own event loop fires the
// timer. It polls until a modal widget is active, then answers once.
void WhenModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before answering, since the answer may run events and would otherwise be called
      // again. The timer is emitting this signal, so its deletion is deferred.
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start();
}

std::vector<std::uint8_t> SampleBmp(int width, int height, bool fourBit) {
  // Corners red, green, blue and black on white, written by hand.
  const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                     qRgb(0, 0, 255), qRgb(255, 255, 255)};
  auto index = [&](int x, int y) {
    if (x == 0 && y == 0) return 1;
    if (x == width - 1 && y == 0) return 2;
    if (x == 0 && y == height - 1) return 3;
    if (x == width - 1 && y == height - 1) return 0;
    return 4;
  };
  int bits = fourBit ? 4 : 8;
  int colours = fourBit ? 16 : 256;
  // Rows are padded to four bytes: 5 pixels at 8 bits are 40 bits, which take 8 bytes.
  int row = (width * bits + 31) / 32 * 4;
  std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(colours);
  std::uint32_t size = offset + std::uint32_t(row * height);
  std::vector<std::uint8_t> out;
  // Writes the low byte first, as BMP fields require.
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
  };
  out.push_back('B');
  out.push_back('M');
  put(size, 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(std::uint32_t(width), 4);
  put(std::uint32_t(height), 4);
  put(1, 2);
  put(std::uint32_t(bits), 2);
  put(0, 4);
  put(std::uint32_t(row * height), 4);
  put(2835, 4);
  put(2835, 4);
  put(std::uint32_t(colours), 4);
  put(0, 4);
  for (int i = 0; i < colours; ++i) {
    QRgb c = i < int(palette.size()) ? palette[std::size_t(i)] : qRgb(0, 0, 0);
    out.push_back(std::uint8_t(qBlue(c)));
    out.push_back(std::uint8_t(qGreen(c)));
    out.push_back(std::uint8_t(qRed(c)));
    out.push_back(0);
  }
  // A positive height in the header means rows are stored bottom up.
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> line(std::size_t(row), 0);
    for (int x = 0; x < width; ++x) {
      int value = index(x, y);
      if (fourBit) {
        // The left pixel of each pair takes the high four bits: index 1 at x = 0 gives 0x10.
        line[std::size_t(x / 2)] |= std::uint8_t(x % 2 ? value : value << 4);
      } else {
        line[std::size_t(x)] = std::uint8_t(value);
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}
