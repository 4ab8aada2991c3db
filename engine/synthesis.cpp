#include "engine/synthesis.h"

#include <bit>
#include <cmath>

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

template <bool Bits16>
[[gnu::always_inline]] inline void Store(ToneState& state, Real s, Real scale) {
  const auto scaled = (s * scale).Trunc();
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

// A phase in Real arithmetic: the definition.
struct RealPhase {
  Real Phase, Step, TwoPi;

  Real Current() const { return Phase; }
  void Advance() {
    Phase = Phase + Step;
    if (Phase > TwoPi) Phase = Phase - TwoPi;
  }
};

// The same phase held as a whole number of units of 2^-52. While the step
// and 2 pi are such multiples, every sum and difference is one too and
// rounding it to 40 significant bits is pure integer work, which shortens
// the dependency chain from sample to sample. The results are identical.
constexpr double Unit = 0x1p-52;
constexpr double Units = 0x1p52;

bool IsWholeUnits(Real r) {
  const double u = r.ToDouble() * Units;
  return u >= 0 && u < 0x1p60 && u == std::floor(u);
}

struct UnitPhase {
  std::uint64_t Phase, Step, TwoPi;

  static std::uint64_t Round40(std::uint64_t v) {
    const int excess = 64 - std::countl_zero(v) - 40;
    if (excess <= 0) return v;
    return (((v >> (excess - 1)) + 1) >> 1) << excess;  // halfway rounds up
  }

  Real Current() const { return Real::FromDouble(static_cast<double>(Phase) * Unit); }
  void Advance() {
    Phase = Round40(Phase + Step);
    if (Phase > TwoPi) Phase = Round40(Phase - TwoPi);
  }
};

// One sample of one channel: taken at the phase before the advance.
template <bool Bits16, class Channel>
[[gnu::always_inline]] inline void Sample(ToneState& state, Channel& channel, Real scale) {
  ++state.BlockCount;
  ++state.SamplesDone;
  const Real s = Sin(channel.Current());
  channel.Advance();
  Store<Bits16>(state, s, scale);
}

template <bool Stereo, bool Bits16, class Channel>
void Fill(ToneState& state, Channel& left, Channel& right) {
  const Real scale = Real::FromInt(Bits16 ? 16383 : 63);
  state.BlockCount = 0;
  // The limits are tested after whole frames only.
  do {
    Sample<Bits16>(state, left, scale);
    if constexpr (Stereo) Sample<Bits16>(state, right, scale);
  } while (state.BlockCount < BlockSamples && state.SamplesDone != state.SamplesTotal);
}

template <bool Stereo, bool Bits16>
void FillVariant(ToneState& state) {
  const bool units = IsWholeUnits(state.TwoPi) && IsWholeUnits(state.LeftStep) && IsWholeUnits(state.LeftPhase) &&
                     IsWholeUnits(state.RightStep) && IsWholeUnits(state.RightPhase);
  if (units) {
    const auto u = [](Real r) { return static_cast<std::uint64_t>(r.ToDouble() * Units); };
    UnitPhase left{u(state.LeftPhase), u(state.LeftStep), u(state.TwoPi)};
    UnitPhase right{u(state.RightPhase), u(state.RightStep), u(state.TwoPi)};
    Fill<Stereo, Bits16>(state, left, right);
    state.LeftPhase = left.Current();
    state.RightPhase = right.Current();
  } else {
    RealPhase left{state.LeftPhase, state.LeftStep, state.TwoPi};
    RealPhase right{state.RightPhase, state.RightStep, state.TwoPi};
    Fill<Stereo, Bits16>(state, left, right);
    state.LeftPhase = left.Phase;
    state.RightPhase = right.Phase;
  }
}

}  // namespace

void FillBlock(ToneState& state) {
  const bool mono = state.Header.Channels == 1;
  const bool bits16 = state.Header.BitsPerSample == 16;
  if (mono) {
    bits16 ? FillVariant<false, true>(state) : FillVariant<false, false>(state);
  } else {
    bits16 ? FillVariant<true, true>(state) : FillVariant<true, false>(state);
  }
}
