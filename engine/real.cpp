#include "engine/real.h"

#include <cmath>

namespace {
constexpr int ExponentBias = 129;
constexpr int FractionBits = 39;
}  // namespace

Real Real::FromInt(std::int64_t value) {
  // Integers beyond 53 bits round when converted. value = high + low with
  // both parts exact doubles; their sum rounds once, as the conversion
  // does, and two-sum gives its error exactly, on any word size.
  const double high = std::ldexp(static_cast<double>(value >> 32), 32);
  const double low = static_cast<double>(value & 0xFFFFFFFF);
  const double r = high + low;
  return Real(Round(r, SumError(high, low, r)));
}

double Real::OutOfRange(std::uint64_t bits) {
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  const std::uint64_t sign = bits & (std::uint64_t{1} << 63);
  // Zero itself arrives here too, with exponent field 0, and leaves without a sign.
  if (exponent < 1023 - 128) return 0.0;  // too small for the 6-byte form: zero
  // Too large: the largest Real of that sign.
  return std::bit_cast<double>(sign | (std::uint64_t{1023 + 126} << 52) | (~DroppedMask & 0xFFFFFFFFFFFFF));
}

std::array<std::uint8_t, 6> Real::Encode() const {
  std::array<std::uint8_t, 6> out{};
  if (Value == 0) return out;
  int exponent = 0;
  const double m = std::frexp(std::fabs(Value), &exponent);  // m in [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(m, FractionBits + 1));
  // The leading bit is 1 in every nonzero Real, so it is dropped and bit 39 takes the sign.
  std::uint64_t fraction = significand & ((std::uint64_t{1} << FractionBits) - 1);
  if (Value < 0) fraction |= std::uint64_t{1} << FractionBits;
  // 1.0 gives 1 - 1 + 129 = 129; the range of Real gives 1 to 255, which leaves 0 to mean zero.
  out[0] = static_cast<std::uint8_t>(exponent - 1 + ExponentBias);
  for (int i = 1; i < 6; ++i) {
    out[i] = static_cast<std::uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  return out;
}

Real Real::Decode(const std::uint8_t* sixBytes) {
  if (sixBytes[0] == 0) return Real();
  std::uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | sixBytes[i];
  const bool negative = (fraction >> FractionBits) & 1;
  fraction &= (std::uint64_t{1} << FractionBits) - 1;
  // Puts back the leading bit that Encode dropped.
  const double significand = static_cast<double>((std::uint64_t{1} << FractionBits) | fraction);
  const double magnitude = std::ldexp(significand, sixBytes[0] - ExponentBias - FractionBits);
  return Real(negative ? -magnitude : magnitude);
}
