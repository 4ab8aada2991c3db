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

// The truncated, scaled sine of one sample: by definition
// Trunc(Sin(phase) * scale) in Real arithmetic. The two Real roundings move
// the product by less than scale * 2^-39 (below 3e-8), and the double sine
// is far closer still, so wherever the double product lies farther than
// Guard from a whole number both truncate alike. Only the rare product
// near a whole number (about one in 10^6) takes the Real path.
constexpr double Guard = 1e-6;

template <class Channel>
[[gnu::always_inline]] inline std::int64_t ScaledSine(const Channel& channel, double scale, Real scaleReal) {
  const double y = FastSine(channel.Value()) * scale;
  const auto whole = static_cast<std::int64_t>(y);  // toward zero
  const double fraction = std::fabs(y - static_cast<double>(whole));
  if (fraction > Guard && fraction < 1 - Guard) return whole;
  return (Sin(channel.Current()) * scaleReal).Trunc();
}

template <bool Bits16>
[[gnu::always_inline]] inline auto Level(std::int64_t scaled, bool square) {
  if constexpr (Bits16) {
    auto v = static_cast<std::int16_t>(scaled);
    if (square) v = v <= 0 ? Levels16::Low : Levels16::High;
    return v;
  } else {
    auto v = static_cast<std::uint8_t>(scaled + Levels8::Centre);
    if (square) v = v >= 128 ? Levels8::High : Levels8::Low;
    return v;
  }
}

// A phase in Real arithmetic: the definition.
struct RealPhase {
  Real Phase, Step, TwoPi;

  Real Current() const { return Phase; }
  double Value() const { return Phase.ToDouble(); }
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
    const int excess = 64 - std::countl_zero(v | 1) - 40;  // v | 1: no zero test needed
    if (excess <= 0) return v;
    return (((v >> (excess - 1)) + 1) >> 1) << excess;  // halfway rounds up
  }

  double Value() const { return static_cast<double>(Phase) * Unit; }  // exact: 40 bits at most
  Real Current() const { return Real::FromDouble(Value()); }
  void Advance() {
    Phase = Round40(Phase + Step);
    if (Phase > TwoPi) Phase = Round40(Phase - TwoPi);
  }
};

template <bool Stereo, bool Bits16, class Channel>
void Fill(ToneState& state, Channel& left, Channel& right) {
  const double scale = Bits16 ? 16383.0 : 63.0;
  const Real scaleReal = Real::FromInt(Bits16 ? 16383 : 63);
  const bool square = state.SquareWave;
  const std::int32_t total = state.SamplesTotal;
  // Counts live in locals: stores into the sample buffers may alias the
  // record's fields, which would force a reload after every sample.
  std::int32_t done = state.SamplesDone;
  int count = 0;
  auto* out = [&] {
    if constexpr (Bits16) return state.Samples16;
    else return state.Samples8;
  }();
  // One frame per pass, each sample taken at the phase before its advance;
  // the limits are tested after whole frames only.
  do {
    const std::int64_t l = ScaledSine(left, scale, scaleReal);
    left.Advance();
    out[count++] = Level<Bits16>(l, square);
    ++done;
    if constexpr (Stereo) {
      const std::int64_t r = ScaledSine(right, scale, scaleReal);
      right.Advance();
      out[count++] = Level<Bits16>(r, square);
      ++done;
    }
  } while (count < BlockSamples && done != total);
  state.BlockCount = static_cast<std::uint16_t>(count);
  state.SamplesDone = done;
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
