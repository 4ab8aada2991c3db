// The main window: its controls, the tone settings and the generator state
// it owns, its painting and its responses.
#pragma once

#include <cstdint>

#include "engine/output/tone_file.h"
#include "platform/framework.h"
#include "platform/handles.h"

// Control ids
constexpr int IdMakeFile = 101;
constexpr int IdExit = 102;
constexpr int IdOutputMode = 103;
constexpr int IdSampleSize = 104;
constexpr int IdSampleRate = 105;
constexpr int IdInfo = 106;
constexpr int IdWaveShape = 107;
constexpr int IdFileName = 301;
constexpr int IdLength = 501;
constexpr int IdLeftFreq = 502;
constexpr int IdRightFreq = 503;

// The file-name edit's text length, its NUL included: 77 characters fit.
constexpr int FileNameLength = 78;

// Colours, 0x00BBGGRR. Text is drawn on the device's nearest colour to
// PanelGrey, the grey of the class background brush (LTGRAY_BRUSH).
constexpr COLORREF SelectedColour = 0x00FF0000;
constexpr COLORREF DimmedColour = 0x00808080;
constexpr COLORREF PanelGrey = StockLightGrey;

// The program instance, for loading the icon; set by the application.
extern HINSTANCE ProgramInstance;

// The generator record (settings, header and trailer, output file, counts,
// phases, steps, file name, block buffers) is the ToneFile base.
class ToneWindow : public Window, public ToneFile {
 public:
  ToneWindow(Window* parent, const char* caption);
  ~ToneWindow() override;

  Button* MakeFileButton;
  Button* ExitButton;
  Button* OutputModeButton;
  Button* SampleSizeButton;
  Button* SampleRateButton;
  Button* InfoButton;
  Button* WaveShapeButton;
  ScrollBar* LengthBar;
  ScrollBar* LeftFreqBar;
  ScrollBar* RightFreqBar;
  Edit* FileNameEdit;

  std::int16_t LayoutShift = 0;
  char LengthText[12] = {};
  char LeftText[12] = {};
  char RightText[12] = {};
  HDC DrawDC = 0;
  RECT ProgressRect = {};
  bool Rate11025 = false;
  bool Rate22050 = false;
  bool Rate44100 = false;
  bool Bits8 = false;
  bool Bits16 = false;
  bool Mono = false;
  bool Stereo = false;
  bool ProgressFresh = false;
  bool SineWave = false;
  HBITMAP WaveBitmap = 0;
  HBITMAP SineBitmap = 0;
  HBITMAP SquareBitmap = 0;

  // Drawing routines; dc 0 means the window's own.
  void DrawSunkenFrame(HDC dc, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
  void DrawBitmapAt(HDC dc, std::int16_t x, std::int16_t y, HBITMAP bitmap);

  // Responses, bound to the control ids.
  void NewLength(const Message& msg);       // IdLength
  void NewLeftFreq(const Message& msg);     // IdLeftFreq
  void NewRightFreq(const Message& msg);    // IdRightFreq
  void MakeFileResponse(const Message& msg);  // IdMakeFile
  void ExitResponse(const Message& msg);    // IdExit
  void ToggleOutputMode(const Message& msg);  // IdOutputMode
  void ToggleSampleSize(const Message& msg);  // IdSampleSize
  void StepSampleRate(const Message& msg);  // IdSampleRate
  void InfoResponse(const Message& msg);    // IdInfo
  void ToggleWaveShape(const Message& msg);  // IdWaveShape

  void MakeFile();
  void ShowProgress();

 protected:
  void GetClassSettings(ClassSettings& settings) override;
  void SetupWindow() override;
  void Paint(HDC dc, const PaintInfo& info) override;

 private:
  void DrawValueText(int y, const char* text);
  // An option text of the frames on the right, at painted::OptionLeft with
  // the DC's alignment (left): in SelectedColour when chosen, else in DimmedColour.
  void DrawOption(HDC dc, int y, const char* text, bool chosen);
  void DrawOutputModeOptions(HDC dc);  // "Stereo", then "Mono"
  void DrawSampleSizeOptions(HDC dc);  // "16 Bit", then "  8 Bit"

  // Names the controls for assistive tools and lays the keyboard path
  // they offer; TellValues gives them the values as the window shows them.
  void DescribeControls();
  void TellValues();
};
