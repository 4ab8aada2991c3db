// Text output of a whole NUL-terminated string.
#pragma once

#include <cstring>

#include "platform/drawing.h"

inline void DrawString(HDC dc, int x, int y, const char* text) {
  TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
}
