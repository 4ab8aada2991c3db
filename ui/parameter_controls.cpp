// The seven responses that change a tone setting and redraw the change at
// once through a DC of their own, where Paint would put it.
#include <cstring>
#include <iterator>

#include "engine/tone_settings.h"
#include "platform/drawing.h"
#include "platform/number_text.h"
#include "platform/window_services.h"
#include "ui/control_places.h"
#include "ui/draw_string.h"
#include "ui/rate_options.h"
#include "ui/tone_window.h"

// A scroll bar's value text, right-aligned on its bar's row.
void ToneWindow::DrawValueText(int y, const char* text) {
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  SetTextAlign(DrawDC, TA_RIGHT);
  SetTextColor(DrawDC, SelectedColour);
  DrawString(DrawDC, painted::ValueRight, y, text);
  ReleaseDC(HWindow(), DrawDC);
}

void ToneWindow::NewLength(const Message&) {
  const int p = LengthBar->GetPosition();
  LengthSecs = LengthSecsOf(p);
  FormatReal(LengthText, sizeof(LengthText), LengthSecs.ToDouble(), 5, 1, " Sec");

  DrawValueText(painted::LengthRow, LengthText);
  TellValues();
}

void ToneWindow::NewLeftFreq(const Message&) {
  const int p = LeftFreqBar->GetPosition();
  LeftFreq = static_cast<std::int16_t>(p);
  FormatInteger(LeftText, sizeof(LeftText), p, 6, " Hz");

  DrawValueText(painted::LeftFreqRow, LeftText);
  TellValues();
}

void ToneWindow::NewRightFreq(const Message&) {
  const int p = RightFreqBar->GetPosition();
  RightFreq = static_cast<std::int16_t>(p);
  FormatInteger(RightText, sizeof(RightText), p, 6, " Hz");

  DrawValueText(painted::RightFreqRow, RightText);
  TellValues();
}

void ToneWindow::ToggleOutputMode(const Message&) {
  const int labelX = painted::LabelRight - LayoutShift;
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  SetTextAlign(DrawDC, TA_RIGHT);
  if (Stereo) {
    Stereo = false;
    Mono = true;
    Header.Channels = 1;
    // Blanks in the background colour cover the right channel's label and
    // value text; labels are still in the DC's black.
    DrawString(DrawDC, labelX, painted::LeftFreqRow, "           Freq:");
    DrawString(DrawDC, labelX, painted::RightFreqRow, "                      ");
    DrawString(DrawDC, painted::ValueRight, painted::RightFreqRow, "                 ");
    ShowWindow(RightFreqBar->HWindow(), SW_HIDE);
  } else {
    Mono = false;
    Stereo = true;
    Header.Channels = 2;
    DrawString(DrawDC, labelX, painted::LeftFreqRow, "Left Freq:");
    DrawString(DrawDC, labelX, painted::RightFreqRow, "Right Freq:");
    SetTextColor(DrawDC, SelectedColour);
    DrawString(DrawDC, painted::ValueRight, painted::RightFreqRow, RightText);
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

// Each rate steps to the next in the list, the last to the first (22050 ->
// 44100 -> 11025 -> 22050); only the two texts that change are redrawn.
void ToneWindow::StepSampleRate(const Message&) {
  const RateOption& from = ChosenRate(*this);
  const RateOption& to = RateOptions[(&from - RateOptions + 1) % std::size(RateOptions)];
  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  this->*from.chosen = false;
  this->*to.chosen = true;
  Header.SampleRate = to.rate;
  DrawOption(DrawDC, from.row, from.text, false);
  DrawOption(DrawDC, to.row, to.text, true);
  ReleaseDC(HWindow(), DrawDC);
  TellValues();
}

void ToneWindow::ToggleWaveShape(const Message&) {
  if (SineWave) {
    SineWave = false;
    SquareWave = true;
    DrawBitmapAt(0, painted::WavePictureX, painted::WavePictureY, SquareBitmap);
  } else {
    SquareWave = false;
    SineWave = true;
    DrawBitmapAt(0, painted::WavePictureX, painted::WavePictureY, SineBitmap);
  }
  TellValues();
}
