// Real: a binary floating-point number with a 40-bit significand (one
// implicit and 39 stored bits) and a sign, stored in 6 bytes. Every
// arithmetic result is rounded to the nearest Real, halfway cases away from
// zero. The tone plan and the synthesis compute in this type so that frame
// counts and samples come out the same on every machine.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>

#include "engine/phase_sine.h"

class Real {
 public:
  constexpr Real() = default;  // zero

  static Real FromInt(std::int64_t value);
  // The double is rounded to the nearest Real.
  static Real FromDouble(double value) { return Real(Round(value, 0.0)); }

  friend Real operator+(Real a, Real b) {
    const double r = a.Value + b.Value;
    return Real(Round(r, [&] { return SumError(a.Value, b.Value, r); }));
  }
  friend Real operator-(Real a, Real b) { return a + Real(-b.Value); }
  friend Real operator*(Real a, Real b) {
    const double r = a.Value * b.Value;
    return Real(Round(r, [&] { return std::fma(a.Value, b.Value, -r); }));
  }
  friend Real operator/(Real a, Real b) {
    const double q = a.Value / b.Value;
    return Real(Round(q, [&] {
      // The exact quotient is q + rem / b; only the sign of rem / b matters.
      const double rem = -std::fma(q, b.Value, -a.Value);
      if (rem == 0) return 0.0;
      return (rem > 0) == (b.Value > 0) ? 1.0 : -1.0;
    }));
  }
  Real operator-() const { return Real(-Value); }

  friend bool operator==(Real a, Real b) { return a.Value == b.Value; }
  friend std::partial_ordering operator<=>(Real a, Real b) { return a.Value <=> b.Value; }

  // Toward zero; the magnitude must stay below 2^63.
  std::int64_t Trunc() const { return static_cast<std::int64_t>(Value); }

  // Byte 0: exponent biased by 129 (0 for zero); bytes 1..5: the 39
  // fraction bits, least significant first; top bit of byte 5: the sign.
  std::array<std::uint8_t, 6> Encode() const;
  static Real Decode(const std::uint8_t* sixBytes);

  // Exact: every Real is a double.
  double ToDouble() const { return Value; }

  // sin of the Real, correctly rounded to a Real. For a phase of the
  // synthesis the double kernel settles almost every case; only a result
  // within a few units of the midpoint between two adjacent Reals, or an
  // argument outside the kernel's range, is decided with more precision,
  // so the result does not depend on the last bits of any sine function.
  [[gnu::always_inline]] friend inline Real Sin(Real phase) {
    const double x = phase.Value;
    if (x == 0) return Real();
    if (!(x > 0 && x <= PhaseSineLimit)) return Real(SineNearMidpoint(x));
    const double s = PhaseSine<NativeFma>(x);
    const std::uint64_t dropped = std::bit_cast<std::uint64_t>(s) & DroppedMask;
    if (dropped - (DroppedHalf - SineMarginUlps) > 2 * SineMarginUlps) return FromDouble(s);
    return Real(SineNearMidpoint(x));
  }

 private:
  // Every Real is held as the double of the same value; the 13 low
  // significand bits of that double are always zero.
  explicit constexpr Real(double exact) : Value(exact) {}

  static constexpr std::uint64_t DroppedMask = 0x1FFF;  // 53 - 40 bits
  static constexpr std::uint64_t DroppedHalf = 0x1000;
  // The kernel's measured bound in its last-place units, with a wide
  // allowance: past it the double sine and the exact one round alike.
  static constexpr std::uint64_t SineMarginUlps = 16;
  static_assert(4 * SineMaxErrorUlps <= SineMarginUlps);
  static double SineNearMidpoint(double x);

  static double SumError(double a, double b, double sum) {
    // Exact error of the double sum (Knuth's two-sum).
    const double bb = sum - a;
    return (a - (sum - bb)) + (b - bb);
  }

  // Rounds the double r to 40 bits, where the exact result is r + e and
  // |e| is at most half a double unit of r. e is needed only when r lies
  // exactly halfway between two Reals, so it is computed lazily.
  template <class ErrorFn>
  static double Round(double r, ErrorFn error) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(r);
    const std::uint64_t dropped = bits & DroppedMask;
    if (dropped != 0) {
      bool up = dropped > DroppedHalf;
      if (dropped == DroppedHalf) {
        const double e = error();
        up = r > 0 ? e >= 0 : e <= 0;  // an exact tie goes away from zero
      }
      bits &= ~DroppedMask;
      if (up) bits += DroppedMask + 1;  // a carry moves into the exponent
    }
    return InRange(bits);
  }
  static double Round(double r, double error) {
    return Round(r, [error] { return error; });
  }

  static double InRange(std::uint64_t bits) {
    // The 6-byte form holds magnitudes from 2^-128 up to below 2^127.
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    if (exponent - (1023 - 128) <= 254) return std::bit_cast<double>(bits);
    return OutOfRange(bits);
  }
  static double OutOfRange(std::uint64_t bits);

  double Value = 0.0;
};
