// Settings for engine tests, applied the way the window's controls do.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/tone_state.h"

// Tests fill these by position, so the order of the fields matters.
struct ToneSettings {
  std::uint16_t Channels = 2;
  std::uint16_t Bits = 16;
  std::uint32_t Rate = 22050;
  int Tenths = 10;
  std::int16_t Left = 440;
  std::int16_t Right = 1000;
  bool Square = false;
};

inline void Apply(const ToneSettings& s, ToneState& state) {
  state.Header.Channels = s.Channels;
  state.Header.BitsPerSample = s.Bits;
  state.Header.SampleRate = s.Rate;
  // 13 tenths become 1.3 rounded to 40 bits, and the planned frame count depends on that rounding.
  state.LengthSecs = Real::FromInt(s.Tenths) / Real::FromInt(10);
  state.LeftFreq = s.Left;
  state.RightFreq = s.Right;
  state.SquareWave = s.Square;
}

// A longer name is cut; the last byte is left as it was and must already be zero.
inline void SetFileName(ToneState& state, const char* name) {
  std::strncpy(state.FileName, name, sizeof state.FileName - 1);
}
