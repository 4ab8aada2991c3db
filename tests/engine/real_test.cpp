/*
 * Checks Real arithmetic, conversion and sine in two ways. Hand-worked cases pin the six-byte
 * encoding, ties, truncation and comparison, while seeded random operands go through both Real and
 * Wide, whose result Round40 cuts to 40 bits. Both sides are compared as doubles, which loses
 * nothing because 40 significant bits fit in a double's 53. The fixed seeds make a failing index
 * repeatable.
 */
#include "engine/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/engine/wide_reference.h"

namespace {

// Shifting out 24 of 64 random bits leaves 40, and setting bit 39 keeps the significand full
// width, so the magnitude lies in [2^exponent, 2^(exponent+1)) and FromDouble has nothing to
// round.
Real RandomReal(std::mt19937_64& rng, int minExp, int maxExp) {
  const std::uint64_t significand = (rng() >> 24) | (std::uint64_t{1} << 39);
  const int exponent = std::uniform_int_distribution<int>(minExp, maxExp)(rng);
  const double v = std::ldexp(static_cast<double>(significand), exponent - 39);
  return Real::FromDouble(rng() & 1 ? -v : v);
}

TEST(Real, TwoPiEncodesToItsSixBytes) {
  const Real twoPi = Real::FromDouble(2 * M_PI);
  const std::array<std::uint8_t, 6> expected{0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49};
  EXPECT_EQ(twoPi.Encode(), expected);
  EXPECT_EQ(Real::Decode(expected.data()), twoPi);
  // Between 4 and 8 a 40-bit significand steps by 2^-37, about 7.3e-12, so an error of 3.0e-12 is
  // within half a step.
  EXPECT_NEAR(twoPi.ToDouble(), 2 * M_PI - 3.0e-12, 1e-13);
}

// The first byte is the exponent plus 129, and the fraction follows low byte first, its leading 1
// replaced by the sign. For example 22050 is 1.346 * 2^14, giving 0x8F, and its top bits 0xAC44
// become 0x44, 0x2C.
TEST(Real, EncodesSignExponentAndFraction) {
  struct Case {
    double value;
    std::array<std::uint8_t, 6> bytes;
  } cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {3.0, {0x82, 0, 0, 0, 0, 0x40}},
      {22050.0, {0x8F, 0, 0, 0, 0x44, 0x2C}},
      {std::ldexp(1.0, 126), {0xFF, 0, 0, 0, 0, 0}},
      {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Real r = Real::FromDouble(c.value);
    EXPECT_EQ(r.Encode(), c.bytes) << c.value;
    EXPECT_EQ(Real::Decode(c.bytes.data()).ToDouble(), c.value) << c.value;
  }
}

TEST(Real, EncodeDecodeRoundTrips) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 10000; ++i) {
    const Real r = RandomReal(rng, -120, 120);
    const auto bytes = r.Encode();
    EXPECT_EQ(Real::Decode(bytes.data()), r);
  }
}

