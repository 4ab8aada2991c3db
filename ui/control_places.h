// Where the main window's controls sit, in client pixels: the one table the
// window builds its controls from, and which the desktop tests read (the
// build exports it with orvanta-control-places) to know where to click.
// Nothing here needs Qt.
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
inline constexpr ControlPlace SampleRate{"Samples per Second", 444, 194, 12, 18, 0};
inline constexpr ControlPlace WaveShape{"Wave", 351, 10, 12, 18, 0};

inline constexpr ControlPlace All[] = {Length,     LeftFreq,   RightFreq,  FileName,
                                       MakeFile,   Exit,       Info,       OutputMode,
                                       SampleSize, SampleRate, WaveShape};
static_assert(std::size(All) == 11);
}  // namespace places
