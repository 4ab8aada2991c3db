// Quad: IEEE binary128 (a 113-bit significand) and the few functions of it
// that the rare cases of the Real sine, the kernel's generator and the
// reference of the tests use. On x86-64 that is GCC's __float128 with
// libquadmath; where long double itself is binary128 (arm64, s390x, ...)
// it is long double with the C library's functions.
#pragma once

#include <cfloat>

#if defined(__x86_64__) && defined(__SIZEOF_FLOAT128__)

#include <quadmath.h>

using Quad = __float128;

namespace quad {
inline constexpr int MantDigits = FLT128_MANT_DIG;
inline constexpr Quad Pi = M_PIq;
inline constexpr Quad HalfPi = M_PI_2q;
inline Quad Sin(Quad x) { return sinq(x); }
inline Quad Cos(Quad x) { return cosq(x); }
inline Quad Sqrt(Quad x) { return sqrtq(x); }
inline Quad Fabs(Quad x) { return fabsq(x); }
inline Quad Floor(Quad x) { return floorq(x); }
inline Quad Trunc(Quad x) { return truncq(x); }
inline Quad Frexp(Quad x, int* exponent) { return frexpq(x, exponent); }
inline Quad Ldexp(Quad x, int exponent) { return ldexpq(x, exponent); }
}  // namespace quad

#elif LDBL_MANT_DIG == 113 && LDBL_MAX_EXP == 16384

#include <math.h>

using Quad = long double;

namespace quad {
inline constexpr int MantDigits = LDBL_MANT_DIG;
inline constexpr Quad Pi = M_PIl;
inline constexpr Quad HalfPi = M_PI_2l;
inline Quad Sin(Quad x) { return sinl(x); }
inline Quad Cos(Quad x) { return cosl(x); }
inline Quad Sqrt(Quad x) { return sqrtl(x); }
inline Quad Fabs(Quad x) { return fabsl(x); }
inline Quad Floor(Quad x) { return floorl(x); }
inline Quad Trunc(Quad x) { return truncl(x); }
inline Quad Frexp(Quad x, int* exponent) { return frexpl(x, exponent); }
inline Quad Ldexp(Quad x, int exponent) { return ldexpl(x, exponent); }
}  // namespace quad

#else
#error "Orvanta needs IEEE binary128 arithmetic: __float128 with libquadmath on x86-64, or a long double that is binary128 (LDBL_MANT_DIG 113); this target has neither"
#endif

static_assert(quad::MantDigits == 113);
