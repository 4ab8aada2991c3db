// Fits the constants of the phase sine (engine/sine_kernel.h), measures the
// kernel's error over the phases it serves and prints
// engine/sine_coefficients.h. A test compares its output with that file;
// after a change here: build/engine/sine_fit > engine/sine_coefficients.h
//
// The fit: sin r = r + r^3 g(r^2) with g(u) = (sin sqrt(u) - sqrt(u)) / u^1.5,
// a smooth function of u on [0, U], U a little above (pi/2)^2. g is
// interpolated at the Chebyshev nodes of [0, U] by a polynomial of degree 7
// (within a small factor of the best uniform fit), its monomial
// coefficients solved for in at least quad precision (GNU MPFR through
// Boost.Multiprecision) and rounded to doubles.
//
// The measurement: the double kernel, fused and unfused, against the wide
// sine at every phase of a dense grid over [0, PhaseSineLimit], at many
// pseudo-random 40-bit phases and around each multiple of pi/2, where the
// reduction changes branch or the sine crosses zero.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/mpfr.hpp>

#include "engine/sine_kernel.h"

namespace {

// At least the 113 significand bits of IEEE binary128, every operation
// rounded to nearest.
using Wide = boost::multiprecision::number<boost::multiprecision::mpfr_float_backend<34>,
                                           boost::multiprecision::et_off>;
const Wide Pi = boost::math::constants::pi<Wide>();

// e with v = m 2^e and 0.5 <= |m| < 1, for v != 0, read from MPFR itself:
// some versions of Boost's frexp go by the nearest double, one too high
// just below a power of two.
int BinaryExponent(const Wide& v) { return static_cast<int>(mpfr_get_exp(v.backend().data())); }

constexpr std::size_t N = sine_kernel::Terms;

// g(u) for u > 0, with r = sqrt(u); the wide type keeps the cancellation
// harmless.
Wide G(Wide u) {
  const Wide r = sqrt(u);
  return (sin(r) - r) / (u * r);
}

// Solves a * x = b (N by N) by Gaussian elimination with partial pivoting.
void Solve(Wide (&a)[N][N], Wide (&b)[N], Wide (&x)[N]) {
  for (std::size_t col = 0; col < N; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < N; ++row)
      if (fabs(a[row][col]) > fabs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t row = col + 1; row < N; ++row) {
      const Wide f = a[row][col] / a[col][col];
      for (std::size_t k = col; k < N; ++k) a[row][k] -= f * a[col][k];
      b[row] -= f * b[col];
    }
  }
  for (std::size_t row = N; row-- > 0;) {
    Wide s = b[row];
    for (std::size_t k = row + 1; k < N; ++k) s -= a[row][k] * x[k];
    x[row] = s / a[row][row];
  }
}

sine_kernel::Constants Fit() {
  // Room above pi/2 for a k chosen by a rounded x / pi.
  const Wide halfWidth = (Pi / 2) * (1 + Wide(0x1p-20));
  const Wide u0 = halfWidth * halfWidth;
  Wide a[N][N], b[N], q[N];
  for (std::size_t j = 0; j < N; ++j) {
    const Wide u = u0 / 2 * (1 - cos(Pi * (2 * j + 1) / (2 * N)));
    Wide power = 1;
    for (std::size_t k = 0; k < N; ++k, power *= u) a[j][k] = power;
    b[j] = G(u);
  }
  Solve(a, b, q);
  sine_kernel::Constants c{};
  c.InvPi = static_cast<double>(1 / Pi);
  c.PiHead = static_cast<double>(Pi);
  c.PiTail = static_cast<double>(Pi - c.PiHead);
  for (std::size_t k = 0; k < N; ++k) c.Q[k] = static_cast<double>(q[k]);
  return c;
}

// x rounded to a 40-bit significand, as every phase is.
double Round40(double x) {
  if (x == 0) return 0;
  int e = 0;
  const double m = std::frexp(x, &e);
  return std::ldexp(std::nearbyint(std::ldexp(m, 40)), e - 40);
}

struct Errors {
  double Absolute = 0;  // |kernel - sin|
  double Ulps = 0;      // the same in units of the last place of sin
  long Points = 0;
};

void Measure(const sine_kernel::Constants& c, double x, Errors& e) {
  if (!(x >= 0 && x <= PhaseSineLimit)) return;
  const Wide exact = sin(Wide(x));
  // The unit in the last place of a double of the exact sine's binade.
  const Wide ulp = ldexp(Wide(1), BinaryExponent(exact) - 53);
  for (const double s : {sine_kernel::Sine<false>(x, c), sine_kernel::Sine<true>(x, c)}) {
    const Wide error = fabs(static_cast<Wide>(s) - exact);
    e.Absolute = std::max(e.Absolute, static_cast<double>(error));
    if (exact != 0) e.Ulps = std::max(e.Ulps, static_cast<double>(error / ulp));
  }
  ++e.Points;
}

Errors MeasureAll(const sine_kernel::Constants& c) {
  Errors e;
  constexpr long Grid = 1 << 20;
  for (long i = 0; i <= Grid; ++i) Measure(c, Round40(PhaseSineLimit * static_cast<double>(i) / Grid), e);
  std::uint64_t state = 0x9E3779B97F4A7C15u;  // a fixed linear congruential sequence
  for (long i = 0; i < (1 << 19); ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    Measure(c, Round40(PhaseSineLimit * static_cast<double>(state >> 11) * 0x1p-53), e);
  }
  for (int j = 1; j <= 4; ++j) {
    const double centre = Round40(static_cast<double>(j * (Pi / 2)));
    const double unit = std::ldexp(1.0, std::ilogb(centre) - 39);
    for (int m = -4096; m <= 4096; ++m) Measure(c, centre + m * unit, e);
    for (int p = 1; p <= 40; ++p) {
      Measure(c, Round40(centre + std::ldexp(1.0, -p)), e);
      Measure(c, Round40(centre - std::ldexp(1.0, -p)), e);
    }
  }
  return e;
}

// v rounded up to two significant digits, so the printed bound is a bound.
double Up2(double v) {
  const double scale = std::pow(10.0, std::floor(std::log10(v)) - 1);
  return std::ceil(v / scale) * scale;
}

}  // namespace

int main() {
  const sine_kernel::Constants c = Fit();
  const Errors e = MeasureAll(c);
  std::printf(
      "// Generated by engine/gen/sine_fit.cpp; do not edit. The constants of the\n"
      "// phase sine (engine/sine_kernel.h) and its measured error.\n"
      "#pragma once\n\n"
      "#include \"engine/sine_kernel.h\"\n\n"
      "inline constexpr sine_kernel::Constants SineConstants{\n"
      "    %a,  // 1 / pi\n"
      "    %a,  // pi, head\n"
      "    %a,  // pi, tail\n"
      "    {\n",
      c.InvPi, c.PiHead, c.PiTail);
  for (std::size_t k = 0; k < N; ++k) std::printf("        %a,  // r^%zu\n", c.Q[k], 2 * k + 3);
  std::printf(
      "    }};\n\n"
      "// The largest error of the kernel, fused or unfused, over %ld phases in\n"
      "// [0, PhaseSineLimit] against a quad-precision sine, rounded up: absolute\n"
      "// and in units of the last place of the sine.\n"
      "inline constexpr double SineMaxError = %.1e;\n"
      "inline constexpr double SineMaxErrorUlps = %.1f;\n",
      e.Points, Up2(e.Absolute), std::ceil(e.Ulps * 10) / 10);
  return 0;
}
