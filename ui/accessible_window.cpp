// What assistive tools learn of the main window: each control named after
// the label beside it, and the value it shows as the window shows it.
#include "platform/accessibility.h"
#include <iterator>

#include "ui/control_places.h"
#include "ui/rate_options.h"
#include "ui/tone_window.h"

void ToneWindow::DescribeControls() {
  // The names the control table gives; the left bar's depends on the mode.
  SetAccessibleName(FileNameEdit->HWindow(), places::FileName.name);
  SetAccessibleName(LengthBar->HWindow(), places::Length.name);
  SetAccessibleName(RightFreqBar->HWindow(), places::RightFreq.name);
  SetAccessibleName(MakeFileButton->HWindow(), places::MakeFile.name);
  SetAccessibleName(ExitButton->HWindow(), places::Exit.name);
  SetAccessibleName(InfoButton->HWindow(), places::Info.name);
  SetAccessibleName(OutputModeButton->HWindow(), places::OutputMode.name);
  SetAccessibleName(SampleSizeButton->HWindow(), places::SampleSize.name);
  SetAccessibleName(SampleRateButton->HWindow(), places::SampleRate.name);
  SetAccessibleName(WaveShapeButton->HWindow(), places::WaveShape.name);
  // The length bar counts tenths; a tool reads and sets seconds.
  SetAccessibleValueScale(LengthBar->HWindow(), 10);
  TellValues();

  // Reading order: the left column top to bottom, the buttons below it,
  // then the option frames on the right.
  const HWND path[] = {FileNameEdit->HWindow(),     LengthBar->HWindow(),
                       LeftFreqBar->HWindow(),      RightFreqBar->HWindow(),
                       MakeFileButton->HWindow(),   ExitButton->HWindow(),
                       InfoButton->HWindow(),       WaveShapeButton->HWindow(),
                       OutputModeButton->HWindow(), SampleSizeButton->HWindow(),
                       SampleRateButton->HWindow()};
  SetKeyboardPath(path, int(std::size(path)));
}

// Only what changed is announced: the platform passes on changes alone.
void ToneWindow::TellValues() {
  SetAccessibleName(LeftFreqBar->HWindow(), Mono ? "Freq" : places::LeftFreq.name);
  SetAccessibleValue(LengthBar->HWindow(), LengthText);
  SetAccessibleValue(LeftFreqBar->HWindow(), LeftText);
  SetAccessibleValue(RightFreqBar->HWindow(), RightText);
  SetAccessibleValue(OutputModeButton->HWindow(), Stereo ? "Stereo" : "Mono");
  SetAccessibleValue(SampleSizeButton->HWindow(), Bits16 ? "16 Bit" : "8 Bit");
  SetAccessibleValue(SampleRateButton->HWindow(), ChosenRate(*this).text);
  SetAccessibleValue(WaveShapeButton->HWindow(), SineWave ? "Sine" : "Square");
}