// From 2^40 to 2^41 neighbouring Reals are 2 apart, so each odd integer is a tie. 2^40 + 1 must
// give 2^40 + 2, where ties to even would give 2^40.
TEST(Real, HalfwayCasesRoundAwayFromZero) {
  const std::int64_t p40 = std::int64_t{1} << 40, p41 = std::int64_t{1} << 41, p39 = std::int64_t{1} << 39;
  struct Case {
    Real got;
    std::int64_t expected;
  } cases[] = {
      {Real::FromInt(p40 + 1), p40 + 2},
      {Real::FromInt(-(p40 + 1)), -(p40 + 2)},
      {Real::FromInt(p40 + 3), p40 + 4},
      {Real::FromInt(p40 + 5), p40 + 6},
      {Real::FromInt(p40) + Real::FromInt(1), p40 + 2},
      {Real::FromInt(p41) - Real::FromInt(1), p41},
      {Real::FromInt(-p41) + Real::FromInt(1), -p41},
      {Real::FromInt(p39 + 1) * Real::FromInt(3), 3 * p39 + 4},
      {Real::FromInt(-(p39 + 1)) * Real::FromInt(3), -(3 * p39 + 4)},
      {Real::FromInt(p40 - 1) * Real::FromInt(2), 2 * p40 - 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.Trunc(), c.expected);
}

TEST(Real, TruncatesTowardZero) {
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {{2.75, 2}, {-2.75, -2}, {0.999, 0}, {-0.5, 0}, {16383.0, 16383}, {28664.99999, 28664}};
  for (const auto& c : cases) EXPECT_EQ(Real::FromDouble(c.value).Trunc(), c.expected) << c.value;
}

TEST(Real, ComparesByValue) {
  const Real one = Real::FromInt(1), two = Real::FromInt(2);
  EXPECT_TRUE(one < two && one <= two && two > one && two >= one && one != two);
  EXPECT_TRUE(one == Real::FromDouble(1.0) && one <= one && one >= one);
  EXPECT_TRUE(-one < Real() && Real() < one);
}

// Every operation against exact wide arithmetic rounded by the reference.
TEST(Real, ArithmeticMatchesExactRounding) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 200000; ++i) {
    const Real a = RandomReal(rng, -20, 20);
    // Near and far exponents, so that alignment and cancellation both occur.
    const Real b = i % 2 ? RandomReal(rng, -20, 20) : RandomReal(rng, -1, 1) + a;
    const Wide qa = a.ToDouble(), qb = b.ToDouble();
    ASSERT_EQ((a + b).ToDouble(), static_cast<double>(Round40(qa + qb))) << i;
    ASSERT_EQ((a - b).ToDouble(), static_cast<double>(Round40(qa - qb))) << i;
    ASSERT_EQ((a * b).ToDouble(), static_cast<double>(Round40(qa * qb))) << i;
    // The sum that makes b can cancel to zero.
    if (qb != 0) {
      ASSERT_EQ((a / b).ToDouble(), static_cast<double>(Round40(qa / qb))) << i;
    }
  }
}

TEST(Real, FromIntIsExactUpTo40Bits) {
  for (const std::int64_t v : {0LL, 1LL, -1LL, 11025LL, 16383LL, -16383LL, (1LL << 40) - 1, -(1LL << 40) + 1})
    EXPECT_EQ(Real::FromInt(v).Trunc(), v);
}

// Beyond 53 bits the conversion to double rounds first: a value just past
// a halfway point between two Reals must not be taken for the tie itself.
TEST(Real, FromIntRoundsWideIntegersOnce) {
  // Near 2^60 Reals are 2^21 apart and doubles 2^8. Going through double, p60 + half - 1 would
  // become the tie p60 + half and round up, though p60 is nearer.
  const std::int64_t p60 = std::int64_t{1} << 60, half = std::int64_t{1} << 20;
  std::vector<std::int64_t> values = {p60 + half + 1, p60 + half - 1, -(p60 + half + 1), -(p60 + half - 1),
                                      p60 + half,     (std::int64_t{1} << 53) + 1,     INT64_MAX,
                                      INT64_MIN,      INT64_MIN + 1};
  std::mt19937_64 rng(7);
  // The varying shift gives integers of many widths, some within 40 bits and others well past 53.
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 40));
  for (const std::int64_t v : values)
    ASSERT_EQ(Real::FromInt(v).ToDouble(), static_cast<double>(Round40(Wide(v)))) << v;
}

TEST(Real, SineIsCorrectlyRounded) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
  for (int i = 0; i < 200000; ++i) {
    const Real p = Real::FromDouble(phase(rng));
    ASSERT_EQ(Sin(p).ToDouble(), static_cast<double>(Round40(sin(Wide(p.ToDouble()))))) << p.ToDouble();
  }
  // Zero is checked by itself, since a random phase is unlikely to hit it.
  EXPECT_EQ(Sin(Real()), Real());
}

}  // namespace
