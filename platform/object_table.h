// The handle table behind every handle the services give out: windows,
// device contexts, pens, brushes, bitmaps, icons and cursors share one
// 16-bit namespace, so SelectObject and DeleteObject can tell them apart.
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <variant>

#include "platform/handles.h"

class QWidget;
class Window;

namespace platform_detail {

struct WindowObject {
  QWidget* widget;
  Window* owner;  // nullptr for windows that have no framework object
};

struct DeviceContext {
  enum class Kind { Window, Paint, Memory } kind = Kind::Window;
  HWND window = 0;
  COLORREF textColour = 0x000000;
  COLORREF backColour = 0xFFFFFF;
  unsigned align = 0;
  HPEN pen = 0;
  HBITMAP bitmap = 0;  // memory DCs
  QRegion clip;        // paint DCs
  QRect drawn;         // what to show on screen at release
};

struct PenObject {
  int style;
  int width;
  COLORREF colour;
};

struct BrushObject {
  COLORREF colour;
};

struct BitmapObject {
  QImage image;
  int bitsPixel;
  // The same picture drawn at twice the resolution, when the program has
  // one, for screens finer than 1x: its stored file, read on first use
  // (FinePicture), since a screen at 1x never needs it.
  QByteArray fineSource = QByteArray();
  QImage fine = QImage();
};

struct IconObject {
  // The stored ICO file, read on first use (IconPicture): reading it loads
  // an image plugin.
  QByteArray source;
  QIcon icon = QIcon();
};

struct CursorObject {
  int id;
};

using Object = std::variant<WindowObject, DeviceContext, PenObject, BrushObject, BitmapObject,
                            IconObject, CursorObject>;

// Fixed handles above the range handed out, never deleted.
constexpr HANDLE16 kStockBase = 0xFF00;
constexpr HANDLE16 kStockBlackPen = 0xFF10;
constexpr HANDLE16 kStockBitmap = 0xFF11;  // a memory DC's initial 1x1 bitmap
constexpr HANDLE16 kArrowCursor = 0xFF20;
constexpr HANDLE16 kWaitCursor = 0xFF21;
constexpr HANDLE16 kInstance = 0xFF30;

bool IsStock(HANDLE16 handle);

// Adds an object; returns 0 when the table is full.
HANDLE16 AddObject(Object object);
void RemoveObject(HANDLE16 handle);
Object* FindObject(HANDLE16 handle);

template <class T>
T* Find(HANDLE16 handle) {
  Object* object = FindObject(handle);
  return object ? std::get_if<T>(object) : nullptr;
}

// True when some DC has the pen or bitmap selected.
bool IsSelected(HANDLE16 handle);

}  // namespace platform_detail

namespace platform_detail {
// Gives a widget a window handle, and takes it back.
HWND RegisterWindow(QWidget* widget, Window* owner);
void UnregisterWindow(HWND handle);
}  // namespace platform_detail
