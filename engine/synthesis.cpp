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
// The fraction y - Trunc(y) is exact. Guard is twice the sum, about 3.0e-8;
// the kernel's share is below 1e-11, so even an error a thousand times the
// measured one stays inside the margin. A product lands that close to a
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
  // The power of two that begins the range of the last sum: a sum in
  // [Low, 2 Low) rounds to a multiple of Low / 2^39, by adding Half and
  // keeping the Keep bits. Below 2^40 nothing rounds, so Low stays at 2^39
  // there. Zero at first: the first sum sets them.
  std::uint64_t Low = 0, Half = 0, Keep = 0;

  static std::uint64_t Round40(std::uint64_t v) {
    const int excess = 64 - std::countl_zero(v | 1) - 40;  // v | 1: no zero test needed
    if (excess <= 0) return v;
    return (((v >> (excess - 1)) + 1) >> 1) << excess;  // halfway rounds up
  }

  void RangeOf(std::uint64_t v) {
    const int bits = 64 - std::countl_zero(v | 1);
    Low = std::uint64_t{1} << (bits <= 40 ? 39 : bits - 1);
    Half = Low >> 40;
    Keep = ~((Low >> 39) - 1);
  }

  // Exact: 40 significant bits at most, below 2^60.
  double Value() const { return static_cast<double>(static_cast<std::int64_t>(Phase)) * Unit; }
  // The sums stay in one power-of-two range for many steps, so the
  // rounding found for the last one usually serves again, and the chain
  // from phase to phase is an addition, an addition and a mask.
  void Advance() {
    const std::uint64_t sum = Phase + Step;
    if ((sum ^ Low) >= Low) [[unlikely]] RangeOf(sum);  // sum outside [Low, 2 Low)
    Phase = (sum + Half) & Keep;                         // halfway rounds up
    if (Phase > TwoPi) Phase = Round40(Phase - TwoPi);
  }
};

// Phases go through the double pass in chunks that stay in the first-level
// cache, two arrays of this many doubles on the stack.
constexpr int Chunk = 256;

// The samples of a chunk from the double kernel: a loop without branches
// that the compiler vectorises. Returns how many scaled sines lie within
// Guard of a whole number; their samples are still to be decided.
template <bool Fused, bool Bits16, bool Square>
[[gnu::always_inline]] inline int Evaluate(const double* __restrict phases, double* __restrict scaled, int count,
                                           Sample<Bits16>* __restrict out) {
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
void Settle(const double* phases, const double* scaled, int count, Sample<Bits16>* out) {
  const Real scale = Real::FromInt(static_cast<std::int64_t>(Scale<Bits16>));
  for (int i = 0; i < count; ++i) {
    const double y = scaled[i];
    const double fraction = std::fabs(y - static_cast<double>(static_cast<std::int32_t>(y)));
    if (fraction > Guard && fraction < 1 - Guard) continue;
    const Real phase = Real::FromDouble(phases[i]);  // exact: phases are Reals
    out[i] = Level<Bits16, Square>(static_cast<std::int32_t>((Sin(phase) * scale).Trunc()));
  }
}

// One block: the phase recurrence runs sequentially, each sample taken at
// the phase before its advance, and the sines follow chunk by chunk. The
// limits are tested after whole frames only.
template <bool Fused, bool Stereo, bool Bits16, bool Square, class Channel>
[[gnu::always_inline]] inline int Synthesise(Channel& left, Channel& right, int limit, Sample<Bits16>* out) {
  double phases[Chunk];
  double scaled[Chunk];
  int count = 0;
  do {
    int n = 0;
    do {
      phases[n++] = left.Value();
      left.Advance();
      if constexpr (Stereo) {
        phases[n++] = right.Value();
        right.Advance();
      }
    } while (n < Chunk && count + n < limit);
    const int near = n == Chunk ? Evaluate<Fused, Bits16, Square>(phases, scaled, Chunk, out + count)
                                : Evaluate<Fused, Bits16, Square>(phases, scaled, n, out + count);
    if (near != 0) Settle<Bits16, Square>(phases, scaled, n, out + count);
    count += n;
  } while (count < limit);
  return count;
}

template <bool Fused, bool Stereo, bool Bits16, class Channel>
[[gnu::always_inline]] inline int SynthesiseShape(ToneState& state, Channel& left, Channel& right, int limit) {
  Sample<Bits16>* out = nullptr;
  if constexpr (Bits16) {
    out = state.Samples16;
  } else {
    out = state.Samples8;
  }
  return state.SquareWave ? Synthesise<Fused, Stereo, Bits16, true>(left, right, limit, out)
                          : Synthesise<Fused, Stereo, Bits16, false>(left, right, limit, out);
}

template <bool Fused, class Channel>
[[gnu::always_inline]] inline int SynthesiseFormat(ToneState& state, Channel& left, Channel& right, int limit) {
  const bool bits16 = state.Header.BitsPerSample == 16;
  if (state.Header.Channels == 1) {
    return bits16 ? SynthesiseShape<Fused, false, true>(state, left, right, limit)
                  : SynthesiseShape<Fused, false, false>(state, left, right, limit);
  }
  return bits16 ? SynthesiseShape<Fused, true, true>(state, left, right, limit)
                : SynthesiseShape<Fused, true, false>(state, left, right, limit);
}

template <bool Fused>
[[gnu::always_inline]] inline void Fill(ToneState& state) {
  const std::int32_t remaining = state.SamplesTotal - state.SamplesDone;
  const int limit = remaining < BlockSamples ? static_cast<int>(remaining) : BlockSamples;
  int count = 0;
  const bool units = IsWholeUnits(state.TwoPi) && IsWholeUnits(state.LeftStep) && IsWholeUnits(state.LeftPhase) &&
                     IsWholeUnits(state.RightStep) && IsWholeUnits(state.RightPhase);
  if (units) {
    const auto u = [](Real r) { return static_cast<std::uint64_t>(r.ToDouble() * Units); };
    UnitPhase left{u(state.LeftPhase), u(state.LeftStep), u(state.TwoPi)};
    UnitPhase right{u(state.RightPhase), u(state.RightStep), u(state.TwoPi)};
    count = SynthesiseFormat<Fused>(state, left, right, limit);
    state.LeftPhase = Real::FromDouble(left.Value());
    state.RightPhase = Real::FromDouble(right.Value());
  } else {
    RealPhase left{state.LeftPhase, state.LeftStep, state.TwoPi};
    RealPhase right{state.RightPhase, state.RightStep, state.TwoPi};
    count = SynthesiseFormat<Fused>(state, left, right, limit);
    state.LeftPhase = left.Phase;
    state.RightPhase = right.Phase;
  }
  state.BlockCount = static_cast<std::uint16_t>(count);
  state.SamplesDone += count;
}

// A wider unit with fused multiply-adds and bit-counting instructions pays
// off; the loader picks the version once, by what the processor supports.
// ORVANTA_BASELINE_SYNTHESIS builds the baseline alone, for testing it on
// any processor.
#if defined(__x86_64__) && !defined(__FMA__) && defined(ORVANTA_BASELINE_SYNTHESIS)
void FillFor(ToneState& state) { Fill<false>(state); }
#elif defined(__x86_64__) && !defined(__FMA__)
[[gnu::target("default")]] void FillFor(ToneState& state) { Fill<false>(state); }
[[gnu::target("arch=x86-64-v3")]] void FillFor(ToneState& state) { Fill<true>(state); }
#else
void FillFor(ToneState& state) { Fill<NativeFma>(state); }
#endif

}  // namespace

void FillBlock(ToneState& state) { FillFor(state); }
