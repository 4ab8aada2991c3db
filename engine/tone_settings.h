// The seven choices that define a tone file: what each may hold and what it
// holds at start, in one place that the window's controls, orvanta-cli's
// options and its help all read; and their application to the generator
// record as the window's controls store them.
#pragma once

#include <cstdint>

#include "engine/tone_state.h"

// Length in tenths of a second: 0.1 s to 10.0 s in steps of 0.1 s.
inline constexpr int MinTenths = 1;
inline constexpr int MaxTenths = 100;
// Frequency of each channel, whole Hz.
inline constexpr std::int16_t MinFrequency = 0;
inline constexpr std::int16_t MaxFrequency = 10000;
// The values of the three switched settings, in the order their options are
// listed (the window's frames, orvanta-cli's help).
inline constexpr std::uint16_t ChannelCounts[] = {2, 1};  // stereo, mono
inline constexpr std::uint16_t SampleSizes[] = {16, 8};   // bits per sample
inline constexpr std::uint32_t SampleRates[] = {11025, 22050, 44100};  // frames per second

// The output file's name until the user gives another.
inline constexpr char DefaultFileName[] = "anyname.wav";

// Default-constructed, the settings a new window and a bare orvanta-cli
// start from.
struct ToneSettings {
  std::uint16_t Channels = 2;  // output mode: 1 mono, 2 stereo
  std::uint16_t Bits = 16;     // 8 or 16
  std::uint32_t Rate = 22050;  // one of SampleRates
  int Tenths = 10;             // length, MinTenths .. MaxTenths
  std::int16_t Left = 440;     // Hz, MinFrequency .. MaxFrequency; the only channel in mono
  std::int16_t Right = 1000;   // Hz, likewise
  bool Square = false;         // wave shape: square, or sine when clear

  bool operator==(const ToneSettings&) const = default;
};

// True when every setting holds a value listed above.
constexpr bool WithinRanges(const ToneSettings& s) {
  const auto listed = [](const auto& values, auto v) {
    for (const auto x : values)
      if (x == v) return true;
    return false;
  };
  return listed(ChannelCounts, s.Channels) && listed(SampleSizes, s.Bits) && listed(SampleRates, s.Rate) &&
         s.Tenths >= MinTenths && s.Tenths <= MaxTenths && s.Left >= MinFrequency && s.Left <= MaxFrequency &&
         s.Right >= MinFrequency && s.Right <= MaxFrequency;
}
static_assert(WithinRanges(ToneSettings{}), "a default outside its range");

// The length in seconds of `tenths`, formed in the Real type as the window
// divides its length bar's position.
Real LengthSecsOf(int tenths);

// Stores the settings where the engine reads them: the channel count, sample
// size and rate in Header, the rest in their own fields. Plans nothing.
void Apply(const ToneSettings& settings, ToneState& state);

// The frequency a tone of `hz` is heard at when sampled `rate` times a
// second: folded back about the rate into 0 .. rate / 2.
std::uint32_t HeardFrequency(std::uint32_t hz, std::uint32_t rate);
