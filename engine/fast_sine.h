// A double sine for the phases of the synthesis, 0 <= x <= 8, within about
// one unit in the last place; outside that range it defers to std::sin.
// Callers that need a correctly rounded result must allow for that error.
//
// Reduction by the nearest multiple of pi/2 with pi/2 split into parts of
// 33 bits (so that n * part is exact for small n), taking further parts
// only when the first subtraction cancels many bits; then a minimax
// polynomial for sin or cos on [-pi/4, pi/4] with the reduction's tail.
// The coefficients are the classic ones of the freely distributable
// fdlibm kernels (error below one unit in the last place).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace fast_sine_detail {

constexpr double InvPio2 = 6.36619772367581382433e-01;
constexpr double Pio2Part1 = 1.57079632673412561417e+00;
constexpr double Pio2Tail1 = 6.07710050650619224932e-11;
constexpr double Pio2Part2 = 6.07710050630396597660e-11;
constexpr double Pio2Tail2 = 2.02226624879595063154e-21;
constexpr double Pio2Part3 = 2.02226624871116645580e-21;
constexpr double Pio2Tail3 = 8.47842766036889956997e-32;

constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

inline int ExponentOf(double v) { return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7FF); }

// sin(x + y) for |x| <= pi/4, y a tail much smaller than x.
[[gnu::always_inline]] inline double SinKernel(double x, double y) {
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4.
[[gnu::always_inline]] inline double CosKernel(double x, double y) {
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  const double ax = std::fabs(x);
  if (ax < 0.3) return 1.0 - (0.5 * z - (z * r - x * y));
  // Split off qx = about x^2/8 exactly so 1 - z/2 loses no bits.
  const double qx = ax > 0.78125 ? 0.28125 : std::bit_cast<double>(std::bit_cast<std::uint64_t>(ax * 0.25) & 0xFFFFFFFF00000000);
  const double hz = 0.5 * z - qx;
  const double a = 1.0 - qx;
  return a - (hz - (z * r - x * y));
}

}  // namespace fast_sine_detail

[[gnu::always_inline]] inline double FastSine(double x) {
  using namespace fast_sine_detail;
  if (!(x >= 0 && x <= 8)) return std::sin(x);
  if (x <= 0.785398163397448279) return x == 0 ? x : SinKernel(x, 0.0);

  const int n = static_cast<int>(x * InvPio2 + 0.5);
  const double fn = n;
  double r = x - fn * Pio2Part1;
  double w = fn * Pio2Tail1;
  double y0 = r - w;
  const int expX = ExponentOf(x);
  if (expX - ExponentOf(y0) > 16) {  // cancellation: take the next part of pi/2
    double t = r;
    w = fn * Pio2Part2;
    r = t - w;
    w = fn * Pio2Tail2 - ((t - r) - w);
    y0 = r - w;
    if (expX - ExponentOf(y0) > 49) {
      t = r;
      w = fn * Pio2Part3;
      r = t - w;
      w = fn * Pio2Tail3 - ((t - r) - w);
      y0 = r - w;
    }
  }
  const double y1 = (r - y0) - w;
  switch (n & 3) {
    case 0: return SinKernel(y0, y1);
    case 1: return CosKernel(y0, y1);
    case 2: return -SinKernel(y0, y1);
    default: return -CosKernel(y0, y1);
  }
}
