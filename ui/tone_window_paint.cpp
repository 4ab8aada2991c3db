// Painting of the main window and its two drawing routines.
#include <cstring>

#include "platform/drawing.h"
#include "ui/control_places.h"
#include "ui/draw_string.h"
#include "ui/rate_options.h"
#include "ui/tone_window.h"

void ToneWindow::DrawSunkenFrame(HDC dc, std::int16_t x, std::int16_t y, std::int16_t w,
                                 std::int16_t h) {
  const bool ownDC = dc == 0;
  if (ownDC) dc = GetDC(HWindow());

  // Grey runs along the left and top edges, white along the right and bottom, which makes the
  // inside look sunken. Polyline leaves out its last point, so each path starts on the corner
  // where the other stops: top right ends up white, bottom left grey.
  const POINT shadow[3] = {{x, y + h}, {x, y}, {x + w, y}};
  const POINT light[3] = {{x + w, y}, {x + w, y + h}, {x, y + h}};

  HPEN whitePen = CreatePen(PS_SOLID, 1, 0x00FFFFFF);
  HPEN greyPen = CreatePen(PS_SOLID, 1, 0x00808080);
  HGDIOBJ keptPen = SelectObject(dc, greyPen);
  Polyline(dc, shadow, 3);
  // A pen must be out of the DC before it is deleted, so white replaces grey first, and the
  // caller's pen goes back before white is deleted.
  SelectObject(dc, whitePen);
  DeleteObject(greyPen);
  Polyline(dc, light, 3);
  SelectObject(dc, keptPen);
  DeleteObject(whitePen);

  if (ownDC) ReleaseDC(HWindow(), dc);
}

void ToneWindow::DrawBitmapAt(HDC dc, std::int16_t x, std::int16_t y, HBITMAP bitmap) {
  const bool ownDC = dc == 0;
  if (ownDC) dc = GetDC(HWindow());

  // BitBlt copies between DCs, so the bitmap is selected into a temporary memory DC that matches
  // the target.
  HDC memoryDC = CreateCompatibleDC(dc);
  SelectObject(memoryDC, bitmap);
  BITMAP info = {};
  // A picture that failed to load has no size: nothing is copied.
  if (GetObject(bitmap, sizeof(info), &info) != 0) {
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memoryDC, 0, 0, SRCCOPY);
  }
  // Deleting the memory DC also lets go of the bitmap, which can then be selected again for the
  // next drawing.
  DeleteDC(memoryDC);

  if (ownDC) ReleaseDC(HWindow(), dc);
}

// Alignment and text colour carry over from step to step.
void ToneWindow::Paint(HDC dc, const PaintInfo&) {
  const int labelX = painted::LabelRight - LayoutShift;
  const int optionWidth = 120 + 4 * LayoutShift;

  SetBkColor(dc, GetNearestColor(dc, PanelGrey));

  SetTextAlign(dc, TA_RIGHT);
  DrawString(dc, labelX, 42, "Filename:");
  DrawString(dc, labelX, painted::LengthRow, "Length:");

  SetTextAlign(dc, TA_LEFT);
  DrawSunkenFrame(dc, 438, 6, optionWidth, 70);
  DrawString(dc, 464, 10, "Output Mode");
  DrawSunkenFrame(dc, 438, 98, optionWidth, 70);
  DrawString(dc, 464, 102, "Sample Size");
  DrawSunkenFrame(dc, 438, 190, optionWidth, 90);
  DrawString(dc, 464, 194, "Samples|Sec");
  DrawSunkenFrame(dc, 345, 6, 80, 70);
  DrawString(dc, 371, 10, "Wave");

  DrawBitmapAt(dc, painted::WavePictureX, painted::WavePictureY, SineWave ? SineBitmap : SquareBitmap);

  // A shift of 4 lowers the wave frame by 3 pixels, a shift of 0 by none. The picture starts one
  // pixel inside the frame.
  const int b = (3 * LayoutShift) / 4;
  DrawSunkenFrame(dc, 10, 182 + b, 415, 83);
  DrawBitmapAt(dc, 11, 183 + b, WaveBitmap);

  // Labels are drawn before the text colour changes, so they keep the DC's own colour. In mono the
  // right row stays empty, though RightText keeps its value for the switch back to stereo.
  SetTextAlign(dc, TA_RIGHT);
  if (Stereo) {
    DrawString(dc, labelX, painted::LeftFreqRow, "Left Freq:");
    DrawString(dc, labelX, painted::RightFreqRow, "Right Freq:");
    SetTextColor(dc, SelectedColour);
    DrawString(dc, painted::ValueRight, painted::RightFreqRow, RightText);
  } else {
    DrawString(dc, labelX, painted::LeftFreqRow, "Freq:");
  }
  SetTextAlign(dc, TA_LEFT);
  DrawOutputModeOptions(dc);

  SetTextAlign(dc, TA_RIGHT);
  // The colour has to be set again because the mode options leave behind that of "Mono", dimmed
  // when stereo is chosen.
  SetTextColor(dc, SelectedColour);
  DrawString(dc, painted::ValueRight, painted::LengthRow, LengthText);
  DrawString(dc, painted::ValueRight, painted::LeftFreqRow, LeftText);
  SetTextAlign(dc, TA_LEFT);

  DrawSampleSizeOptions(dc);

  // The chosen rate last.
  for (const RateOption& rate : RateOptions) {
    if (!(this->*rate.chosen)) DrawOption(dc, rate.row, rate.text, false);
  }
  for (const RateOption& rate : RateOptions) {
    if (this->*rate.chosen) DrawOption(dc, rate.row, rate.text, true);
  }
}

// Leaves its colour set in the DC, so a caller drawing other text afterwards must set its own.
void ToneWindow::DrawOption(HDC dc, int y, const char* text, bool chosen) {
  SetTextColor(dc, chosen ? SelectedColour : DimmedColour);
  DrawString(dc, painted::OptionLeft, y, text);
}

// Draws both texts each time, so a toggle recolours the old choice as well as the new one. The DC
// must be left-aligned on entry, which is why callers reset TA_RIGHT first.
void ToneWindow::DrawOutputModeOptions(HDC dc) {
  DrawOption(dc, painted::StereoRow, "Stereo", Stereo);
  DrawOption(dc, painted::MonoRow, "Mono", Mono);
}

void ToneWindow::DrawSampleSizeOptions(HDC dc) {
  DrawOption(dc, painted::Bits16Row, "16 Bit", Bits16);
  DrawOption(dc, painted::Bits8Row, "  8 Bit", Bits8);
}
