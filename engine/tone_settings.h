// The seven choices that define a tone file, with the window's defaults, and
// their application to the generator record as the window's controls store
// them.
#pragma once

#include <cstdint>

#include "engine/tone_state.h"

struct ToneSettings {
  std::uint16_t Channels = 2;  // output mode: 1 mono, 2 stereo
  std::uint16_t Bits = 16;     // 8 or 16
  std::uint32_t Rate = 22050;  // 11025, 22050 or 44100 frames per second
  int Tenths = 10;             // length in tenths of a second, 1 .. 100
  std::int16_t Left = 440;     // Hz, 0 .. 10000; the only channel in mono
  std::int16_t Right = 1000;   // Hz, 0 .. 10000
  bool Square = false;         // wave shape: square, or sine when clear

  bool operator==(const ToneSettings&) const = default;
};

// Stores the settings where the engine reads them: the channel count, sample
// size and rate in Header, the rest in their own fields. Plans nothing.
void Apply(const ToneSettings& settings, ToneState& state);

// The frequency a tone of `hz` is heard at when sampled `rate` times a
// second: folded back about the rate into 0 .. rate / 2.
std::uint32_t HeardFrequency(std::uint32_t hz, std::uint32_t rate);
