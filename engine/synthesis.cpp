#include "engine/synthesis.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/phase_sine.h"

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

// By definition a sample is Trunc(Sin(phase) * scale) in Real arithmetic:
// Y = R(R(sin p) * scale), R rounding to 40 bits. The block is computed in
// doubles instead, y = fl(kernel(p) * scale), and y is trusted where it
// lies farther than Guard from every whole number; then no whole number
// lies between y and Y, and both truncate alike. With scale < 2^14:
//   R(sin p) is within 2^-41 of sin p, which the scale makes 2^-27;
//   R(product) is within half a unit of 2^-26, 2^-27;
//   the kernel is within SineMaxError of sin p, times the scale;
//   fl(product) is within half a double unit below 2^14, 2^-40.
// Guard is twice their sum, about 3.0e-8: a product lands that close to a
// whole number about once in 1.7e7 samples, and always at a sine of 0.
constexpr double Discrepancy = 0x1p-27 + 0x1p-27 + 16383 * SineMaxError + 0x1p-40;
constexpr double Guard = 2 * Discrepancy;

template <bool Bits16>
using Sample = std::conditional_t<Bits16, std::int16_t, std::uint8_t>;

template <bool Bits16>
constexpr double Scale = Bits16 ? 16383.0 : 63.0;

template <bool Bits16, bool Square>
[[gnu::always_inline]] inline Sample<Bits16> Level(std::int32_t scaled) {
  if constexpr (Bits16) {
    if constexpr (Square) return scaled <= 0 ? Levels16::Low : Levels16::High;
    return static_cast<std::int16_t>(scaled);
  } else {
    const auto v = static_cast<std::uint8_t>(scaled + Levels8::Centre);
    if constexpr (Square) return v >= 128 ? Levels8::High : Levels8::Low;
    return v;
  }
}

// One block's phases, in sample order, and what the double pass leaves.
struct Block {
  double Phases[BlockSamples];
  double Scaled[BlockSamples];  // kernel sine times scale
  int Count = 0;
};

// The samples of a block from the double kernel: a loop without branches
// that the compiler vectorises. Returns how many scaled sines lie within
// Guard of a whole number; their samples are still to be decided.
template <bool Fused, bool Bits16, bool Square>
[[gnu::always_inline]] inline int Evaluate(Block& block, Sample<Bits16>* __restrict out) {
  const double* __restrict phases = block.Phases;
  double* __restrict scaled = block.Scaled;
  const int count = block.Count;
  int near = 0;
  for (int i = 0; i < count; ++i) {
    const double y = PhaseSine<Fused>(phases[i]) * Scale<Bits16>;
    const auto whole = static_cast<std::int32_t>(y);  // toward zero
    const double fraction = std::fabs(y - static_cast<double>(whole));
    near += (fraction <= Guard) | (fraction >= 1 - Guard);
    scaled[i] = y;
    out[i] = Level<Bits16, Square>(whole);
  }
  return near;
}

// The few samples the double pass left open, decided by the definition.
template <bool Bits16, bool Square>
void Settle(const Block& block, Sample<Bits16>* out) {
  const Real scale = Real::FromInt(static_cast<std::int64_t>(Scale<Bits16>));
  for (int i = 0; i < block.Count; ++i) {
    const double y = block.Scaled[i];
    const double fraction = std::fabs(y - static_cast<double>(static_cast<std::int32_t>(y)));
    if (fraction > Guard && fraction < 1 - Guard) continue;
    const Real phase = Real::FromDouble(block.Phases[i]);  // exact: phases are Reals
    out[i] = Level<Bits16, Square>(static_cast<std::int32_t>((Sin(phase) * scale).Trunc()));
  }
}

template <bool Fused, bool Bits16, bool Square>
[[gnu::always_inline]] inline void Samples(Block& block, Sample<Bits16>* out) {
  if (Evaluate<Fused, Bits16, Square>(block, out) != 0) Settle<Bits16, Square>(block, out);
}

