#include "platform/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/object_table.h"
#include "platform/qt_bridge.h"
#include "platform/resource_store.h"
#include "platform/system_font.h"
#include "platform/text_1252.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace {

constexpr COLORREF kInvalidColour = 0xFFFFFFFF;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

WindowWidget* PaintingWidget(HWND window) {
  return qobject_cast<WindowWidget*>(WidgetOf(window));
}

QImage* Target(DeviceContext& dc) {
  if (dc.kind == DeviceContext::Kind::Memory) {
    auto* bitmap = Find<BitmapObject>(dc.bitmap);
    return bitmap ? &bitmap->image : nullptr;
  }
  WindowWidget* widget = PaintingWidget(dc.window);
  return widget ? &widget->Surface() : nullptr;
}

// Runs one drawing operation on the DC's target with a painter of its own:
// contexts held at the same time never hold painters at the same time.
template <class Operation>
bool Draw(HDC handle, Operation operation) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc) return false;
  QImage* image = Target(*dc);
  if (!image || image->isNull()) return false;
  QPainter painter(image);
  if (dc->kind == DeviceContext::Kind::Paint) painter.setClipRegion(dc->clip);
  QRect touched = operation(painter, *dc);
  if (dc->kind == DeviceContext::Kind::Window) dc->drawn |= touched;
  return true;
}

// A surface at a device pixel ratio above 1 holds more pixels than the
// logical ones everything is placed in; its painter scales each operation.
bool IsScaled(const QImage& image) { return image.devicePixelRatio() != 1.0; }

// The text's cells as the system font lays them out at 1x: their width and
// where each character starts. A scaled surface keeps the very same cells,
// so whatever overdraws or erases a text covers what it covered at 1x.
struct TextCells {
  int width = 0;
  int height = 0;
  int ascent = 0;
  std::vector<int> starts;
};

TextCells LayOutCells(const QString& s) {
  // Metrics of a 1x device, whatever the screen's ratio.
  static QImage reference(1, 1, QImage::Format_RGB32);
  QFontMetrics metrics(SystemFont(), &reference);
  TextCells cells;
  cells.width = metrics.horizontalAdvance(s);
  cells.height = metrics.height();
  cells.ascent = metrics.ascent();
  cells.starts.reserve(std::size_t(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) cells.starts.push_back(metrics.horizontalAdvance(s.left(i)));
  return cells;
}

// Each character drawn in the system font at the surface's size, from the
// start of its 1x cell: the text is as sharp as the screen allows and stays
// where it stands at 1x.
void DrawScaledText(QPainter& painter, const QString& s, int left, int top, const TextCells& cells) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u' ' || s[i] == QChar(0xA0)) continue;
    painter.drawText(QPoint(left + cells.starts[std::size_t(i)], top + cells.ascent), QString(s[i]));
  }
}

HDC NewWindowDC(HWND window, DeviceContext::Kind kind) {
  DeviceContext dc;
  dc.kind = kind;
  dc.window = window;
  dc.pen = kStockBlackPen;
  return AddObject(dc);
}

// Bresenham's line from a to b, b itself left out.
void AddLinePixels(POINT a, POINT b, QPolygon& out) {
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int error = dx + dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    out << QPoint(x, y);
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace

HDC GetDC(HWND window) {
  if (!PaintingWidget(window)) return 0;
  return NewWindowDC(window, DeviceContext::Kind::Window);
}

int ReleaseDC(HWND window, HDC handle) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc || dc->kind != DeviceContext::Kind::Window || dc->window != window) return 0;
  QRect drawn = dc->drawn;
  RemoveObject(handle);
  if (WindowWidget* widget = PaintingWidget(window)) widget->ShowNow(drawn);
  return 1;
}

COLORREF GetNearestColor(HDC handle, COLORREF colour) {
  // The surfaces hold 24-bit colour: every colour is solid.
  return Find<DeviceContext>(handle) ? (colour & 0x00FFFFFF) : kInvalidColour;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc) return kInvalidColour;
  return std::exchange(dc->backColour, colour & 0x00FFFFFF);
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc) return kInvalidColour;
  return std::exchange(dc->textColour, colour & 0x00FFFFFF);
}

