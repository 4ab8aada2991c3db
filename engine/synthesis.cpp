#include "engine/synthesis.h"

namespace {

struct Levels16 {
  static constexpr std::int16_t Low = -16383;
  static constexpr std::int16_t High = 16383;
};
struct Levels8 {
  static constexpr std::uint8_t Centre = 127;
  static constexpr std::uint8_t Low = 64;
  static constexpr std::uint8_t High = 190;
};

// One sample of one channel: taken at the phase before the advance.
template <bool Bits16>
inline void Sample(ToneState& state, Real& phase, Real step, Real scale) {
  ++state.BlockCount;
  ++state.SamplesDone;
  const Real s = Sin(phase);
  const auto scaled = (s * scale).Trunc();
  phase = phase + step;
  if (phase > state.TwoPi) phase = phase - state.TwoPi;
  if constexpr (Bits16) {
    auto v = static_cast<std::int16_t>(scaled);
    if (state.SquareWave) v = v <= 0 ? Levels16::Low : Levels16::High;
    state.Samples16[state.BlockCount - 1] = v;
  } else {
    auto v = static_cast<std::uint8_t>(scaled + Levels8::Centre);
    if (state.SquareWave) v = v >= 128 ? Levels8::High : Levels8::Low;
    state.Samples8[state.BlockCount - 1] = v;
  }
}

template <bool Stereo, bool Bits16>
void Fill(ToneState& state) {
  const Real scale = Real::FromInt(Bits16 ? 16383 : 63);
  state.BlockCount = 0;
  // The limits are tested after whole frames only.
  do {
    Sample<Bits16>(state, state.LeftPhase, state.LeftStep, scale);
    if constexpr (Stereo) Sample<Bits16>(state, state.RightPhase, state.RightStep, scale);
  } while (state.BlockCount < BlockSamples && state.SamplesDone != state.SamplesTotal);
}

}  // namespace

void FillBlock(ToneState& state) {
  const bool mono = state.Header.Channels == 1;
  const bool bits16 = state.Header.BitsPerSample == 16;
  if (mono) {
    bits16 ? Fill<false, true>(state) : Fill<false, false>(state);
  } else {
    bits16 ? Fill<true, true>(state) : Fill<true, false>(state);
  }
}
