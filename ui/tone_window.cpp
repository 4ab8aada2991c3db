// Construction, class settings, set-up and destruction of the main window.
#include "ui/tone_window.h"

#include "engine/tone_settings.h"
#include "platform/drawing.h"
#include "platform/number_text.h"
#include "platform/resource_store.h"
#include "platform/window_services.h"
#include "ui/control_places.h"
#include "ui/rate_options.h"

// Stays 0 unless ToneApp's constructor finds a task; the icon and bitmap loads below read it, so
// it has to be set before they run.
HINSTANCE ProgramInstance = 0;

ToneWindow::ToneWindow(Window* parent, const char* caption) : Window(parent, caption) {
  // A screen wider than 800 pixels gets a shift of 4 and a 596 by 352 window; at 800 or less the
  // shift is 0 and the window is 580 by 340.
  LayoutShift = GetSystemMetrics(SM_CXSCREEN) > 800 ? 4 : 0;
  Attr.x = 30;
  Attr.y = 40;
  Attr.width = 580 + 4 * LayoutShift;
  Attr.height = 340 + 3 * LayoutShift;
  // No maximise box: the layout is fixed in client pixels.
  Attr.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

  // Creation order is also the children's window and z-order.
  auto bar = [this](int id, const ControlPlace& p) { return new ScrollBar(this, id, p.x, p.y, p.width, p.height); };
  auto button = [this](int id, const char* text, const ControlPlace& p) {
    return new Button(this, id, text, p.x, p.y, p.width, p.height);
  };
  LengthBar = bar(IdLength, places::Length);
  LeftFreqBar = bar(IdLeftFreq, places::LeftFreq);
  RightFreqBar = bar(IdRightFreq, places::RightFreq);
  const ControlPlace& name = places::FileName;
  FileNameEdit = new Edit(this, IdFileName, DefaultFileName, name.x, name.y, name.width,
                          name.height + name.heightPerShift * LayoutShift, FileNameLength);
  MakeFileButton = button(IdMakeFile, "Make File", places::MakeFile);
  ExitButton = button(IdExit, "Exit", places::Exit);
  InfoButton = button(IdInfo, "Info", places::Info);
  OutputModeButton = button(IdOutputMode, "", places::OutputMode);
  SampleSizeButton = button(IdSampleSize, "", places::SampleSize);
  SampleRateButton = button(IdSampleRate, "", places::SampleRate);
  WaveShapeButton = button(IdWaveShape, "", places::WaveShape);

  // The lambdas capture this, so the bindings must not outlive the window. The responses rely on
  // the flags and values that SetupWindow fills in.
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

// The zero tests cover a window destroyed before SetupWindow loaded its bitmaps, and a load that
// failed.
ToneWindow::~ToneWindow() {
  // The handles stay as they are: nothing draws with them any more.
  if (WaveBitmap != 0) DeleteObject(WaveBitmap);
  if (SineBitmap != 0) DeleteObject(SineBitmap);
  if (SquareBitmap != 0) DeleteObject(SquareBitmap);
}

void ToneWindow::GetClassSettings(ClassSettings& settings) {
  // The base fills the settings first, so that the icon and background set here replace its
  // choices.
  Window::GetClassSettings(settings);
  settings.icon = LoadIcon(ProgramInstance, "orvanta_2");
  settings.background = GetStockObject(LTGRAY_BRUSH);
}

void ToneWindow::SetupWindow() {
  Window::SetupWindow();

  // Ranges go in before positions, so each default lands on a bar that already has its final
  // limits.
  LengthBar->SetRange(MinTenths, MaxTenths);
  LeftFreqBar->SetRange(MinFrequency, MaxFrequency);
  RightFreqBar->SetRange(MinFrequency, MaxFrequency);

  // One set of defaults feeds the bars, texts, flags and engine values, which therefore start in
  // agreement.
  constexpr ToneSettings defaults;
  // The bar counts tenths of a second: position 25 would read as 2.5 Sec.
  LengthBar->SetPosition(defaults.Tenths);
  LeftFreqBar->SetPosition(defaults.Left);
  RightFreqBar->SetPosition(defaults.Right);

  // The start-up texts have no leading blanks; the responses write the
  // fixed-width form.
  FormatReal(LengthText, sizeof LengthText, defaults.Tenths / 10.0, 0, 1, " Sec");
  FormatInteger(LeftText, sizeof LeftText, defaults.Left, 0, " Hz");
  FormatInteger(RightText, sizeof RightText, defaults.Right, 0, " Hz");

  // Loaded once and kept until the destructor; ToggleWaveShape only switches between the sine and
  // square handles.
  WaveBitmap = LoadBitmap(ProgramInstance, "WAVE");
  SineBitmap = LoadBitmap(ProgramInstance, "Sine");
  SquareBitmap = LoadBitmap(ProgramInstance, "Square");

  // The options shown as chosen, then the values the engine reads.
  SquareWave = defaults.Square;
  SineWave = !defaults.Square;
  // A default of 22050 sets Rate22050 and clears the other two. ChosenRate returns the first flag
  // set, so StepSampleRate needs exactly one.
  for (const RateOption& option : RateOptions) this->*option.chosen = defaults.Rate == option.rate;
  // Each pair must hold opposite values, because the toggles test only Bits16 or Stereo and then
  // write both flags.
  Bits8 = defaults.Bits == 8;
  Bits16 = defaults.Bits == 16;
  Mono = defaults.Channels == 1;
  Stereo = defaults.Channels == 2;
  Apply(defaults, *this);

  DescribeControls();
}