unsigned SetTextAlign(HDC handle, unsigned align) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc) return 0xFFFFFFFF;
  return std::exchange(dc->align, align);
}

bool TextOut(HDC handle, int x, int y, const char* text, int count) {
  if (!text || count < 0) return false;
  if (count == 0) return Find<DeviceContext>(handle) != nullptr;
  QString s = FromWindows1252(text, count);
  return Draw(handle, [&](QPainter& painter, DeviceContext& dc) {
    painter.setFont(SystemFont());
    if (IsScaled(*static_cast<QImage*>(painter.device()))) {
      TextCells layout = LayOutCells(s);
      int left = x;
      if ((dc.align & TA_CENTER) == TA_CENTER) {
        left = x - layout.width / 2;
      } else if (dc.align & TA_RIGHT) {
        left = x - layout.width;
      }
      QRect cells(left, y, layout.width, layout.height);
      painter.fillRect(cells, ToQColor(dc.backColour));
      painter.setPen(ToQColor(dc.textColour));
      DrawScaledText(painter, s, left, y, layout);
      return cells;
    }
    QFontMetrics metrics = painter.fontMetrics();
    int width = metrics.horizontalAdvance(s);
    int left = x;
    if ((dc.align & TA_CENTER) == TA_CENTER) {
      left = x - width / 2;
    } else if (dc.align & TA_RIGHT) {
      left = x - width;
    }
    QRect cells(left, y, width, metrics.height());
    painter.fillRect(cells, ToQColor(dc.backColour));
    painter.setPen(ToQColor(dc.textColour));
    painter.drawText(QPoint(left, y + metrics.ascent()), s);
    return cells;
  });
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  return AddObject(PenObject{style, std::max(width, 1), colour & 0x00FFFFFF});
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc) return 0;
  if (Find<PenObject>(object)) return std::exchange(dc->pen, object);
  if (Find<BitmapObject>(object)) {
    if (dc->kind != DeviceContext::Kind::Memory) return 0;
    return std::exchange(dc->bitmap, object);
  }
  return 0;
}

bool DeleteObject(HGDIOBJ object) {
  if (IsStock(object)) return Find<BrushObject>(object) || Find<PenObject>(object) ||
                              Find<BitmapObject>(object);
  if (!Find<PenObject>(object) && !Find<BitmapObject>(object)) return false;
  // An object still selected stays: deleting it would leave the DC drawing
  // with something that is gone.
  if (IsSelected(object)) return false;
  RemoveObject(object);
  return true;
}

bool Polyline(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return false;
  return Draw(handle, [&](QPainter& painter, DeviceContext& dc) {
    auto* pen = Find<PenObject>(dc.pen);
    PenObject use = pen ? *pen : PenObject{PS_SOLID, 1, 0};
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    if (use.style == PS_NULL) return QRect();
    if (use.width <= 1) {
      // Thin lines are plotted here, from each start point up to but not
      // including the end point, whatever the direction.
      QPolygon pixels;
      for (int i = 0; i + 1 < count; ++i) AddLinePixels(points[i], points[i + 1], pixels);
      if (IsScaled(*static_cast<QImage*>(painter.device()))) {
        // Each pixel of the 1x line becomes the square it covers at the
        // surface's ratio: the line keeps its place and its thickness.
        for (const QPoint& p : pixels) painter.fillRect(QRect(p, QSize(1, 1)), ToQColor(use.colour));
      } else {
        painter.setPen(QPen(ToQColor(use.colour), 1));
        painter.drawPoints(pixels);
      }
      return pixels.boundingRect();
    }
    QPen qpen(ToQColor(use.colour), use.width);
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(qpen);
    painter.drawPolyline(polygon);
    return polygon.boundingRect().adjusted(-use.width, -use.width, use.width, use.width);
  });
}

HDC CreateCompatibleDC(HDC) {
  DeviceContext dc;
  dc.kind = DeviceContext::Kind::Memory;
  dc.pen = kStockBlackPen;
  dc.bitmap = kStockBitmap;
  return AddObject(dc);
}

