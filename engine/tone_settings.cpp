#include "engine/tone_settings.h"

void Apply(const ToneSettings& settings, ToneState& state) {
  state.Header.Channels = settings.Channels;
  state.Header.BitsPerSample = settings.Bits;
  state.Header.SampleRate = settings.Rate;
  // Formed in the Real type, as the window divides its length bar's position.
  state.LengthSecs = Real::FromInt(settings.Tenths) / Real::FromInt(10);
  state.LeftFreq = settings.Left;
  state.RightFreq = settings.Right;
  state.SquareWave = settings.Square;
}

std::uint32_t HeardFrequency(std::uint32_t hz, std::uint32_t rate) {
  const std::uint32_t folded = hz % rate;
  // Exactly half the rate stays where it is; above it the image below wins.
  return 2 * folded > rate ? rate - folded : folded;
}
