// Drawing services: device contexts, text, pens, bitmaps.
// A device context (DC) draws into its window's client surface; releasing
// a window DC shows what it drew on screen at once, even in the middle of a
// long command that processes no events.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Window DCs. A fresh DC has black text, an opaque background (the white of
// the device until SetBkColor), TA_LEFT | TA_TOP, the system font and a
// black 1-pixel pen selected.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// The device's nearest solid colour (the identity on a 24-bit display).
COLORREF GetNearestColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);      // returns the previous one
COLORREF SetTextColor(HDC dc, COLORREF colour);    // returns the previous one
unsigned SetTextAlign(HDC dc, unsigned align);      // returns the previous one

// Draws count bytes of Windows-1252 text at (x, y): y is the top, x the left
// edge (TA_LEFT) or the right edge (TA_RIGHT). Each character cell is filled
// with the background colour; blanks and 0xA0 paint background only.
// Count 0 draws nothing.
bool TextOut(HDC dc, int x, int y, const char* text, int count);

HPEN CreatePen(int style, int width, COLORREF colour);
// Selects a pen or bitmap into a DC; returns the object selected before
// (for a memory DC's first bitmap selection, its initial 1x1 bitmap).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a pen or bitmap. Stock objects ignore it.
bool DeleteObject(HGDIOBJ object);
// Draws count - 1 segments with the selected pen; the final point is left out.
bool Polyline(HDC dc, const POINT* points, int count);

HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);

struct BITMAP {
  int bmType;
  int bmWidth;
  int bmHeight;
  int bmWidthBytes;
  int bmPlanes;
  int bmBitsPixel;
  void* bmBits;
};
// For a bitmap handle fills a BITMAP (size = sizeof(BITMAP)); returns the
// bytes stored, 0 for an unknown handle.
int GetObject(HGDIOBJ object, int size, void* out);

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source,
            int sourceX, int sourceY, std::uint32_t rop);

HGDIOBJ GetStockObject(int which);
