// Handle, colour and geometry types of the drawing and window services.
// Handles are small integers; 0 means none.
#pragma once

#include <cstdint>

using HANDLE16 = std::uint16_t;
using HWND = HANDLE16;
using HDC = HANDLE16;
using HGDIOBJ = HANDLE16;
using HPEN = HANDLE16;
using HBITMAP = HANDLE16;
using HBRUSH = HANDLE16;
using HICON = HANDLE16;
using HCURSOR = HANDLE16;
using HINSTANCE = HANDLE16;

// 0x00BBGGRR
using COLORREF = std::uint32_t;

// Each channel is widened to 32 bits before its shift, and the top byte stays 0. RGB(255, 128, 0)
// gives 0xFF | 0x8000, which is 0x000080FF.
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
// The cast keeps the low 8 bits, so higher channels drop out without a mask. From 0x000080FF the
// three getters return 255, 128 and 0.
constexpr std::uint8_t GetRValue(COLORREF c) { return std::uint8_t(c); }
constexpr std::uint8_t GetGValue(COLORREF c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t GetBValue(COLORREF c) { return std::uint8_t(c >> 16); }

struct POINT {
  int x;
  int y;
};

// Left 10 and right 30 cover columns 10 to 29, 20 in all. POINT holds ints, so a coordinate copied
// from one must lie in -32768..32767 to keep its value here.
struct RECT {
  std::int16_t left;
  std::int16_t top;
  std::int16_t right;   // excluded
  std::int16_t bottom;  // excluded
};

// Text alignment
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 & 2 is 2), so telling the two apart takes a comparison of both
// bits, not a test of one.
constexpr unsigned TA_CENTER = 6;

// Pens
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Raster operations
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Stock objects
constexpr int WHITE_BRUSH = 0;
// The brush indexes are added to kStockBase to form handles, GRAY_BRUSH giving 0xFF02, so they
// must stay distinct and below 0x10, where the stock pen sits.
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
// The stock brushes' colours; the light grey is also the classic panel's.
constexpr COLORREF StockWhite = RGB(255, 255, 255);
constexpr COLORREF StockLightGrey = RGB(192, 192, 192);
constexpr COLORREF StockGrey = RGB(128, 128, 128);

// System metrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;

// Cursors
constexpr int IDC_ARROW = 32512;
constexpr int IDC_WAIT = 32514;

// Message boxes
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_TYPEMASK = 0x000F;
constexpr unsigned MB_ICONHAND = 0x0010;
constexpr unsigned MB_ICONQUESTION = 0x0020;
// Icons are values within MB_ICONMASK, not flags: 0x0030 has the bits of both MB_ICONHAND and
// MB_ICONQUESTION, so mask first, then compare.
constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
constexpr unsigned MB_ICONASTERISK = 0x0040;
constexpr unsigned MB_ICONMASK = 0x00F0;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Window styles
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
// Includes the WS_BORDER bit, so a test for a caption must find both bits of 0x00C00000 set.
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP; the kind of window decides
// which meaning applies.
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and the two box styles: 0xC0 + 0x08 + 0x04 +
// 0x02 + 0x01 is 0xCF in the third byte.
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Control styles
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_LEFTTEXT = 0x0020;
constexpr std::uint32_t BS_TYPEMASK = 0x000F;
constexpr std::uint32_t ES_LEFT = 0x0000;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr std::uint32_t SS_LEFT = 0x0000;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;
constexpr std::uint32_t SS_TYPEMASK = 0x001F;
constexpr std::uint32_t SBS_HORZ = 0x0000;

// Class styles
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;

// Scroll actions, as delivered to a scroll bar's response
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;
