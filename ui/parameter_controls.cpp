// The seven responses that change a tone setting and redraw the change at
// once through a DC of their own, where Paint would put it.
#include <cstdio>
#include <cstring>

#include "engine/tone_settings.h"
#include "platform/drawing.h"
#include "platform/window_services.h"
#include "ui/draw_string.h"
#include "ui/tone_window.h"

// A scroll bar's value text, right-aligned at 164 on its bar's row.
void ToneWindow::DrawValueText(int y, const char* text) {
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  SetTextAlign(DrawDC, TA_RIGHT);
  SetTextColor(DrawDC, SelectedColour);
  DrawString(DrawDC, 164, y, text);
  ReleaseDC(HWindow(), DrawDC);
}

void ToneWindow::NewLength(const Message&) {
  const int p = LengthBar->GetPosition();
  LengthSecs = LengthSecsOf(p);
  std::snprintf(LengthText, sizeof(LengthText), "%5.1f Sec", LengthSecs.ToDouble());

  DrawValueText(80, LengthText);
  TellValues();
}

void ToneWindow::NewLeftFreq(const Message&) {
  const int p = LeftFreqBar->GetPosition();
  LeftFreq = static_cast<std::int16_t>(p);
  std::snprintf(LeftText, sizeof(LeftText), "%6d Hz", p);

  DrawValueText(120, LeftText);
  TellValues();
}

void ToneWindow::NewRightFreq(const Message&) {
  const int p = RightFreqBar->GetPosition();
  RightFreq = static_cast<std::int16_t>(p);
  std::snprintf(RightText, sizeof(RightText), "%6d Hz", p);

  DrawValueText(160, RightText);
  TellValues();
}

void ToneWindow::ToggleOutputMode(const Message&) {
  const int labelX = 94 - LayoutShift;
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  SetTextAlign(DrawDC, TA_RIGHT);
  if (Stereo) {
    Stereo = false;
    Mono = true;
    Header.Channels = 1;
    // Blanks in the background colour cover the right channel's label and
    // value text; labels are still in the DC's black.
    DrawString(DrawDC, labelX, 120, "           Freq:");
    DrawString(DrawDC, labelX, 160, "                      ");
    DrawString(DrawDC, 164, 160, "                 ");
    ShowWindow(RightFreqBar->HWindow(), SW_HIDE);
  } else {
    Mono = false;
    Stereo = true;
    Header.Channels = 2;
    DrawString(DrawDC, labelX, 120, "Left Freq:");
    DrawString(DrawDC, labelX, 160, "Right Freq:");
    SetTextColor(DrawDC, SelectedColour);
    DrawString(DrawDC, 164, 160, RightText);
    ShowWindow(RightFreqBar->HWindow(), SW_SHOW);
  }
  SetTextAlign(DrawDC, TA_LEFT);
  DrawOutputModeOptions(DrawDC);
  ReleaseDC(HWindow(), DrawDC);
  TellValues();
}

void ToneWindow::ToggleSampleSize(const Message&) {
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  if (Bits16) {
    Bits16 = false;
    Bits8 = true;
    Header.BitsPerSample = 8;
  } else {
    Bits8 = false;
    Bits16 = true;
    Header.BitsPerSample = 16;
  }
  DrawSampleSizeOptions(DrawDC);
  ReleaseDC(HWindow(), DrawDC);
  TellValues();
}

// 22050 -> 44100 -> 11025 -> 22050; only the two texts that change are
// redrawn.
void ToneWindow::StepSampleRate(const Message&) {
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  if (Rate22050) {
    Rate22050 = false;
    Rate44100 = true;
    Header.SampleRate = 44100;
    DrawOption(DrawDC, 240, "22050", false);
    DrawOption(DrawDC, 260, "44100", true);
  } else if (Rate11025) {
    Rate11025 = false;
    Rate22050 = true;
    Header.SampleRate = 22050;
    DrawOption(DrawDC, 220, "11025", false);
    DrawOption(DrawDC, 240, "22050", true);
  } else if (Rate44100) {
    Rate44100 = false;
    Rate11025 = true;
    Header.SampleRate = 11025;
    DrawOption(DrawDC, 260, "44100", false);
    DrawOption(DrawDC, 220, "11025", true);
  }
  ReleaseDC(HWindow(), DrawDC);
  TellValues();
}

void ToneWindow::ToggleWaveShape(const Message&) {
  if (SineWave) {
    SineWave = false;
    SquareWave = true;
    DrawBitmapAt(0, 372, 34, SquareBitmap);
  } else {
    SquareWave = false;
    SineWave = true;
    DrawBitmapAt(0, 372, 34, SineBitmap);
  }
  TellValues();
}
