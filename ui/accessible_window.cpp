// What assistive tools learn of the main window: each control named after
// the label beside it, and the value it shows as the window shows it.
#include "platform/accessibility.h"
#include <iterator>

#include "ui/tone_window.h"

void ToneWindow::DescribeControls() {
  SetAccessibleName(FileNameEdit->HWindow(), "Filename");
  SetAccessibleName(LengthBar->HWindow(), "Length");
  SetAccessibleName(RightFreqBar->HWindow(), "Right Freq");
  SetAccessibleName(MakeFileButton->HWindow(), "Make File");
  SetAccessibleName(ExitButton->HWindow(), "Exit");
  SetAccessibleName(InfoButton->HWindow(), "Info");
  SetAccessibleName(OutputModeButton->HWindow(), "Output Mode");
  SetAccessibleName(SampleSizeButton->HWindow(), "Sample Size");
  // The label's "|" reads as "per".
  SetAccessibleName(SampleRateButton->HWindow(), "Samples per Second");
  SetAccessibleName(WaveShapeButton->HWindow(), "Wave");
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
  SetAccessibleName(LeftFreqBar->HWindow(), Mono ? "Freq" : "Left Freq");
  SetAccessibleValue(LengthBar->HWindow(), LengthText);
  SetAccessibleValue(LeftFreqBar->HWindow(), LeftText);
  SetAccessibleValue(RightFreqBar->HWindow(), RightText);
  SetAccessibleValue(OutputModeButton->HWindow(), Stereo ? "Stereo" : "Mono");
  SetAccessibleValue(SampleSizeButton->HWindow(), Bits16 ? "16 Bit" : "8 Bit");
  SetAccessibleValue(SampleRateButton->HWindow(),
                     Rate11025 ? "11025" : Rate44100 ? "44100" : "22050");
  SetAccessibleValue(WaveShapeButton->HWindow(), SineWave ? "Sine" : "Square");
}
