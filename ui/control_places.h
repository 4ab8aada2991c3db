// Where the main window's controls sit and where it paints its texts, in
// client pixels: the one table the window builds its controls from and
// paints by, and which the desktop tests read (the build exports it with
// orvanta-control-places) to know where to click. Nothing here needs Qt.
#pragma once

#include <iterator>

struct ControlPlace {
  const char* name;  // as assistive tools read it
  int x, y, width;
  int height;          // 0: a scroll bar's standard height
  int heightPerShift;  // grows by this times the layout shift
};

namespace places {
inline constexpr ControlPlace Length{"Length", 180, 80, 160, 0, 0};
inline constexpr ControlPlace LeftFreq{"Left Freq", 180, 120, 160, 0, 0};
inline constexpr ControlPlace RightFreq{"Right Freq", 180, 160, 160, 0, 0};
inline constexpr ControlPlace FileName{"Filename", 110, 40, 160, 24, 1};
inline constexpr ControlPlace MakeFile{"Make File", 20, 272, 100, 24, 0};
inline constexpr ControlPlace Exit{"Exit", 140, 272, 100, 24, 0};
inline constexpr ControlPlace Info{"Info", 260, 272, 100, 24, 0};
inline constexpr ControlPlace OutputMode{"Output Mode", 444, 10, 12, 18, 0};
inline constexpr ControlPlace SampleSize{"Sample Size", 444, 102, 12, 18, 0};
// The frame's title "Samples|Sec": its "|" reads as "per".
inline constexpr ControlPlace SampleRate{"Samples per Second", 444, 194, 12, 18, 0};
inline constexpr ControlPlace WaveShape{"Wave", 351, 10, 12, 18, 0};

inline constexpr ControlPlace All[] = {Length,     LeftFreq,   RightFreq,  FileName,
                                       MakeFile,   Exit,       Info,       OutputMode,
                                       SampleSize, SampleRate, WaveShape};
static_assert(std::size(All) == 11);
}  // namespace places

// The painted texts and pictures beside the controls. A row is a text's
// top edge; a column where right-aligned texts end or left-aligned ones
// begin.
namespace painted {
inline constexpr int LabelRight = 94;   // less the layout shift
inline constexpr int ValueRight = 164;  // the bars' values
inline constexpr int LengthRow = 80;
inline constexpr int LeftFreqRow = 120;
inline constexpr int RightFreqRow = 160;
inline constexpr int WavePictureX = 372, WavePictureY = 34;
inline constexpr int OptionLeft = 480;  // the option texts in the frames on the right
inline constexpr int StereoRow = 36, MonoRow = 56;
inline constexpr int Bits16Row = 128, Bits8Row = 148;
inline constexpr int RateRows[] = {220, 240, 260};  // in the order of SampleRates
// The percentage ends at the strip's left edge, where the buttons stood;
// the bar's cells follow.
inline constexpr int ProgressLeft = 94, ProgressTop = 272, ProgressRight = 386, ProgressBottom = 296;
inline constexpr int ProgressBarLeft = 146;

// For the exported table.
struct Fact {
  const char* name;
  int value;
};
inline constexpr Fact All[] = {
    {"label_right", LabelRight},         {"value_right", ValueRight},
    {"length_row", LengthRow},           {"left_freq_row", LeftFreqRow},
    {"right_freq_row", RightFreqRow},    {"wave_picture_x", WavePictureX},
    {"wave_picture_y", WavePictureY},    {"option_left", OptionLeft},
    {"stereo_row", StereoRow},           {"mono_row", MonoRow},
    {"bits16_row", Bits16Row},           {"bits8_row", Bits8Row},
    {"rate11025_row", RateRows[0]},      {"rate22050_row", RateRows[1]},
    {"rate44100_row", RateRows[2]},      {"progress_left", ProgressLeft},
    {"progress_top", ProgressTop},       {"progress_right", ProgressRight},
    {"progress_bottom", ProgressBottom}, {"progress_bar_left", ProgressBarLeft},
};
}  // namespace painted
