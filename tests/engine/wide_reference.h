// The independent reference for Real results: GNU MPFR (through
// Boost.Multiprecision) with at least the 113 significand bits of IEEE
// binary128, each result rounded to 40 significant bits with ties away
// from zero. Sums, differences and products of Reals are exact in it.
#pragma once

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/mpfr.hpp>

using Wide = boost::multiprecision::number<boost::multiprecision::mpfr_float_backend<34, boost::multiprecision::allocate_stack>,
                                           boost::multiprecision::et_off>;

inline Wide Round40(const Wide& q) {
  if (q == 0) return 0;
  // The exponent from MPFR itself: some versions of Boost's frexp go by
  // the nearest double, one too high just below a power of two.
  const int e = static_cast<int>(mpfr_get_exp(q.backend().data()));
  const Wide r = ldexp(floor(ldexp(abs(q), 40 - e) + Wide(0.5)), e - 40);
  return q < 0 ? Wide(-r) : r;
}

inline Wide WidePi() { return boost::math::constants::pi<Wide>(); }

// sin x rounded once to 40 bits. MPFR rounds correctly, and the sine of a
// nonzero number with 40 bits is never a tie, so this is Round40 of the
// exact sine, found without computing it to the full width.
inline Wide Sin40(const Wide& x) {
  MPFR_DECL_INIT(sine, 40);
  mpfr_sin(sine, x.backend().data(), MPFR_RNDN);
  return Wide(sine);
}
