// Construction, class settings, set-up and destruction of the main window.
#include "ui/tone_window.h"

#include <cstring>

#include "platform/drawing.h"
#include "platform/resource_store.h"
#include "platform/window_services.h"

HINSTANCE ProgramInstance = 0;

ToneWindow::ToneWindow(Window* parent, const char* caption) : Window(parent, caption) {
  LayoutShift = GetSystemMetrics(SM_CXSCREEN) > 800 ? 4 : 0;
  Attr.x = 30;
  Attr.y = 40;
  Attr.width = 580 + 4 * LayoutShift;
  Attr.height = 340 + 3 * LayoutShift;
  // No maximise box: the layout is fixed in client pixels.
  Attr.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

  // Creation order is also the children's window and z-order.
  LengthBar = new ScrollBar(this, IdLength, 180, 80, 160, 0);
  LeftFreqBar = new ScrollBar(this, IdLeftFreq, 180, 120, 160, 0);
  RightFreqBar = new ScrollBar(this, IdRightFreq, 180, 160, 160, 0);
  FileNameEdit = new Edit(this, IdFileName, "anyname.wav", 110, 40, 160, 24 + LayoutShift, 78);
  MakeFileButton = new Button(this, IdMakeFile, "Make File", 20, 272, 100, 24);
  ExitButton = new Button(this, IdExit, "Exit", 140, 272, 100, 24);
  InfoButton = new Button(this, IdInfo, "Info", 260, 272, 100, 24);
  OutputModeButton = new Button(this, IdOutputMode, "", 444, 10, 12, 18);
  SampleSizeButton = new Button(this, IdSampleSize, "", 444, 102, 12, 18);
  SampleRateButton = new Button(this, IdSampleRate, "", 444, 194, 12, 18);
  WaveShapeButton = new Button(this, IdWaveShape, "", 351, 10, 12, 18);

  BindResponse(IdLength, [this](const Message& msg) { NewLength(msg); });
  BindResponse(IdLeftFreq, [this](const Message& msg) { NewLeftFreq(msg); });
  BindResponse(IdRightFreq, [this](const Message& msg) { NewRightFreq(msg); });
  BindResponse(IdMakeFile, [this](const Message& msg) { MakeFileResponse(msg); });
  BindResponse(IdExit, [this](const Message& msg) { ExitResponse(msg); });
  BindResponse(IdOutputMode, [this](const Message& msg) { ToggleOutputMode(msg); });
  BindResponse(IdSampleSize, [this](const Message& msg) { ToggleSampleSize(msg); });
  BindResponse(IdSampleRate, [this](const Message& msg) { StepSampleRate(msg); });
  BindResponse(IdInfo, [this](const Message& msg) { InfoResponse(msg); });
  BindResponse(IdWaveShape, [this](const Message& msg) { ToggleWaveShape(msg); });
}

ToneWindow::~ToneWindow() {
  // The handles stay as they are: nothing draws with them any more.
  if (WaveBitmap != 0) DeleteObject(WaveBitmap);
  if (SineBitmap != 0) DeleteObject(SineBitmap);
  if (SquareBitmap != 0) DeleteObject(SquareBitmap);
}

void ToneWindow::GetClassSettings(ClassSettings& settings) {
  Window::GetClassSettings(settings);
  settings.icon = LoadIcon(ProgramInstance, "orvanta_2");
  settings.background = GetStockObject(LTGRAY_BRUSH);
}

void ToneWindow::SetupWindow() {
  Window::SetupWindow();

  LengthBar->SetRange(1, 100);
  LeftFreqBar->SetRange(0, 10000);
  RightFreqBar->SetRange(0, 10000);

  LengthBar->SetPosition(10);
  LeftFreqBar->SetPosition(440);
  RightFreqBar->SetPosition(1000);

  // The start-up texts have no leading blanks; the responses write the
  // fixed-width form.
  std::strcpy(LengthText, "1.0 Sec");
  std::strcpy(LeftText, "440 Hz");
  std::strcpy(RightText, "1000 Hz");

  WaveBitmap = LoadBitmap(ProgramInstance, "WAVE");
  SineBitmap = LoadBitmap(ProgramInstance, "Sine");
  SquareBitmap = LoadBitmap(ProgramInstance, "Square");

  SquareWave = false;
  SineWave = true;
  Rate22050 = true;
  Rate11025 = false;
  Rate44100 = false;
  Bits8 = false;
  Bits16 = true;
  Mono = false;
  Stereo = true;

  Header.Channels = 2;
  Header.BitsPerSample = 16;
  LengthSecs = Real::FromInt(1);
  LeftFreq = 440;
  RightFreq = 1000;
  Header.SampleRate = 22050;

  DescribeControls();
}
