// The rare part of the correctly rounded sine: a kernel result too close
// to a midpoint between two Reals, or an argument outside the kernel's
// range, is decided with long double and, if need be, quad precision.
#include <cfloat>
#include <cmath>

#include "engine/quad.h"
#include "engine/real.h"

namespace {

// Error bounds, in units of the last place of each type's sine, well above
// what the libraries promise (about one unit).
constexpr int LongMarginUlps = 16;
constexpr int QuadMarginUlps = 16;

// Rounds v to 40 bits when v is far enough from a midpoint; `digits` is
// the significand width of T. Returns false when too close to decide.
template <class T, class Frexp, class Ldexp, class Floor>
bool RoundClear(T v, int digits, int marginUlps, double& out, Frexp frexpT, Ldexp ldexpT, Floor floorT) {
  int exponent = 0;
  T m = frexpT(v < 0 ? -v : v, &exponent);  // [0.5, 1)
  T scaled = ldexpT(m, 40);                  // [2^39, 2^40)
  T whole = floorT(scaled);
  T fraction = scaled - whole;
  T margin = ldexpT(T(marginUlps), 40 - digits);
  T distance = fraction - T(0.5);
  if (distance < 0) distance = -distance;
  if (distance <= margin) return false;
  const double k = static_cast<double>(whole) + (fraction > T(0.5) ? 1.0 : 0.0);
  const double magnitude = std::ldexp(k, exponent - 40);
  out = v < 0 ? -magnitude : magnitude;
  return true;
}

}  // namespace

double Real::SineNearMidpoint(double x) {
  double out = 0;
  // Where long double is the quad type itself the quad step below decides.
  if constexpr (LDBL_MANT_DIG > DBL_MANT_DIG && LDBL_MANT_DIG < quad::MantDigits) {
    const long double sl = sinl(static_cast<long double>(x));
    if (RoundClear<long double>(
            sl, LDBL_MANT_DIG, LongMarginUlps, out, [](long double v, int* e) { return frexpl(v, e); },
            [](long double v, int e) { return ldexpl(v, e); }, [](long double v) { return floorl(v); }))
      return out;
  }

  const Quad sq = quad::Sin(static_cast<Quad>(x));
  if (RoundClear<Quad>(sq, quad::MantDigits, QuadMarginUlps, out, quad::Frexp, quad::Ldexp, quad::Floor)) return out;
  // Within a few units of 2^-113 of a midpoint: the nearest Real by the
  // quad sine is as good as any answer can be here.
  int exponent = 0;
  const Quad m = quad::Frexp(sq < 0 ? -sq : sq, &exponent);
  const double k = static_cast<double>(quad::Floor(quad::Ldexp(m, 40) + Quad(0.5)));
  const double magnitude = std::ldexp(k, exponent - 40);
  return sq < 0 ? -magnitude : magnitude;
}

