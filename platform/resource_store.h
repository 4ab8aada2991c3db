// The program's resources, found by name without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handles.h"

class QIcon;
class QImage;

// Bitmaps are Windows BMP files, icons Windows ICO files, stored as bytes.
// The bytes are read where they are, when a handle is loaded or drawn: they
// stay valid as long as the program runs (the program's are compiled in).
// A bitmap NAME@2X, when registered, is NAME drawn at twice the size: NAME's
// handle draws from it on screens finer than 1x.
void RegisterBitmapResource(const char* name, const std::uint8_t* data, std::size_t size);
void RegisterIconResource(const char* name, const std::uint8_t* data, std::size_t size);

// A new bitmap handle (counted live until DeleteObject), 0 when not found.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, const char* name);

namespace platform_detail {
struct BitmapObject;
struct IconObject;
// The bitmap's 2x drawing, read the first time it is asked for; null when it
// has none.
const QImage* FinePicture(BitmapObject& bitmap);
// The icon's pictures, read the first time they are asked for.
QIcon IconPicture(IconObject& icon);
}  // namespace platform_detail

// Dialog templates. Positions and sizes are in dialog units.
struct DialogItem {
  const char* windowClass;  // "BUTTON", "STATIC" or "EDIT"
  int id;                   // -1 for static texts
  int x, y, width, height;
  std::uint32_t style;
  const char* text;         // Windows-1252
};

struct DialogTemplate {
  std::uint32_t style;
  int x, y, width, height;
  const char* caption;
  const DialogItem* items;
  int itemCount;
};

void RegisterDialogTemplate(const char* name, const DialogTemplate* dialogTemplate);
const DialogTemplate* FindDialogTemplate(const char* name);
