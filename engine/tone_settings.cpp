#include "engine/tone_settings.h"

Real LengthSecsOf(int tenths) { return Real::FromInt(tenths) / Real::FromInt(10); }

void Apply(const ToneSettings& settings, ToneState& state) {
  state.Header.Channels = settings.Channels;
  state.Header.BitsPerSample = settings.Bits;
  state.Header.SampleRate = settings.Rate;
  state.LengthSecs = LengthSecsOf(settings.Tenths);
  state.LeftFreq = settings.Left;
  state.RightFreq = settings.Right;
  state.SquareWave = settings.Square;
}

std::uint32_t HeardFrequency(std::uint32_t hz, std::uint32_t rate) {
  const std::uint32_t folded = hz % rate;
  // Exactly half the rate stays where it is; above it the image below wins.
  return 2 * folded > rate ? rate - folded : folded;
}