template <bool Fused>
[[gnu::always_inline]] inline void SamplesAnyFormat(Block& block, ToneState& state, bool bits16) {
  if (bits16) {
    state.SquareWave ? Samples<Fused, true, true>(block, state.Samples16)
                     : Samples<Fused, true, false>(block, state.Samples16);
  } else {
    state.SquareWave ? Samples<Fused, false, true>(block, state.Samples8)
                     : Samples<Fused, false, false>(block, state.Samples8);
  }
}

// The double pass pays off on a wider unit with fused multiply-adds; the
// loader picks the version once, by what the processor supports.
#if defined(__x86_64__) && !defined(__FMA__)
[[gnu::target("default")]] void BlockSamplesFor(Block& block, ToneState& state, bool bits16) {
  SamplesAnyFormat<false>(block, state, bits16);
}
[[gnu::target("arch=x86-64-v3")]] void BlockSamplesFor(Block& block, ToneState& state, bool bits16) {
  SamplesAnyFormat<true>(block, state, bits16);
}
#else
void BlockSamplesFor(Block& block, ToneState& state, bool bits16) { SamplesAnyFormat<NativeFma>(block, state, bits16); }
#endif

// A phase in Real arithmetic: the definition.
struct RealPhase {
  Real Phase, Step, TwoPi;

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

  // Exact: 40 significant bits at most, below 2^60.
  double Value() const { return static_cast<double>(static_cast<std::int64_t>(Phase)) * Unit; }
  void Advance() {
    Phase = Round40(Phase + Step);
    if (Phase > TwoPi) Phase = Round40(Phase - TwoPi);
  }
};

// The phases of one block, each sample taken at the phase before its
// advance: the recurrence is sequential, so it runs ahead of the sines.
// The limits are tested after whole frames only.
template <bool Stereo, class Channel>
void Phases(ToneState& state, Channel& left, Channel& right, Block& block) {
  const std::int32_t remaining = state.SamplesTotal - state.SamplesDone;
  const int limit = remaining < BlockSamples ? static_cast<int>(remaining) : BlockSamples;
  int count = 0;
  do {
    block.Phases[count++] = left.Value();
    left.Advance();
    if constexpr (Stereo) {
      block.Phases[count++] = right.Value();
      right.Advance();
    }
  } while (count < limit);
  block.Count = count;
}

template <bool Stereo>
void PhasesOf(ToneState& state, Block& block) {
  const bool units = IsWholeUnits(state.TwoPi) && IsWholeUnits(state.LeftStep) && IsWholeUnits(state.LeftPhase) &&
                     IsWholeUnits(state.RightStep) && IsWholeUnits(state.RightPhase);
  if (units) {
    const auto u = [](Real r) { return static_cast<std::uint64_t>(r.ToDouble() * Units); };
    UnitPhase left{u(state.LeftPhase), u(state.LeftStep), u(state.TwoPi)};
    UnitPhase right{u(state.RightPhase), u(state.RightStep), u(state.TwoPi)};
    Phases<Stereo>(state, left, right, block);
    state.LeftPhase = Real::FromDouble(left.Value());
    state.RightPhase = Real::FromDouble(right.Value());
  } else {
    RealPhase left{state.LeftPhase, state.LeftStep, state.TwoPi};
    RealPhase right{state.RightPhase, state.RightStep, state.TwoPi};
    Phases<Stereo>(state, left, right, block);
    state.LeftPhase = left.Phase;
    state.RightPhase = right.Phase;
  }
}

}  // namespace

void FillBlock(ToneState& state) {
  Block block;  // on the stack: a run allocates nothing
  state.Header.Channels == 1 ? PhasesOf<false>(state, block) : PhasesOf<true>(state, block);
  BlockSamplesFor(block, state, state.Header.BitsPerSample == 16);
  state.BlockCount = static_cast<std::uint16_t>(block.Count);
  state.SamplesDone += block.Count;
}