bool DeleteDC(HDC handle) {
  auto* dc = Find<DeviceContext>(handle);
  if (!dc || dc->kind != DeviceContext::Kind::Memory) return false;
  RemoveObject(handle);
  return true;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  auto* bitmap = Find<BitmapObject>(object);
  if (!bitmap) return 0;
  if (!out) return int(sizeof(BITMAP));
  BITMAP info{};
  info.bmWidth = bitmap->image.width();
  info.bmHeight = bitmap->image.height();
  info.bmWidthBytes = (info.bmWidth * bitmap->bitsPixel + 15) / 16 * 2;
  info.bmPlanes = 1;
  info.bmBitsPixel = bitmap->bitsPixel;
  int stored = std::clamp(size, 0, int(sizeof(BITMAP)));
  std::memcpy(out, &info, std::size_t(stored));
  return stored;
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, std::uint32_t rop) {
  if (rop != SRCCOPY) return false;
  auto* from = Find<DeviceContext>(source);
  if (!from) return false;
  QImage* sourceImage = Target(*from);
  if (!sourceImage) return false;
  QRect area = QRect(sourceX, sourceY, width, height).intersected(
      QRect(QPoint(0, 0), sourceImage->deviceIndependentSize().toSize()));
  QPoint at(x + area.left() - sourceX, y + area.top() - sourceY);
  const qreal ratio = sourceImage->devicePixelRatio();
  if (ratio == 1.0) {
    // A DC copying from its own surface reads the old pixels: a copy of the
    // area. Any other source is only read, so it is shared, not copied.
    auto* to = Find<DeviceContext>(dest);
    const bool own = to && Target(*to) == sourceImage;
    const QImage pixels = own ? sourceImage->copy(area) : *sourceImage;
    const QRect fromArea = own ? QRect(QPoint(0, 0), area.size()) : area;
    // A picture that has a 2x drawing gives it for finer screens.
    auto* bitmap = from->kind == DeviceContext::Kind::Memory ? Find<BitmapObject>(from->bitmap) : nullptr;
    return Draw(dest, [&](QPainter& painter, DeviceContext&) {
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      if (const qreal scale = painter.device()->devicePixelRatioF(); scale != 1.0) {
        // A picture on a finer surface, over the same logical pixels: each
        // screen pixel takes the colours of the picture's pixels in the
        // share that it covers of each, so edges stay where they are and a
        // one-pixel row stays whole (a filter that samples at pixel centres
        // would blend it into its neighbours at a scale like 1.25). The
        // screen pixels are those that a fill of the logical area covers.
        const auto first = [scale](int logical) { return qRound(logical * scale); };
        const QRect target(at, area.size());
        const QPoint origin(first(target.left()), first(target.top()));
        const QSize device(first(target.right() + 1) - origin.x(), first(target.bottom() + 1) - origin.y());
        const QImage* fine = bitmap && scale > 1.0 ? FinePicture(*bitmap) : nullptr;
        const bool useFine = fine != nullptr;
        const QImage source = useFine ? fine->copy(QRect(area.topLeft() * 2, area.size() * 2))
                                        : pixels.copy(fromArea);
        const int sourceScale = useFine ? 2 : 1;
        const int enlarge = std::max(1, 2 * qCeil(scale) / sourceScale);
        QImage scaled = source.scaled(source.size() * enlarge, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(scale);
        painter.drawImage(QPointF(origin) / scale, scaled);
      } else {
        painter.drawImage(at, pixels, fromArea);
      }
      return QRect(at, area.size());
    });
  }
  // A scaled surface as the source: its device pixels over the logical
  // area.
  const QRect device(QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
                     QPoint(qRound((area.right() + 1) * ratio) - 1, qRound((area.bottom() + 1) * ratio) - 1));
  QImage pixels = sourceImage->copy(device);
  pixels.setDevicePixelRatio(1.0);
  return Draw(dest, [&](QPainter& painter, DeviceContext&) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(at, area.size()), pixels);
    return QRect(at, area.size());
  });
}

HGDIOBJ GetStockObject(int which) {
  HANDLE16 handle = HANDLE16(kStockBase + which);
  return which >= 0 && Find<BrushObject>(handle) ? handle : 0;
}
